// File-system services on Windows that know its attributes: read-only by attribute, and the
// read-only rule of a replacement.
#include "platform/files.h"

#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/syscalls.h"

#include <string>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

int SetFileNormal(const char* path) {
    return Sys().setMode(path, FILE_ATTRIBUTE_NORMAL);
}

int SetFileReadOnly(const char* path) {
    return Sys().setMode(path, FILE_ATTRIBUTE_READONLY);
}

namespace replace {

std::string TargetOf(const char* path) {
    return path;
}

int MatchPermissions(FileHandle, const std::string&) {
    return 0; // a new file takes the folder's inherited permissions, as the old one did
}

bool AllowReplace(const std::string& target) {
    // A read-only target would refuse the replacement: clear its attribute first.
    FileStatus status;
    if (Sys().status(target.c_str(), status) != 0 || !(status.mode & FILE_ATTRIBUTE_READONLY))
        return false;
    return Sys().setMode(target.c_str(), status.mode & ~FILE_ATTRIBUTE_READONLY) == 0;
}

void KeepReadOnly(const std::string& target) {
    // After the rename: a user who marked the file read-only finds it marked still.
    FileStatus status;
    if (Sys().status(target.c_str(), status) == 0)
        Sys().setMode(target.c_str(), status.mode | FILE_ATTRIBUTE_READONLY);
}

unsigned long ProcessId() {
    return GetCurrentProcessId();
}

} // namespace replace

} // namespace nsvc::platform
