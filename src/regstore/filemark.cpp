// The store file's mark: its status and the writers' count noted at a reading or a save, and
// the check that finds both as they were.
#include "regstore/filemark.h"

#include "platform/filelock.h"

namespace platform = nsvc::platform;

namespace {

bool SameStatus(const platform::FileStatus& a, const platform::FileStatus& b) {
    return a.size == b.size && a.writeTime == b.writeTime && a.changeTime == b.changeTime &&
           a.fileId == b.fileId && a.volumeId == b.volumeId && a.mode == b.mode;
}

} // namespace

bool StoreFileMark::Look(const char* path, platform::FileStatus& status) {
    if (platform::Sys().status(path, status) == 0 && !status.folder) return true;
    status = platform::FileStatus{};
    return false;
}

void StoreFileMark::Note(const platform::FileStatus& status, platform::WriterLock& lock) {
    m_status = status;
    // A count none has stored yet (a file no writer of ours saved) is given one, so that
    // later readings can find it unchanged.
    m_count = lock.Count() != 0 || lock.Advance() == 0 ? lock.Count() : 0;
}

bool StoreFileMark::Unchanged(const platform::FileStatus& now, platform::WriterLock& lock) const {
    return m_count != 0 && SameStatus(now, m_status) && lock.Count() == m_count;
}
