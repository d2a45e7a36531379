// Many-thread helpers: start a number of threads at one moment on the same work and wait for
// them all, so that their calls overlap as much as the machine lets them; make a burst of work
// last until the threads beside it have done their part.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace nsvc::test {

/// Runs \p work(index) on \p count threads released together; returns when every one is done.
inline void RunTogether(int count, const std::function<void(int)>& work) {
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            work(i);
        });
    for (std::thread& t : threads) t.join();
}

/// The rounds of a burst of work that threads beside it must see: \p least at least, then on
/// until \p seen (the other threads' count) reaches \p want, 60 s at most. Threads started
/// beside a short burst may not run at all on a loaded machine.
class UntilSeen {
  public:
    UntilSeen(int least, const std::atomic<int>& seen, int want)
        : m_least(least), m_want(want), m_seen(seen) {}
    /// true while another round is to be made after \p round of them.
    bool More(int round) const {
        if (round < m_least) return true;
        return m_seen.load() < m_want && std::chrono::steady_clock::now() < m_giveUp;
    }

  private:
    int m_least, m_want;
    const std::atomic<int>& m_seen;
    std::chrono::steady_clock::time_point m_giveUp =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
};

} // namespace nsvc::test
