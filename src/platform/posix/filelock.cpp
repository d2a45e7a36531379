// The writers' lock file on POSIX: flock, which the kernel gives back when the holder's process
// ends, and which excludes two open descriptions of one file in one process too.
#include "platform/filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/errors.h"

#include <nativesvc/wintypes.h>

namespace nsvc::platform::lockfile {

int Open(const char* path, FileHandle& file) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return FailCall("open lock", path);
    file = fd;
    return 0;
}

int TryLock(FileHandle file, const char* path) {
    if (flock(static_cast<int>(file), LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EWOULDBLOCK || errno == EINTR) return ERROR_LOCK_VIOLATION;
    return FailCall("lock", path);
}

void Close(FileHandle file) {
    close(static_cast<int>(file)); // closing gives the lock up
}

} // namespace nsvc::platform::lockfile
