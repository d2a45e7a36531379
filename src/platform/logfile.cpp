// The portable part of the log-file services: the flush onto the disk, counted.
#include "platform/logfile.h"

#include "platform/files.h"

namespace nsvc::platform {
namespace {
int64_t g_syncs = 0;
} // namespace

int SyncAppendFile(int fd) {
    ++g_syncs;
    return SyncDescriptor(fd);
}

int64_t AppendFileSyncs() {
    return g_syncs;
}

} // namespace nsvc::platform
