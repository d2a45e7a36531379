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
/// body): POSIX backs them with large pages where it can, so that filling them takes a few
/// hundred page faults instead of one per 4 KiB. Only a hint; Windows ignores it.
void AdviseLargeFill(void* block, std::size_t size);

} // namespace nsvc::platform
