// Task memory on POSIX: the C allocator.
#include "platform/memory.h"

#include <cstdlib>

namespace nsvc::platform {

void* TaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void* TaskMemRealloc(void* block, std::size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void TaskMemFree(void* block) { std::free(block); }

} // namespace nsvc::platform
