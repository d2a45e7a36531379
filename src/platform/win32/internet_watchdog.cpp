// The watchdog of blocking WinINet calls (see internet_watchdog.h).
#include "platform/win32/internet_watchdog.h"

namespace nsvc::platform {

Watchdog::Watchdog(HINTERNET request, HINTERNET connection)
    : m_request(request), m_connection(connection), m_thread([this] { Loop(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void Watchdog::Arm(Clock::time_point first, Decide decide) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
        m_next = first;
        m_decide = std::move(decide);
    }
    m_changed.notify_all();
}

bool Watchdog::Disarm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
    m_decide = nullptr;
    m_changed.notify_all();
    return m_fired;
}

void Watchdog::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit && !m_fired) {
        if (!m_armed) {
            m_changed.wait(lock);
            continue;
        }
        Clock::time_point now = Clock::now();
        if (now < m_next) {
            m_changed.wait_until(lock, m_next);
            continue;
        }
        if (!m_decide(now, m_next)) continue;
        m_fired = true;
        // A call that is not blocked (a fast body, its thread only slow to run) comes back by
        // itself: its handles are then left to the transfer's close, which never waits for a
        // drain. Only a call still out after the grace is ended by closing its handles.
        m_changed.wait_until(lock, now + kGrace, [this] { return !m_armed || m_quit; });
        if (!m_armed || m_quit) break;
        // Closed under the lock: the call's return (Disarm) waits for the close to finish, so
        // that nothing of the request is used while WinINet takes it down.
        m_closed = true;
        InternetCloseHandle(m_request);
        if (m_connection != nullptr) InternetCloseHandle(m_connection);
    }
}

bool Watchdog::ClosedHandles() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

} // namespace nsvc::platform
