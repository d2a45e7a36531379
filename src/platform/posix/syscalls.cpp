// The real system calls of the call table on POSIX: open(2), read(2), write(2), fstat(2),
// fdatasync(2)/fsync(2), close(2), rename(2), unlink(2) and the realtime clock.
#include "platform/syscalls.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"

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
    int fd = open(path, FlagsFor(how) | O_CLOEXEC, 0666);
    file = fd;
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

} // namespace

const SystemCalls& RealSystemCalls() {
    static const SystemCalls calls = {Open,  Read,   Write,  Size,       Sync,
                                      Close, Rename, Remove, OpenFolder, Now};
    return calls;
}

} // namespace nsvc::platform
