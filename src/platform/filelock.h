// The lock that the library's writers of a shared file (the store, the settings writer, the
// POSIX registry) hold around load, check, change and save, so that writers in other processes,
// and other objects of this one, never overwrite each other's changes or race a sweep of
// temporary files. It lives on a file beside the data ("RDB.dat.lock").
#pragma once
#include <string>

#include "platform/syscalls.h"

namespace nsvc::platform {

/// How long a writer waits for another writer's lock before it gives up with
/// ERROR_LOCK_VIOLATION; a lock is held only for one load-change-save, and a writer that dies
/// gives its lock back with its process.
constexpr int kWriterLockWaitMs = 20000;

/// An exclusive lock on `target + ".lock"`, held from construction to destruction. Two
/// WriterLocks on one target exclude each other whether they are in one process or in two.
///
///     WriterLock lock(path);
///     if (lock.Code() != 0) return lock.Code();    // not held: change nothing
///     ... read the file again if it changed, change it, write it atomically ...
class WriterLock {
  public:
    /// Takes the lock, waiting at most \p waitMs for another holder. The lock file and no
    /// folder are created; a missing folder is a failure.
    explicit WriterLock(const std::string& target, int waitMs = kWriterLockWaitMs);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    /// 0 while the lock is held, otherwise the recorded Windows code of the failure
    /// (ERROR_LOCK_VIOLATION when another writer kept it past the wait).
    int Code() const { return m_code; }

    /// The writers' count kept in the lock file: every writer of the target changes it (with
    /// Advance) while it holds the lock and before it replaces the target, so that a holder
    /// who finds the count it noted when it last read or wrote the target, and the target's
    /// status as it was then, knows that no writer replaced it since. 0 when it is not known
    /// (the lock not held, none stored yet, a read that failed). Read once per holding.
    uint64_t Count();
    /// Changes the writers' count before a write of the target: the count read plus one, or
    /// one no holder can have noted when none was known; nothing in a lock file that holds
    /// more than a count (not one of ours: its count stays unknown). \returns 0 or the
    /// recorded Windows code of the failed write (the count is then unknown).
    int Advance();

  private:
    FileHandle m_file = kNoFile;
    int m_code = 0;
    bool m_countRead = false;
    bool m_foreign = false; ///< the lock file holds more than a count: its bytes are not ours
    uint64_t m_count = 0;
};

/// The name of the lock file of \p target.
std::string LockFileOf(const std::string& target);

/// Removes every temporary file that writes of \p target left beside it, and \returns how many
/// it removed. Call it only while holding the target's WriterLock: every writer holds the lock
/// while its temporary file exists, so what is found then was left by a writer that ended (a
/// killed process), whatever its process id was.
int RemoveLeftTemps(const std::string& target);

} // namespace nsvc::platform
