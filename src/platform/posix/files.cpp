// File-system services on POSIX, answering with Windows error codes (errno mapped).
#include "platform/files.h"

#include "platform/atomicwrite.h"
#include "platform/errors.h"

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

static int Fail(const char* call, const char* path) {
    return FailCall(call, path);
}

int LastFileError() {
    return LastFailure().code;
}

int CreateFolder(const char* path) {
    if (mkdir(path, 0777) == 0) return 0;
    return Fail("create folder", path);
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
    if (stat(path, &st) != 0) return Fail("status", path);
    if (chmod(path, st.st_mode | S_IWUSR) != 0) return Fail("set attributes", path);
    return 0;
}

int SetFileReadOnly(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return Fail("status", path);
    if (chmod(path, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
        return Fail("set attributes", path);
    return 0;
}

int DeleteFilePath(const char* path) {
    if (unlink(path) == 0) return 0;
    return Fail("delete", path);
}

int64_t FileStatusSize(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        if (path) Fail("status", path);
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

int SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0) return Fail("flush", nullptr);
    if (fdatasync(fileno(file)) != 0) return Fail("sync", nullptr);
    return 0;
}

namespace replace {

std::string TargetOf(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr) return resolved;
    return path;
}

int MatchPermissions(FileHandle temp, const std::string& target) {
    // Without a target the temporary file keeps the mode it was created with, 0666 less the
    // umask, applied by the system. The umask is never read here: reading it means setting it,
    // and another thread's new file would get the mode of that moment.
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return 0;
    if (fchmod(static_cast<int>(temp), st.st_mode & 07777) != 0)
        return Fail("set permissions", target.c_str());
    return 0;
}

bool AllowReplace(const std::string&) {
    // rename replaces a read-only target too: the permission that counts is the folder's, and
    // the new file has the old one's mode (MatchPermissions).
    return false;
}

void KeepReadOnly(const std::string&) {}

unsigned long ProcessId() {
    return static_cast<unsigned long>(getpid());
}

} // namespace replace

int ListFolder(const char* folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(folder);
    if (dir == nullptr) return Fail("open folder", folder);
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return 0;
}

} // namespace nsvc::platform
