// Task memory on POSIX: the C allocator, and large blocks backed by large pages where the
// kernel has them at hand.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <cstdlib>

namespace nsvc::platform {

void* TaskMemAlloc(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void* TaskMemRealloc(void* block, std::size_t size) {
    return std::realloc(block, size == 0 ? 1 : size);
}
void TaskMemFree(void* block) {
    std::free(block);
}

namespace {

// The processor time this thread has used, in seconds. Compaction runs in the faulting thread
// and shows here; time the thread spent waiting for a processor on a busy machine does not.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Populates [start, end) with MADV_POPULATE_WRITE in large-page steps while the kernel hands out
// large pages at their usual cost. A step far dearer than that means the kernel is compacting
// memory to find them (a stall of hundreds of milliseconds on a busy machine): the rest of the
// block then takes small pages, which cost a steady 1 ms or so a MiB and never compact.
void PopulateWithinBudget(std::uintptr_t start, std::uintptr_t end) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kStep = 2u << 20;
    constexpr double kSecondsPerMiB = 0.001; // dearer than small pages: compaction
    constexpr double kSlack = 0.002;
    const double began = ThreadSeconds();
    for (std::uintptr_t at = start; at < end; at += kStep) {
        std::uintptr_t stop = end - at > kStep ? at + kStep : end;
        if (madvise(reinterpret_cast<void*>(at), stop - at, MADV_POPULATE_WRITE) != 0)
            return; // an older kernel: the pages come as the block is filled
        double mib = static_cast<double>(stop - start) / (1u << 20);
        if (ThreadSeconds() - began > kSlack + mib * kSecondsPerMiB && stop < end) {
            madvise(reinterpret_cast<void*>(stop), end - stop, MADV_NOHUGEPAGE);
            madvise(reinterpret_cast<void*>(stop), end - stop, MADV_POPULATE_WRITE);
            return;
        }
    }
#else
    (void)start, (void)end;
#endif
}

} // namespace

void AdviseLargeFill(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // Only the whole pages inside the block; the allocator's header page stays as it is.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    if (end <= start) return;
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0)
        PopulateWithinBudget(start, end);
#else
    (void)block, (void)size;
#endif
}

} // namespace nsvc::platform
