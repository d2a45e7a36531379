// The system calls of the library's file writers and readers, and its clock, reached through
// one table that tests can override: to make the k-th call fail as a full disk would, or to fix
// "now". Every entry is one call of the operating system and answers with a Windows code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <nativesvc/api.h>

namespace nsvc::platform {

/// An open file or folder: a descriptor on POSIX, a handle on Windows; kNoFile when none.
using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

/// How OpenFile opens a file.
enum class OpenFor {
    Read,        ///< an existing file, for reading
    CreateNew,   ///< a file that must not exist yet, for writing (default permissions)
    Append,      ///< for appending, created when missing
    AppendFresh, ///< for appending, created when missing and emptied when present
};

/// The table. Each entry gives 0, or the Windows code of its failure (then it has recorded the
/// failure with FailCall). The real entries make exactly one system call each.
struct SystemCalls {
    /// Opens \p path; \p file receives the handle.
    int (*open)(const char* path, OpenFor how, FileHandle& file);
    /// Reads up to \p size bytes; \p got receives how many came (0 at the end of the file).
    int (*read)(FileHandle file, void* buffer, size_t size, size_t& got);
    /// Writes up to \p size bytes in one call; \p written receives how many the system took.
    int (*write)(FileHandle file, const void* data, size_t size, size_t& written);
    /// \p bytes receives the size of the open file.
    int (*size)(FileHandle file, int64_t& bytes);
    /// Forces the file's written data (a folder's entries) onto the disk.
    int (*sync)(FileHandle file);
    /// Closes a file or folder (the handle is given up also when it fails).
    int (*close)(FileHandle file);
    /// Puts \p source in the place of \p target in one step, replacing it.
    int (*rename)(const char* source, const char* target);
    /// Deletes the file \p path.
    int (*remove)(const char* path);
    /// Opens the folder \p path so that its entries can be synced. Null where a rename is
    /// durable by itself (Windows: the rename writes through).
    int (*openFolder)(const char* path, FileHandle& folder);
    /// Milliseconds since 1970-01-01 00:00:00 UTC.
    int64_t (*now)();
};

/// The table every file call and clock reading of the library goes through. Tests may change
/// entries (calling the real ones from RealSystemCalls) and must restore them.
SystemCalls& SystemCallsInUse();
/// The real calls of the target OS.
const SystemCalls& RealSystemCalls();

/// Shorthands for the entries in use.
inline SystemCalls& Sys() { return SystemCallsInUse(); }

/// Writes all \p size bytes, calling the write entry again for the rest after a short write
/// (a write that takes nothing fails with ERROR_DISK_FULL). \returns 0 or a Windows code.
int WriteFully(FileHandle file, const void* data, size_t size);

} // namespace nsvc::platform
