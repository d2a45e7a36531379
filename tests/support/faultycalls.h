// Faults at the level of the real system calls: while a FaultyCalls lives, the entries of the
// platform's call table are counted and the k-th call fails as the system would make it fail
// (a full disk for a write, a refused open, a busy rename, a status that cannot be read, a
// program that cannot start...), so a test can sweep k over every call an operation makes and
// check what each failure leaves behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/syscalls.h"

namespace nsvc::test {

/// The entries of the call table, as a test names them: first those of the file reads and
/// writes, then those of status, folders, processes, the environment, the local zone and the
/// message box.
enum class Call {
    Open,
    Read,
    Write,
    Size,
    Sync,
    Close,
    Rename,
    Remove,
    OpenFolder,
    Status,
    SetMode,
    SetOpenMode,
    CreateFolder,
    ListFolder,
    Access,
    FullPath,
    StartProcess,
    OpenLock,
    TryLock,
    ReadLockCount,
    WriteLockCount,
    SeekEnd,
    GetEnv,
    SetEnv,
    ExecutablePath,
    LocalTime,
    DaylightShift,
    WaitProcess,
    Box, ///< the message box
};

/// Which entries a FaultyCalls counts and fails.
enum class Reach {
    FileCalls, ///< the reads and writes of files, open to remove, the seek and the folder's open
    EveryCall, ///< every entry of the table but the clock
};

/// The name of a call, as in the platform's failure records ("open", "write"...).
const char* CallName(Call call);

/// The Windows code a FaultyCalls gives to a failing call of each kind.
int FaultCode(Call call);

/// Counts the calls made through the table (those \p reach names) and fails the \p failAt-th
/// (from 1; 0 fails none); the calls it does not reach go to the real entries uncounted. Only
/// one object may live at a time; the real calls come back when it goes.
class FaultyCalls {
  public:
    explicit FaultyCalls(int failAt, Reach reach = Reach::FileCalls);
    ~FaultyCalls();
    FaultyCalls(const FaultyCalls&) = delete;
    FaultyCalls& operator=(const FaultyCalls&) = delete;

    /// Also makes every remove fail (a temporary file that cannot be deleted); such failures
    /// are not counted.
    void FailRemoves() { s_failRemoves = true; }
    /// Counts (and may fail) only the calls up to and including the first rename.
    void StopAfterRename() { s_stopAfterRename = true; }

    /// How many calls were counted.
    static int Calls() { return s_calls; }
    /// The counted calls in the order they were made.
    static const std::vector<Call>& Made() { return s_made; }
    /// true when the chosen call was reached and failed; then FailedCall() names it.
    static bool Failed() { return s_failed; }
    static Call FailedCall() { return s_failedCall; }
    /// true when the failed call came after a rename had gone through (a folder's sync).
    static bool FailedAfterRename() { return s_failedAfterRename; }

  private:
    static bool Fails(Call call);
    static int Faulted(Call call);
    static void ReachFiles();
    static void ReachTheRest();
    static void ReachTheProcess();

    static inline int s_calls = 0;
    static inline std::vector<Call> s_made;
    static inline int s_failAt = 0;
    static inline bool s_failed = false;
    static inline Call s_failedCall = Call::Open;
    static inline bool s_failRemoves = false;
    static inline bool s_stopAfterRename = false;
    static inline bool s_renamed = false;
    static inline bool s_failedAfterRename = false;
};

/// The name the platform records for a failed \p call of an atomic write: "sync folder" for a
/// sync after the rename, the call's own name otherwise.
std::string RecordedName(Call call, bool afterRename);

/// How many temporary files of writes of \p targetName lie in \p folder.
int TempFilesOf(const std::string& folder, const std::string& targetName);

/// How many calls of the table (those \p reach names) \p action makes when none fails.
template <class Action>
int CountCalls(Action action, Reach reach = Reach::FileCalls) {
    FaultyCalls counting(0, reach);
    action();
    return FaultyCalls::Calls();
}

/// Fixes the table's "now" at \p unixMs while it lives; Advance moves it on.
class FixedNow {
  public:
    explicit FixedNow(int64_t unixMs);
    ~FixedNow();
    FixedNow(const FixedNow&) = delete;
    FixedNow& operator=(const FixedNow&) = delete;
    static void Set(int64_t unixMs) { s_now = unixMs; }

  private:
    static inline int64_t s_now = 0;
};

} // namespace nsvc::test
