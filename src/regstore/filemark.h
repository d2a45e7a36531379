// StoreFileMark: what a store object noted of its file when it last read or saved it (the
// file's status and the writers' count of its lock file), so that a facade call can tell
// without reading the file again that no writer has replaced it since. Private to the library.
#pragma once
#include <cstdint>

#include "platform/syscalls.h"

namespace nsvc::platform {
class WriterLock;
} // namespace nsvc::platform

/// The store file as an object last read or saved it. Every writer of the store advances the
/// lock file's writers' count before it replaces the file, so that an equal count under the
/// lock says no writer of ours has; the status (size, write and change times, and on POSIX the
/// inode and its device) stands guard against a program that writes the file without the lock.
///
///     FileStatus now;
///     if (StoreFileMark::Look(path, now) && mark.Unchanged(now, lock)) ... no reading needed
class StoreFileMark {
  public:
    /// \p status receives the status of the file at \p path; false when it cannot be taken
    /// or names no file (a folder).
    static bool Look(const char* path, nsvc::platform::FileStatus& status);
    /// Notes \p status (taken before the file's bytes were read, or after they were written)
    /// with the writers' count of \p lock, which is held (advanced first when unknown);
    /// nothing when the count can be neither read nor stored.
    void Note(const nsvc::platform::FileStatus& status, nsvc::platform::WriterLock& lock);
    void Forget() { m_count = 0; }
    bool Noted() const { return m_count != 0; }
    /// true when the file whose status is \p now (by Look), under \p lock, is the one noted:
    /// the same writers' count and the same status.
    bool Unchanged(const nsvc::platform::FileStatus& now, nsvc::platform::WriterLock& lock) const;

  private:
    nsvc::platform::FileStatus m_status;
    uint64_t m_count = 0; ///< 0: nothing noted
};
