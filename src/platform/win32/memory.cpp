// Task memory on Windows: the COM task allocator.
#include "platform/memory.h"

#include <nativesvc/wintypes.h>
#include <objbase.h>

namespace nsvc::platform {

void* TaskMemAlloc(std::size_t size) {
    return CoTaskMemAlloc(size == 0 ? 1 : size);
}
void* TaskMemRealloc(void* block, std::size_t size) {
    return CoTaskMemRealloc(block, size == 0 ? 1 : size);
}
void TaskMemFree(void* block) {
    CoTaskMemFree(block);
}
void AdviseLargeFill(void*, std::size_t) {}

} // namespace nsvc::platform
