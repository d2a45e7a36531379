// File-system services: folders, attributes, deletion, status, durable replacement.
// Error codes are Windows error codes on both targets (POSIX errno values are mapped).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nativesvc/api.h>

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
/// Size of an open file from its status, or -1 when it cannot be read.
int64_t OpenFileSize(std::FILE* file);
/// Forces an open file's written data onto the disk (fflush, then fsync/_commit).
/// \returns 0 or an error code.
int SyncFile(std::FILE* file);
/// Forces a file descriptor's data onto the disk. \returns 0 or an error code.
int SyncDescriptor(int fd);
/// Replaces \p target by \p source in one step (rename over it; a read-only target is still
/// replaced), then makes the change durable. \returns 0 or an error code.
int ReplaceFileAtomically(const char* source, const char* target);
/// Creates a new file with a unique name beside \p target (in its folder), with the default
/// permissions, opened for binary writing; its name goes into \p tempPath (\p size bytes).
/// \returns the file, or null with errno set.
std::FILE* CreateTempFileBeside(const char* target, char* tempPath, int size);
/// Creates the file \p path for binary writing, only when nothing exists there yet (the check
/// and the creation are one step), with the default permissions. \returns the file, or null
/// with errno set (EEXIST when the name is taken).
std::FILE* CreateNewFile(const char* path);
/// The names of the entries of the folder \p folder (without "." and ".."), into \p names.
/// \returns 0, or a Windows error code.
int ListFolder(const char* folder, std::vector<std::string>& names);
/// Reads the whole file into \p content (emptied first). \returns 0, or a Windows error code
/// (ERROR_FILE_NOT_FOUND when there is no such file).
int ReadWholeFile(const char* path, std::string& content);
/// Gives the file \p path the content \p data (\p size bytes) in one step: the bytes go to a
/// temporary file beside it, are forced onto the disk, and that file is renamed over the old
/// one, so the file is always either the old or the new one. A symbolic link is followed (the
/// link itself stays) and an existing file's permissions are kept. \returns 0, or a Windows
/// error code with the old file untouched and no temporary file left.
int WriteFileAtomically(const char* path, const char* data, size_t size);
/// The last error of the platform's file calls as a Windows error code.
int LastFileError();
/// Converts a C runtime errno value into the matching Windows error code.
int ErrnoToWindowsError(int err);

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
