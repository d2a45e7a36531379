// The call table in use, and the loops over its entries that every reader and writer shares.
// OS-independent code only.
#include "platform/syscalls.h"

#include <string>

#include "platform/errors.h"
#include "platform/files.h"

namespace nsvc::platform {

SystemCalls& SystemCallsInUse() {
    static SystemCalls calls = RealSystemCalls();
    return calls;
}

int WriteFully(FileHandle file, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        size_t written = 0;
        int rc = Sys().write(file, at, size, written);
        if (rc != 0) return rc;
        if (written == 0) return RecordFailure("write", nullptr, ERROR_DISK_FULL);
        at += written;
        size -= written < size ? written : size;
    }
    return 0;
}

int ReadWholeFile(const char* path, std::string& content, bool* opened) {
    content.clear();
    FileHandle file = kNoFile;
    int rc = Sys().open(path, OpenFor::Read, file);
    if (opened != nullptr) *opened = rc == 0;
    if (rc != 0) return RecordFailure("open", path, rc);
    int64_t size = 0;
    const char* call = "size";
    rc = Sys().size(file, size);
    if (rc == 0) {
        // The size is a hint: the file may grow or shrink while it is read.
        call = "read";
        content.resize(size > 0 ? static_cast<size_t>(size) : 0);
        size_t have = 0;
        for (size_t got = 1; rc == 0 && got > 0; have += got) {
            if (have == content.size()) content.resize(have + 8192);
            rc = Sys().read(file, content.data() + have, content.size() - have, got);
        }
        content.resize(rc == 0 ? have : 0);
    }
    // Once every byte is in, a failing close loses nothing: it stays in the record only.
    if (int closed = Sys().close(file); closed != 0) RecordFailure("close", path, closed);
    return rc != 0 ? RecordFailure(call, path, rc) : 0;
}

} // namespace nsvc::platform
