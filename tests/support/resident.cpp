// Resident memory of the process: VmRSS of /proc/self/status on Linux, the working set of the
// process memory counters on Windows.
#include "support/resident.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#endif

namespace nsvc::test {

uint64_t ResidentBytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
#else
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmRSS: %llu kB", &kib) == 1) break;
    std::fclose(status);
    return kib * 1024;
#endif
}

ResidentGrowth::ResidentGrowth() : m_start(ResidentBytes()), m_peak(0) {
    m_thread = std::thread([this] {
        while (!m_stop) {
            Sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

void ResidentGrowth::Sample() {
    uint64_t now = ResidentBytes();
    if (now > m_start && now - m_start > m_peak) m_peak = now - m_start;
}

ResidentGrowth::~ResidentGrowth() {
    Stop();
}

uint64_t ResidentGrowth::Stop() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
        Sample(); // a call shorter than one interval is seen too
    }
    return m_peak;
}

} // namespace nsvc::test
