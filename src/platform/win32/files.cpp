// File-system services on Windows: the Win32 file API and the C runtime's commit.
#include "platform/files.h"

#include "platform/atomicwrite.h"
#include "platform/errors.h"

#include <cerrno>
#include <io.h>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

static int Fail(const char* call, const char* path) {
    return FailCall(call, path);
}

/// Records a failure of a C runtime call from its errno.
static int FailErrno(const char* call, const char* path) {
    return RecordFailure(call, path, ErrnoToWindowsError(errno ? errno : EIO));
}

int LastFileError() {
    return LastFailure().code;
}

int CreateFolder(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return 0;
    return Fail("create folder", path);
}

bool PathExists(const char* path) {
    return path != nullptr && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const char* path) {
    if (path == nullptr) return false;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int SetFileNormal(const char* path) {
    if (SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL)) return 0;
    return Fail("set attributes", path);
}

int SetFileReadOnly(const char* path) {
    if (SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY)) return 0;
    return Fail("set attributes", path);
}

int DeleteFilePath(const char* path) {
    if (DeleteFileA(path)) return 0;
    return Fail("delete", path);
}

int64_t FileStatusSize(const char* path) {
    struct _stat64 st;
    if (path == nullptr || _stat64(path, &st) != 0) {
        if (path) FailErrno("status", path);
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool FileWriteStamp(const char* path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path == nullptr || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    const FILETIME& t = data.ftLastWriteTime;
    stamp.writeTime =
        static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    stamp.size =
        static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return true;
}

int64_t OpenFileSize(std::FILE* file) {
    struct _stat64 st;
    if (file == nullptr || _fstat64(_fileno(file), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0) return FailErrno("flush", nullptr);
    if (_commit(_fileno(file)) != 0) return FailErrno("sync", nullptr);
    return 0;
}

namespace replace {

std::string TargetOf(const char* path) {
    return path;
}

int MatchPermissions(FileHandle, const std::string&) {
    return 0; // a new file takes the folder's inherited permissions, as the old one did
}

bool AllowReplace(const std::string& target) {
    // A read-only target would refuse the replacement: clear its attribute first.
    DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return SetFileAttributesA(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

void KeepReadOnly(const std::string& target) {
    // After the rename: a user who marked the file read-only finds it marked still.
    DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(target.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

unsigned long ProcessId() {
    return GetCurrentProcessId();
}

} // namespace replace

int ListFolder(const char* folder, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? 0 : Fail("open folder", folder);
    }
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 0;
}

} // namespace nsvc::platform
