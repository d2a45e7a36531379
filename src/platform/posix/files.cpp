// File-system services on POSIX, answering with Windows error codes (errno mapped).
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

static thread_local int g_lastError = 0;

static int Fail(int err) {
    g_lastError = ErrnoToWindowsError(err);
    return g_lastError;
}

int ErrnoToWindowsError(int err) {
    // One table from errno values to the Windows codes that the library reports.
    static const struct {
        int errnoValue;
        int windowsCode;
    } table[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},  {EPERM, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_WRITE_PROTECT},   {EEXIST, ERROR_ALREADY_EXISTS},
        {ENOSPC, ERROR_DISK_FULL},      {EDQUOT, ERROR_DISK_FULL},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES}, {EINVAL, ERROR_INVALID_PARAMETER},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EISDIR, ERROR_ACCESS_DENIED},  {EBADF, ERROR_INVALID_HANDLE},
        {EBUSY, ERROR_SHARING_VIOLATION}, {EPIPE, ERROR_BROKEN_PIPE},
        {ENOEXEC, ERROR_BAD_EXE_FORMAT}, {EIO, ERROR_CANTWRITE},
    };
    if (err == 0) return 0;
    for (const auto& row : table)
        if (row.errnoValue == err) return row.windowsCode;
    return ERROR_INVALID_FUNCTION;
}

int LastFileError() { return g_lastError; }

int CreateFolder(const char* path) {
    if (mkdir(path, 0777) == 0) return 0;
    return Fail(errno);
}

bool PathExists(const char* path) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0;
}

bool IsFolder(const char* path) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int SetFileNormal(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return Fail(errno);
    if (chmod(path, st.st_mode | S_IWUSR) != 0) return Fail(errno);
    return 0;
}

int SetFileReadOnly(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return Fail(errno);
    if (chmod(path, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) != 0) return Fail(errno);
    return 0;
}

int DeleteFilePath(const char* path) {
    if (unlink(path) == 0) return 0;
    return Fail(errno);
}

int64_t FileStatusSize(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        if (path) Fail(errno);
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool FileWriteStamp(const char* path, FileStamp& stamp) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return false;
    stamp.writeTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.size = static_cast<int64_t>(st.st_size);
    return true;
}

int64_t OpenFileSize(std::FILE* file) {
    struct stat st;
    if (file == nullptr || fstat(fileno(file), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int SyncDescriptor(int fd) {
    if (fdatasync(fd) != 0) return Fail(errno);
    return 0;
}

int SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0) return Fail(errno);
    return SyncDescriptor(fileno(file));
}

static int SyncFolderOf(const char* path) {
    std::string folder(path);
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return Fail(errno);
    int rc = fsync(fd) == 0 ? 0 : Fail(errno);
    close(fd);
    return rc;
}

int ReplaceFileAtomically(const char* source, const char* target) {
    // rename replaces a read-only target too: the permission that counts is the folder's.
    if (rename(source, target) != 0) return Fail(errno);
    return SyncFolderOf(target);
}

int ReadWholeFile(const char* path, std::string& content) {
    content.clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    char chunk[8192];
    ssize_t n = 0;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<size_t>(n));
    int err = errno;
    close(fd);
    return n == 0 ? 0 : Fail(err);
}

/// The file a write must replace: a symbolic link is followed, so the link itself survives.
static std::string TargetOf(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr) return resolved;
    return path;
}

static mode_t DefaultMode();

static mode_t ModeFor(const std::string& target) {
    struct stat st;
    return stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : DefaultMode();
}

static mode_t DefaultMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::FILE* CreateTempFileBeside(const char* target, char* tempPath, int size) {
    std::string temp = std::string(target) + ".XXXXXX";
    if (static_cast<int>(temp.size()) >= size) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    int fd = mkstemp(temp.data());
    if (fd < 0) return nullptr;
    std::FILE* file = fchmod(fd, DefaultMode()) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        int err = errno;
        close(fd);
        unlink(temp.c_str());
        errno = err;
        return nullptr;
    }
    temp.copy(tempPath, temp.size());
    tempPath[temp.size()] = '\0';
    return file;
}

std::FILE* CreateNewFile(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DefaultMode());
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        int err = errno;
        close(fd);
        unlink(path);
        errno = err;
    }
    return file;
}

int ListFolder(const char* folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(folder);
    if (dir == nullptr) return Fail(errno);
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return 0;
}

int WriteFileAtomically(const char* path, const char* data, size_t size) {
    std::string target = TargetOf(path);
    char temp[PATH_MAX + 8];
    std::FILE* file = CreateTempFileBeside(target.c_str(), temp, sizeof temp);
    if (file == nullptr) return Fail(errno);
    int rc = fchmod(fileno(file), ModeFor(target)) == 0 ? 0 : Fail(errno);
    if (rc == 0 && std::fwrite(data, 1, size, file) != size) rc = Fail(errno ? errno : EIO);
    if (rc == 0) rc = SyncFile(file);
    if (std::fclose(file) != 0 && rc == 0) rc = Fail(errno);
    if (rc == 0) rc = ReplaceFileAtomically(temp, target.c_str());
    if (rc != 0) unlink(temp);
    return rc;
}

} // namespace nsvc::platform
