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

int LockCountOf(const unsigned char* bytes, size_t n, uint64_t& count) {
    count = 0;
    if (n > 8) return ERROR_FILE_CORRUPT;
    if (n == 8)
        for (int i = 7; i >= 0; --i) count = count << 8 | bytes[i];
    return 0;
}

void LockCountBytes(uint64_t count, unsigned char (&bytes)[8]) {
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(count >> (8 * i));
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

namespace {

template <class Bytes>
int ReadWhole(const char* path, Bytes& content, bool* opened) {
    FileHandle file = kNoFile;
    int rc = Sys().open(path, OpenFor::Read, file);
    if (opened != nullptr) *opened = rc == 0;
    if (rc != 0) {
        content.clear();
        return RecordFailure("open", path, rc);
    }
    int64_t size = 0;
    const char* call = "size";
    rc = Sys().size(file, size);
    if (rc == 0) {
        // The size is a hint: the file may grow or shrink while it is read. A buffer kept from
        // the reading before is reused as it is (and an UnfilledBytes grows without a fill),
        // and the end is found with a small read of its own rather than by growing the buffer.
        call = "read";
        content.resize(size > 0 ? static_cast<size_t>(size) : 0);
        size_t have = 0;
        for (size_t got = 1; rc == 0 && got > 0 && have < content.size(); have += got)
            rc = Sys().read(file, content.data() + have, content.size() - have, got);
        char more[8192];
        for (size_t got = 1; rc == 0 && got > 0;) {
            rc = Sys().read(file, more, sizeof more, got);
            if (rc == 0 && have < content.size()) content.resize(have); // it shrank
            if (rc == 0) content.append(more, got);
            have = content.size();
        }
        content.resize(rc == 0 ? have : 0);
    }
    // Once every byte is in, a failing close loses nothing: it stays in the record only.
    if (int closed = Sys().close(file); closed != 0) RecordFailure("close", path, closed);
    return rc != 0 ? RecordFailure(call, path, rc) : 0;
}

} // namespace

int ReadWholeFile(const char* path, std::string& content, bool* opened) {
    return ReadWhole(path, content, opened);
}

int ReadWholeFile(const char* path, UnfilledBytes& content, bool* opened) {
    return ReadWhole(path, content, opened);
}

} // namespace nsvc::platform
