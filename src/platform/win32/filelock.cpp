// The writers' lock file on Windows: LockFileEx on the file's first byte, which the system
// gives back when the holder's process ends, and which excludes two handles in one process too.
#include "platform/filelock.h"

#include "platform/errors.h"

#include <nativesvc/wintypes.h>

namespace nsvc::platform::lockfile {

int Open(const char* path, FileHandle& file) {
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FailCall("open lock", path);
    file = reinterpret_cast<FileHandle>(handle);
    return 0;
}

int TryLock(FileHandle file, const char* path) {
    OVERLAPPED at = {};
    if (LockFileEx(reinterpret_cast<HANDLE>(file),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return 0;
    DWORD err = GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return ERROR_LOCK_VIOLATION;
    return FailCall("lock", path);
}

void Close(FileHandle file) {
    CloseHandle(reinterpret_cast<HANDLE>(file)); // closing gives the lock up
}

} // namespace nsvc::platform::lockfile
