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
/// body). POSIX asks for large pages (`MADV_HUGEPAGE`), so that the fill takes one fault per
/// 2 MiB instead of one per 4 KiB; the pages become resident only as they are written, never
/// ahead of the bytes that fill them. Only a hint that never changes the block's bytes; Windows
/// ignores it.
void AdviseLargeFill(void* block, std::size_t size);

} // namespace nsvc::platform
