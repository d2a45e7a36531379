// The real system calls of the call table on POSIX: open(2), read(2), write(2), fstat(2),
// fdatasync(2)/fsync(2), close(2), rename(2), unlink(2), the realtime clock, stat(2),
// chmod(2), mkdir(2), opendir(3), access(2), realpath(3), posix_spawn(3), flock(2), pread(2)
// and pwrite(2) of the lock file's writers' count, lseek(2), the environment, the
// /proc/self/exe link, localtime_r(3) and tzset(3), waitpid(2) and the message box's line on
// standard error; and the failure helper that reads errno.
#include "platform/syscalls.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/msgbox.h"
#include "platform/posix/localzone.h"

extern char** environ;

namespace nsvc::platform {
namespace {

int FlagsFor(OpenFor how) {
    switch (how) {
        case OpenFor::Read:
            return O_RDONLY;
        case OpenFor::CreateNew:
            return O_WRONLY | O_CREAT | O_EXCL;
        case OpenFor::Append:
            return O_WRONLY | O_CREAT | O_APPEND;
        case OpenFor::AppendFresh:
            return O_WRONLY | O_CREAT | O_APPEND | O_TRUNC;
    }
    return O_RDONLY;
}

int Open(const char* path, OpenFor how, FileHandle& file) {
    // Without waiting: a FIFO in a file's place (put there by anyone who may write the folder)
    // would otherwise hold the caller, and its host, until some other program opened its other
    // end. A plain file is then read and written as always; anything else stays non-blocking,
    // so a read or write of it that cannot go on fails instead of waiting.
    int fd = open(path, FlagsFor(how) | O_CLOEXEC | O_NONBLOCK, 0666);
    file = fd;
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        fcntl(fd, F_SETFL, FlagsFor(how)); // the status flags asked for (O_APPEND), blocking
    if (fd >= 0) return 0;
    // Creating a file that exists is ERROR_FILE_EXISTS on Windows; EEXIST alone (a folder that
    // exists) is ERROR_ALREADY_EXISTS.
    if (how == OpenFor::CreateNew && errno == EEXIST)
        return RecordFailure("open", path, ERROR_FILE_EXISTS);
    return FailCall("open", path);
}

int Read(FileHandle file, void* buffer, size_t size, size_t& got) {
    ssize_t n = 0;
    do n = read(static_cast<int>(file), buffer, size);
    while (n < 0 && errno == EINTR);
    got = n > 0 ? static_cast<size_t>(n) : 0;
    return n < 0 ? FailCall("read", nullptr) : 0;
}

int Write(FileHandle file, const void* data, size_t size, size_t& written) {
    ssize_t n = 0;
    do n = write(static_cast<int>(file), data, size);
    while (n < 0 && errno == EINTR);
    written = n > 0 ? static_cast<size_t>(n) : 0;
    return n < 0 ? FailCall("write", nullptr) : 0;
}

int Size(FileHandle file, int64_t& bytes) {
    struct stat st;
    bytes = -1;
    if (fstat(static_cast<int>(file), &st) != 0) return FailCall("size", nullptr);
    bytes = static_cast<int64_t>(st.st_size);
    return 0;
}

int Sync(FileHandle file) {
    // A folder needs fsync (its entries); a file's data is enough for a file.
    struct stat st;
    int fd = static_cast<int>(file);
    bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    int rc = folder ? fsync(fd) : fdatasync(fd);
    return rc != 0 ? FailCall("sync", nullptr) : 0;
}

int Close(FileHandle file) {
    return close(static_cast<int>(file)) != 0 ? FailCall("close", nullptr) : 0;
}

int Rename(const char* source, const char* target) {
    // rename replaces a read-only target too: the permission that counts is the folder's.
    return rename(source, target) != 0 ? FailCall("rename", target) : 0;
}

int Remove(const char* path) {
    return unlink(path) != 0 ? FailCall("remove", path) : 0;
}

int OpenFolder(const char* path, FileHandle& folder) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder = fd;
    return fd < 0 ? FailCall("open folder", path) : 0;
}

int64_t Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int Status(const char* path, FileStatus& status) {
    struct stat st;
    status = FileStatus{};
    if (stat(path, &st) != 0) return ErrnoToWindowsError(errno);
    status.folder = S_ISDIR(st.st_mode);
    status.size = static_cast<int64_t>(st.st_size);
    status.writeTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.mode = st.st_mode;
    status.changeTime = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    status.fileId = static_cast<uint64_t>(st.st_ino);
    status.volumeId = static_cast<uint64_t>(st.st_dev);
    return 0;
}

int SetMode(const char* path, uint32_t mode) {
    return chmod(path, static_cast<mode_t>(mode)) != 0 ? FailCall("set attributes", path) : 0;
}

int SetOpenMode(FileHandle file, uint32_t mode) {
    return fchmod(static_cast<int>(file), static_cast<mode_t>(mode)) != 0
               ? FailCall("set permissions", nullptr)
               : 0;
}

int CreateFolder(const char* path) {
    return mkdir(path, 0777) != 0 ? FailCall("create folder", path) : 0;
}

int ListFolder(const char* folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(folder);
    if (dir == nullptr) return FailCall("open folder", folder);
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return 0;
}

int Access(const char* path, bool execute) {
    return access(path, execute ? X_OK : F_OK) != 0 ? ErrnoToWindowsError(errno) : 0;
}

int FullPath(const char* path, std::string& resolved) {
    char buffer[PATH_MAX];
    if (realpath(path, buffer) == nullptr) return ErrnoToWindowsError(errno);
    resolved = buffer;
    return 0;
}

int StartProcess(const ProcessStart& start, intptr_t& process, intptr_t& thread) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    if ((start.creationFlags & DETACHED_PROCESS) != 0) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    // No handle inheritance: the program gets standard input, output and error only.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int err = posix_spawn(&pid, start.program, &actions, &attr, start.arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    process = err == 0 ? pid : 0;
    thread = 0;
    if (err == 0) return 0;
    errno = err; // posix_spawn answers with the number rather than setting it
    return FailCall("start process", start.program);
}

