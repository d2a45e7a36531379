// File-system services on POSIX that know its modes: read-only by permission bits, and the link
// and permission rules of a replacement.
#include "platform/files.h"

#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/syscalls.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

int SetFileNormal(const char* path) {
    FileStatus status;
    if (int rc = Sys().status(path, status); rc != 0) return RecordFailure("status", path, rc);
    return Sys().setMode(path, status.mode | S_IWUSR);
}

int SetFileReadOnly(const char* path) {
    FileStatus status;
    if (int rc = Sys().status(path, status); rc != 0) return RecordFailure("status", path, rc);
    return Sys().setMode(path, status.mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
}

namespace replace {

std::string TargetOf(const char* path) {
    std::string resolved;
    return Sys().fullPath(path, resolved) == 0 ? resolved : path;
}

int MatchPermissions(FileHandle temp, const std::string& target) {
    // Without a target the temporary file keeps the mode it was created with, 0666 less the
    // umask, applied by the system. The umask is never read here: reading it means setting it,
    // and another thread's new file would get the mode of that moment.
    FileStatus status;
    if (Sys().status(target.c_str(), status) != 0) return 0;
    if (int rc = Sys().setOpenMode(temp, status.mode & 07777); rc != 0)
        return RecordFailure("set permissions", target.c_str(), rc);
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

} // namespace nsvc::platform
