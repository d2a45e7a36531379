// Task memory on POSIX: the C allocator.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

void AdviseLargeFill(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // Only the whole pages inside the block; the allocator's header page stays as it is.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block, (void)size;
#endif
}

} // namespace nsvc::platform
