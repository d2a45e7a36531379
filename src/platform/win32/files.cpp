// File-system services on Windows: the Win32 file API and the C runtime's commit.
#include "platform/files.h"

#include <cerrno>
#include <io.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

static thread_local int g_lastError = 0;

static int Fail(int code) {
    g_lastError = code;
    return code;
}

int ErrnoToWindowsError(int err) {
    unsigned long code = 0;
    switch (err) {
    case 0: return 0;
    case ENOENT: code = ERROR_FILE_NOT_FOUND; break;
    case EACCES: code = ERROR_ACCESS_DENIED; break;
    case EEXIST: code = ERROR_ALREADY_EXISTS; break;
    case ENOSPC: code = ERROR_DISK_FULL; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case EMFILE: code = ERROR_TOO_MANY_OPEN_FILES; break;
    case EINVAL: code = ERROR_INVALID_PARAMETER; break;
    case EBADF: code = ERROR_INVALID_HANDLE; break;
    default: code = ERROR_INVALID_FUNCTION; break;
    }
    return static_cast<int>(code);
}

int LastFileError() { return g_lastError; }

int CreateFolder(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return 0;
    return Fail(static_cast<int>(GetLastError()));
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
    return Fail(static_cast<int>(GetLastError()));
}

int SetFileReadOnly(const char* path) {
    if (SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY)) return 0;
    return Fail(static_cast<int>(GetLastError()));
}

int DeleteFilePath(const char* path) {
    if (DeleteFileA(path)) return 0;
    return Fail(static_cast<int>(GetLastError()));
}

int64_t FileStatusSize(const char* path) {
    struct _stat64 st;
    if (path == nullptr || _stat64(path, &st) != 0) {
        if (path) Fail(ErrnoToWindowsError(errno));
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool FileWriteStamp(const char* path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path == nullptr || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    const FILETIME& t = data.ftLastWriteTime;
    stamp.writeTime = static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) |
                                           t.dwLowDateTime);
    stamp.size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                      data.nFileSizeLow);
    return true;
}

int64_t OpenFileSize(std::FILE* file) {
    struct _stat64 st;
    if (file == nullptr || _fstat64(_fileno(file), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int SyncDescriptor(int fd) {
    if (_commit(fd) != 0) return Fail(ErrnoToWindowsError(errno));
    return 0;
}

int SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0) return Fail(ErrnoToWindowsError(errno));
    return SyncDescriptor(_fileno(file));
}

int ReplaceFileAtomically(const char* source, const char* target) {
    // A read-only target would refuse the replacement: clear its attribute first.
    DWORD attributes = GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(target, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    return Fail(static_cast<int>(GetLastError()));
}

int ReadWholeFile(const char* path, std::string& content) {
    content.clear();
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return Fail(ErrnoToWindowsError(errno));
    char chunk[8192];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? Fail(ERROR_READ_FAULT) : 0;
}

/// errno for the Windows codes that creating a file gives most often.
static int ErrnoOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    default: return EIO;
    }
}

std::FILE* CreateTempFileBeside(const char* target, char* tempPath, int size) {
    std::string folder(target);
    size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    char temp[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "nsv", 0, temp) == 0) {
        errno = ErrnoOf(GetLastError());
        return nullptr;
    }
    std::FILE* file = static_cast<int>(std::strlen(temp)) < size ? std::fopen(temp, "wb") : nullptr;
    if (file == nullptr) {
        int err = errno ? errno : ENAMETOOLONG;
        DeleteFileA(temp);
        errno = err;
        return nullptr;
    }
    std::strcpy(tempPath, temp);
    return file;
}

std::FILE* CreateNewFile(const char* path) {
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        int err = errno;
        _close(fd);
        DeleteFileA(path);
        errno = err;
    }
    return file;
}

int ListFolder(const char* folder, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(code);
    }
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 0;
}

int WriteFileAtomically(const char* path, const char* data, size_t size) {
    char temp[MAX_PATH];
    std::FILE* file = CreateTempFileBeside(path, temp, sizeof temp);
    if (file == nullptr) return Fail(ErrnoToWindowsError(errno));
    int rc = std::fwrite(data, 1, size, file) == size ? 0 : Fail(ErrnoToWindowsError(errno));
    if (rc == 0) rc = SyncFile(file);
    if (std::fclose(file) != 0 && rc == 0) rc = Fail(ErrnoToWindowsError(errno));
    if (rc == 0) rc = ReplaceFileAtomically(temp, path);
    if (rc != 0) DeleteFileA(temp);
    return rc;
}

} // namespace nsvc::platform
