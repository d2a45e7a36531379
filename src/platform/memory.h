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
/// Tells the system that \p size bytes at \p block are about to be filled in one go (a large
/// body). POSIX backs them with large pages and populates them at once, so that filling them
/// takes no page faults; when the kernel would have to compact memory to find large pages
/// (a stall of up to hundreds of milliseconds) the rest takes small pages instead. Only a hint
/// that never changes the block's bytes; Windows ignores it.
void AdviseLargeFill(void* block, std::size_t size);

} // namespace nsvc::platform
