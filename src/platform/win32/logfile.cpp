// Log-file services on Windows: a C runtime descriptor in binary append mode written with
// _write (no stream buffer in between), and the system time read as milliseconds.
#include "platform/logfile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

int OpenAppendFile(const char* path, bool truncate) {
    if (path == nullptr || *path == '\0') return -1;
    int flags =
        _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : 0);
    return _open(path, flags, _S_IREAD | _S_IWRITE);
}

bool WriteAll(int fd, const char* data, int size) {
    while (size > 0) {
        int n = _write(fd, data, static_cast<unsigned>(size));
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

void CloseAppendFile(int fd) {
    if (fd >= 0) _close(fd);
}

int64_t UnixMilliseconds() {
    // FILETIME counts 100-ns steps since 1601-01-01; 11,644,473,600 s lie between the epochs.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000) - INT64_C(11644473600000);
}

} // namespace nsvc::platform
