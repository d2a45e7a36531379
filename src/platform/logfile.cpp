// The log-file services over the call table: one descriptor opened for appending, each line
// handed to the system in one write, the flush onto the disk counted, the check of the file's
// last byte, and the clock.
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

int WriteAll(intptr_t file, const char* data, int size) {
    // A regular file takes everything at once; a short write (a full disk) is retried for the
    // rest only while the system keeps taking bytes.
    int taken = 0;
    while (taken < size) {
        size_t written = 0;
        int rc = Sys().write(file, data + taken, static_cast<size_t>(size - taken), written);
        if (rc != 0 || written == 0) break;
        taken += static_cast<int>(written);
    }
    return taken;
}

bool EndsMidLine(const char* path) {
    // Only the last byte is read: the log may be large, and the writer opens it often. A last
    // byte that cannot be read counts as a cut line: a line end too many makes an empty line,
    // one too few glues the next line to a cut one.
    FileHandle file = kNoFile;
    if (path == nullptr) return false;
    if (Sys().open(path, OpenFor::Read, file) != 0) return true;
    // An empty file has no last byte: asked first, its seek would be a failure on record.
    int64_t size = 0;
    char last = '\n';
    size_t got = 0;
    bool cut = Sys().size(file, size) != 0 ||
               (size > 0 && (Sys().seekEnd(file, 1) != 0 || Sys().read(file, &last, 1, got) != 0 ||
                             got != 1 || last != '\n'));
    Sys().close(file);
    return cut;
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
