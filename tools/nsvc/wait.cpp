// WaitNotice: a watcher thread that tells on standard error that a long call is still under
// way, once after a second, and on a terminal keeps a count of the seconds below it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "command.h"

namespace nsvc::tool {

// A call that ends within this long passes silently.
constexpr auto kNoticeAfter = std::chrono::milliseconds(1000);

struct WaitNotice::State {
    std::string what;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher;

    // Waits up to \p span for the call to end. \returns true when it has ended.
    bool EndsWithin(std::chrono::milliseconds span) {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, span, [this] { return finished; });
    }

    // The notice on a line of its own; on a terminal a short line below it counts the
    // seconds in place (a long line rewritten with "\r" would smear where the terminal wraps).
    void Watch() {
        if (EndsWithin(kNoticeAfter)) return;
        std::fprintf(stderr, "nsvc: waiting for %s\n", what.c_str());
        std::fflush(stderr);
        if (isatty(fileno(stderr)) == 0) return;
        int seconds = 1;
        do {
            std::fprintf(stderr, "\rnsvc: %d s", ++seconds);
            std::fflush(stderr);
        } while (!EndsWithin(std::chrono::milliseconds(1000)));
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
};

WaitNotice::WaitNotice(std::string what) : m_state(new State) {
    m_state->what = std::move(what);
    try {
        m_state->watcher = std::thread([state = m_state] { state->Watch(); });
    } catch (const std::system_error&) {
        // No thread to spare: the call runs all the same, only without its notice.
    }
}

WaitNotice::~WaitNotice() {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->finished = true;
    }
    m_state->done.notify_all();
    if (m_state->watcher.joinable()) m_state->watcher.join();
    delete m_state;
}

} // namespace nsvc::tool
