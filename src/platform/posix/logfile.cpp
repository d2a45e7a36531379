// Log-file services on POSIX: an O_APPEND descriptor written with write(2), and the realtime
// clock read as milliseconds.
#include "platform/logfile.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace nsvc::platform {

int OpenAppendFile(const char* path, bool truncate) {
    if (path == nullptr || *path == '\0') return -1;
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    return open(path, flags, 0666);
}

bool WriteAll(int fd, const char* data, int size) {
    // A regular file takes everything at once; a short write (a full disk, a signal) is retried
    // for the rest only while the system keeps taking bytes.
    while (size > 0) {
        ssize_t n = write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<int>(n);
    }
    return true;
}

void CloseAppendFile(int fd) {
    if (fd >= 0) close(fd);
}

int64_t UnixMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace nsvc::platform
