// WaitNotice: a watcher thread that tells on standard error that a long call is still under
// way, once after a second, and on a terminal keeps a line below it with the seconds and the
// bytes received so far, rewritten in place a few times a second and cleared at the end.
#include <atomic>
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
// How often the terminal line is rewritten: often enough to see a transfer move, seldom enough
// that the terminal's work stays negligible.
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string ProgressLine(int seconds, int64_t bytes, int64_t total) {
    std::string line = "nsvc: " + std::to_string(seconds) + " s";
    if (bytes < 0) return line;
    line += ", " + std::to_string(bytes);
    if (total > 0)
        line += " of " + std::to_string(total) + " bytes received (" +
                std::to_string(bytes * 100 / total) + "%)";
    else
        line += " bytes received";
    return line;
}

struct WaitNotice::State {
    std::string what;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher;
    std::atomic<int64_t> bytes{-1};
    std::atomic<int64_t> total{-1};

    // Waits up to \p span for the call to end. \returns true when it has ended.
    bool EndsWithin(std::chrono::milliseconds span) {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, span, [this] { return finished; });
    }

    // The notice on a line of its own; on a terminal a short line below it shows the seconds
    // and bytes in place (a long line rewritten with "\r" would smear where the terminal wraps).
    void Watch() {
        auto start = std::chrono::steady_clock::now();
        if (EndsWithin(kNoticeAfter)) return;
        std::fprintf(stderr, "nsvc: waiting for %s\n", what.c_str());
        std::fflush(stderr);
        if (isatty(fileno(stderr)) == 0) return;
        size_t shown = 0;
        do {
            auto elapsed = std::chrono::steady_clock::now() - start;
            int seconds =
                static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
            std::string line = ProgressLine(seconds, bytes.load(), total.load());
            // Blanks over what a longer line before left.
            std::string blanks(shown > line.size() ? shown - line.size() : 0, ' ');
            std::fprintf(stderr, "\r%s%s", line.c_str(), blanks.c_str());
            std::fflush(stderr);
            shown = line.size();
        } while (!EndsWithin(kRedrawEvery));
        std::fprintf(stderr, "\r%s\r", std::string(shown, ' ').c_str());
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

void WaitNotice::Received(uint64_t bytes, int64_t total) {
    m_state->total = total;
    m_state->bytes = static_cast<int64_t>(bytes);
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
