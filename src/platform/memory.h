// Task-memory allocation: the blocks behind CTxt. Windows: CoTaskMemAlloc family;
// elsewhere the C allocator.
#pragma once
#include <cstddef>

#include <nativesvc/api.h>

namespace nsvc::platform {

/// Allocates \p size bytes of task memory. \returns the block, or null when memory runs out.
void* TaskMemAlloc(std::size_t size);
/// Resizes a task-memory block, keeping its first bytes. \returns the new block, or null (the
/// old block then stays valid and unchanged).
void* TaskMemRealloc(void* block, std::size_t size);
/// Releases a task-memory block; null is ignored.
void TaskMemFree(void* block);

} // namespace nsvc::platform