int OpenLock(const char* path, FileHandle& file) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return FailCall("open lock", path);
    file = fd;
    return 0;
}

int TryLock(FileHandle file, const char* path) {
    // flock excludes two open descriptions of one file in one process too.
    if (flock(static_cast<int>(file), LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EWOULDBLOCK || errno == EINTR) return ERROR_LOCK_VIOLATION;
    return FailCall("lock", path);
}

void CloseLock(FileHandle file) {
    close(static_cast<int>(file)); // closing gives the lock up
}

int ReadLockCount(FileHandle file, uint64_t& count) {
    unsigned char bytes[9] = {}; // one past the count: a longer file is not a lock file of ours
    ssize_t n = 0;
    do n = pread(static_cast<int>(file), bytes, sizeof bytes, 0);
    while (n < 0 && errno == EINTR);
    count = 0;
    if (n < 0) return FailCall("read lock", nullptr);
    // A lock file of ours is a plain file of its own; one with another name for it (a hard
    // link) or a device is someone else's, however short.
    struct stat st {};
    if (fstat(static_cast<int>(file), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1))
        return ERROR_FILE_CORRUPT;
    return LockCountOf(bytes, static_cast<size_t>(n), count);
}

int WriteLockCount(FileHandle file, uint64_t count) {
    unsigned char bytes[8];
    LockCountBytes(count, bytes);
    ssize_t n = 0;
    do n = pwrite(static_cast<int>(file), bytes, sizeof bytes, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) return FailCall("write lock", nullptr);
    return n == static_cast<ssize_t>(sizeof bytes)
               ? 0
               : RecordFailure("write lock", nullptr, ERROR_DISK_FULL);
}

int SeekEnd(FileHandle file, int64_t back) {
    return lseek(static_cast<int>(file), -static_cast<off_t>(back), SEEK_END) < 0
               ? FailCall("seek", nullptr)
               : 0;
}

const char* GetEnv(const char* name) {
    return std::getenv(name);
}

int SetEnv(const char* name, const char* value) {
    int rc = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    return rc != 0 ? FailCall("set environment", name) : 0;
}

int ExecutablePath(std::string& path) {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n < 0) return FailCall("executable path", nullptr);
    // A path as long as the buffer may have been cut: it is refused, not used cut.
    if (n == 0 || n == static_cast<ssize_t>(sizeof buffer))
        return RecordFailure("executable path", nullptr, ERROR_INSUFFICIENT_BUFFER);
    path.assign(buffer, static_cast<size_t>(n));
    return 0;
}

int LocalTime(int64_t unixSeconds, std::tm& local) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    if (localtime_r(&t, &local) != nullptr) return 0;
    return errno == EOVERFLOW ? RecordFailure("local time", nullptr, ERROR_INVALID_PARAMETER)
                              : FailCall("local time", nullptr);
}

int DaylightShift(int& minutes) {
    RereadLocalZone(); // localtime_r need not see a changed TZ by itself
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return FailCall("local zone", nullptr);
    minutes = local.tm_isdst > 0 ? 60 : 0;
    return 0;
}

int WaitProcess(intptr_t process, int& exitCode) {
    int status = 0;
    pid_t pid = static_cast<pid_t>(process);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (waitpid(pid, &status, 0) == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return 0;
        }
        if (errno != EINTR) break;
    }
    return FailCall("wait", nullptr);
}

int ShowBox(const char* text, const char* caption, unsigned, int& button) {
    button = MessageBoxToStderr(text, caption);
    return 0;
}

} // namespace

int FailCall(const char* call, const char* path) {
    int code = ErrnoToWindowsError(errno);
    return RecordFailure(call, path, code != 0 ? code : ERROR_INVALID_FUNCTION);
}

int CallErrno(int code) {
    if (errno != 0) return errno;
    int count = 0;
    const ErrorRow* rows = ErrorTable(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].windowsCode == code) return rows[i].errnoValue;
    return EIO;
}

const SystemCalls& RealSystemCalls() {
    static const SystemCalls calls = {
        Open,        Read,         Write,          Size,          Sync,           Close,
        Rename,      Remove,       OpenFolder,     Now,           Status,         SetMode,
        SetOpenMode, CreateFolder, ListFolder,     Access,        FullPath,       StartProcess,
        OpenLock,    TryLock,      CloseLock,      ReadLockCount, WriteLockCount, SeekEnd,
        GetEnv,      SetEnv,       ExecutablePath, LocalTime,     DaylightShift,  WaitProcess,
        ShowBox};
    return calls;
}

} // namespace nsvc::platform
