// Many-thread helpers: start a number of threads at one moment on the same work and wait for
// them all, so that their calls overlap as much as the machine lets them.
#pragma once
#include <atomic>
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

} // namespace nsvc::test
