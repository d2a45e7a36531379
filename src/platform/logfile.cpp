// The log-file services over the call table: one descriptor opened for appending, each line
// handed to the system in one write, the flush onto the disk counted, and the clock.
// OS-independent code only.
#include "platform/logfile.h"

#include <cstdio>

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
    // Only the last byte is read, by the C runtime's seek: the call table reads files whole.
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) return false;
    int last = std::fseek(file, -1, SEEK_END) == 0 ? std::fgetc(file) : EOF;
    std::fclose(file);
    return last != EOF && last != '\n';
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
