// The log-file services over the call table: one descriptor opened for appending, each line
// handed to the system in one write, the flush onto the disk counted, and the clock.
// OS-independent code only.
#include "platform/logfile.h"

#include "platform/errors.h"
#include "platform/syscalls.h"

namespace nsvc::platform {
namespace {
int64_t g_syncs = 0;
} // namespace

intptr_t OpenAppendFile(const char* path, bool truncate) {
    if (path == nullptr || *path == '\0') return kNoFile;
    FileHandle file = kNoFile;
    int rc = Sys().open(path, truncate ? OpenFor::AppendFresh : OpenFor::Append, file);
    if (rc != 0) {
        RecordFailure("open", path, rc);
        return kNoFile;
    }
    return file;
}

bool WriteAll(intptr_t file, const char* data, int size) {
    // A regular file takes everything at once; a short write (a full disk) is retried for the
    // rest only while the system keeps taking bytes.
    return WriteFully(file, data, static_cast<size_t>(size > 0 ? size : 0)) == 0;
}

int SyncAppendFile(intptr_t file) {
    ++g_syncs;
    return Sys().sync(file);
}

int64_t AppendFileSyncs() {
    return g_syncs;
}

void CloseAppendFile(intptr_t file) {
    if (file != kNoFile) Sys().close(file);
}

int64_t UnixMilliseconds() {
    return Sys().now();
}

} // namespace nsvc::platform
