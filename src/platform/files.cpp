// The file-system services that are one entry of the call table each: folders, existence,
// status, deletion and listing. OS-independent code only; the target OS adds attributes,
// syncing of C runtime files and the rules of replacement (posix/files.cpp, win32/files.cpp).
#include "platform/files.h"

#include "platform/errors.h"
#include "platform/syscalls.h"

namespace nsvc::platform {

int LastFileError() {
    return LastFailure().code;
}

int CreateFolder(const char* path) {
    return Sys().createFolder(path);
}

bool PathExists(const char* path) {
    FileStatus status;
    return path != nullptr && Sys().status(path, status) == 0;
}

bool IsFolder(const char* path) {
    FileStatus status;
    return path != nullptr && Sys().status(path, status) == 0 && status.folder;
}

int DeleteFilePath(const char* path) {
    return Sys().remove(path);
}

int64_t FileStatusSize(const char* path) {
    FileStatus status;
    if (path == nullptr) return -1;
    if (int rc = Sys().status(path, status); rc != 0) {
        RecordFailure("status", path, rc);
        return -1;
    }
    return status.size;
}

bool FileWriteStamp(const char* path, FileStamp& stamp) {
    FileStatus status;
    if (path == nullptr || Sys().status(path, status) != 0) return false;
    stamp.writeTime = status.writeTime;
    stamp.size = status.size;
    return true;
}

int ListFolder(const char* folder, std::vector<std::string>& names) {
    return Sys().listFolder(folder, names);
}

} // namespace nsvc::platform
