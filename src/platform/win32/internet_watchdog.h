// A watchdog for a request's blocking body reads: WinINet's receive time-out bounds only the
// wait for each byte, not a body that drips; a blocking call ends when its handle is closed,
// so a thread of the request's own closes it once the body's lowest rate says so, unless the
// call comes back by itself within a short grace (a close here is waited for, and some
// WinINets drain a body left unread at its close: the transfer's own close hands that off).
#pragma once
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace nsvc::platform {

class Watchdog {
  public:
    using Clock = std::chrono::steady_clock;
    /// Asked at each moment it names: true when the bound has passed (the handles are closed
    /// then); otherwise it sets the next moment to ask.
    using Decide = std::function<bool(Clock::time_point now, Clock::time_point& next)>;

    /// Watches \p request and, when set, \p connection (closed after it).
    Watchdog(HINTERNET request, HINTERNET connection);
    /// Stops the thread (a close in progress is finished first).
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    /// How long a call whose bound passed may take to come back by itself before its handles
    /// are closed under it.
    static constexpr std::chrono::milliseconds kGrace{250};

    /// Runs \p call with the watch armed from \p first on. \returns true when the bound passed
    /// during the call, whatever the call returned; ClosedHandles() says whether the handles
    /// were closed to end it.
    template <class Call>
    bool Run(Clock::time_point first, Decide decide, Call call) {
        Arm(first, std::move(decide));
        call();
        DWORD error = GetLastError(); // the call's, whatever the lock does to it
        bool fired = Disarm();
        SetLastError(error);
        return fired;
    }

    /// True once the watch closed the handles (a call that did not come back within the
    /// grace): the transfer must not close them again.
    bool ClosedHandles();

  private:
    void Arm(Clock::time_point first, Decide decide);
    bool Disarm();
    void Loop();

    HINTERNET m_request;
    HINTERNET m_connection;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_fired = false;
    bool m_closed = false;
    bool m_quit = false;
    Clock::time_point m_next{};
    Decide m_decide;
    std::thread m_thread;
};

} // namespace nsvc::platform
