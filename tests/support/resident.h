// The process's resident memory for the tests that must show a transfer's memory stays bounded:
// read from /proc on Linux and from the process memory counters on Windows (and so under Wine).
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

namespace nsvc::test {

/// The process's resident bytes now (working set on Windows), or 0 when they cannot be read.
uint64_t ResidentBytes();

/// Samples ResidentBytes every few milliseconds from its construction until Stop(): the most
/// it grew above the first sample, so that a buffer that grows and is freed again still shows.
class ResidentGrowth {
  public:
    ResidentGrowth();
    ~ResidentGrowth();
    ResidentGrowth(const ResidentGrowth&) = delete;
    ResidentGrowth& operator=(const ResidentGrowth&) = delete;

    /// Stops sampling. \returns the largest growth seen, in bytes.
    uint64_t Stop();
    /// false when the counters cannot be read here (nothing can then be asserted).
    bool Readable() const { return m_start != 0; }

  private:
    void Sample();

    uint64_t m_start;
    std::atomic<uint64_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace nsvc::test
