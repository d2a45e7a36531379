// File-system services: folders, attributes, deletion, status, durable replacement.
// Error codes are Windows error codes on both targets (POSIX errno values are mapped through
// the one table of platform/errors.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nativesvc/api.h>

#include "platform/unfilledbytes.h"

namespace nsvc::platform {

/// Creates one folder. \returns 0 when made, ERROR_ALREADY_EXISTS when it already exists, or
/// another Windows error code.
int CreateFolder(const char* path);
/// \returns true when something (file or folder) exists at \p path.
bool PathExists(const char* path);
/// \returns true when \p path names an existing folder.
bool IsFolder(const char* path);
/// Clears the read-only attribute (gives the owner write permission). \returns 0 or an error code.
int SetFileNormal(const char* path);
/// Sets the read-only attribute (removes write permission). \returns 0 or an error code.
int SetFileReadOnly(const char* path);
/// Deletes a file. \returns 0 or an error code.
int DeleteFilePath(const char* path);
/// Size of the file in bytes from its status, or -1 when the status cannot be read.
int64_t FileStatusSize(const char* path);
/// Replaces \p target by \p source in one step (rename over it; a read-only target is still
/// replaced), then makes the change durable, through the call table. \returns 0 or an error
/// code.
int ReplaceFileAtomically(const char* source, const char* target);
/// The names of the entries of the folder \p folder (without "." and ".."), into \p names.
/// \returns 0, or a Windows error code.
int ListFolder(const char* folder, std::vector<std::string>& names);
/// Reads the whole file into \p content (emptied first; its block is reused) through the call
/// table; \p opened (when given) tells whether the file could be opened. \returns 0, or a
/// Windows error code (ERROR_FILE_NOT_FOUND when there is no such file).
int ReadWholeFile(const char* path, std::string& content, bool* opened = nullptr);
/// ReadWholeFile into a buffer whose growth is not zero-filled (a new buffer costs no fill).
int ReadWholeFile(const char* path, UnfilledBytes& content, bool* opened = nullptr);
/// The code of the last failed platform call of this thread (LastFailure().code).
int LastFileError();

/// The last-write time and size of a file, as one stamp: two equal stamps mean that the file
/// was not written in between (to the clock's resolution, 100 ns or finer).
struct FileStamp {
    int64_t writeTime = 0; ///< in the platform's own units
    int64_t size = -1;
    bool operator==(const FileStamp&) const = default;
};
/// \returns false when the file's status cannot be read.
bool FileWriteStamp(const char* path, FileStamp& stamp);

} // namespace nsvc::platform
