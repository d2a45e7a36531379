// Faults at the level of the real system calls, and a fixed clock, through the platform's
// call table.
#include "support/faultycalls.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/atomicwrite.h"
#include "platform/errors.h"

namespace nsvc::test {
namespace {

using platform::FileHandle;
using platform::OpenFor;
// Makes one chosen system call fail, to test how the code above the platform layer copes.
// FaultyCalls puts wrappers into the platform's call table; each asks Fails whether this is the
// call to break, then returns either Faulted's error or the result of the real call. The count,
// the list of calls and the rename state are static, because the wrappers capture nothing, so they
// belong to one FaultyCalls at a time and its constructor resets them. The destructor puts the
// real table back except for the clock, which FixedNow replaces and restores on its own.
const platform::SystemCalls& Real() {
    return platform::RealSystemCalls();
}

/// ERROR_ENVVAR_NOT_FOUND: a variable that is not set.
constexpr int kEnvVarNotFound = 203;

/// The C runtime error number that stands for the Windows \p code (EIO when none does).
int ErrnoOf(int code) {
    // Walks the platform's error table and takes the first row with this Windows code, so where
    // several rows share a code their order decides.
    int count = 0;
    const platform::ErrorRow* rows = platform::ErrorTable(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].windowsCode == code) return rows[i].errnoValue;
    return EIO;
}

} // namespace

// These texts are also the operation names that Faulted hands to RecordFailure and that
// RecordedName builds on, so a changed text changes the recorded failures too.
const char* CallName(Call call) {
    switch (call) {
        case Call::Open:
            return "open";
        case Call::Read:
            return "read";
        case Call::Write:
            return "write";
        case Call::Size:
            return "size";
        case Call::Sync:
            return "sync";
        case Call::Close:
            return "close";
        case Call::Rename:
            return "rename";
        case Call::Remove:
            return "remove";
        case Call::OpenFolder:
            return "open folder";
        case Call::Status:
            return "status";
        case Call::SetMode:
            return "set attributes";
        case Call::SetOpenMode:
            return "set permissions";
        case Call::CreateFolder:
            return "create folder";
        case Call::ListFolder:
            return "list folder";
        case Call::Access:
            return "access";
        case Call::FullPath:
            return "full path";
        case Call::StartProcess:
            return "start process";
        case Call::OpenLock:
            return "open lock";
        case Call::TryLock:
            return "lock";
        case Call::ReadLockCount:
            return "read lock";
        case Call::WriteLockCount:
            return "write lock";
        case Call::SeekEnd:
            return "seek";
        case Call::GetEnv:
            return "environment";
        case Call::SetEnv:
            return "set environment";
        case Call::ExecutablePath:
            return "executable path";
        case Call::LocalTime:
            return "local time";
        case Call::DaylightShift:
            return "local zone";
        case Call::WaitProcess:
            return "wait";
        case Call::Box:
            return "message box";
    }
    // Reached only by a value that is none of the enumerators handled above.
    return "?";
}

// Gives each call one fixed error, so a test can work out from the failed call alone which code to
// expect. The codes are Windows ones on each platform; Faulted derives the errno from them.
int FaultCode(Call call) {
    switch (call) {
        case Call::Open:
            return ERROR_ACCESS_DENIED;
        case Call::Read:
        case Call::ReadLockCount:
            return ERROR_READ_FAULT;
        case Call::Write:
        case Call::WriteLockCount:
            return ERROR_DISK_FULL;
        case Call::Size:
        case Call::TryLock:
        case Call::SeekEnd:
        case Call::WaitProcess:
            return ERROR_INVALID_HANDLE;
        case Call::GetEnv:
            return kEnvVarNotFound;
        case Call::SetEnv:
        case Call::Box:
            return ERROR_NOT_ENOUGH_MEMORY;
        case Call::ExecutablePath:
            return ERROR_ACCESS_DENIED;
        case Call::LocalTime:
            return ERROR_INVALID_PARAMETER;
        case Call::DaylightShift:
            return ERROR_FILE_NOT_FOUND;
        case Call::Sync:
            return ERROR_WRITE_FAULT;
        case Call::Close:
            return ERROR_DISK_FULL;
        case Call::Rename:
            return ERROR_SHARING_VIOLATION;
        case Call::Remove:
            return ERROR_ACCESS_DENIED;
        case Call::OpenFolder:
        case Call::ListFolder:
            return ERROR_TOO_MANY_OPEN_FILES;
        case Call::Status:
        case Call::SetMode:
        case Call::SetOpenMode:
        case Call::Access:
        case Call::FullPath:
        case Call::OpenLock:
            return ERROR_ACCESS_DENIED;
        case Call::CreateFolder:
            return ERROR_DISK_FULL;
        case Call::StartProcess:
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_INVALID_FUNCTION;
}

// After the rename, the name gets " folder" added: a sync is recorded as "sync" before it and
// "sync folder" after it. OpenFolder already names the folder and stays "open folder".
std::string RecordedName(Call call, bool afterRename) {
    if (!afterRename || call == Call::OpenFolder) return CallName(call);
    return std::string(CallName(call)) + " folder";
}

// Looks only at the folder's direct entries and passes bare file names to the check. The iterator
// throws when the folder cannot be opened, so the folder must exist.
int TempFilesOf(const std::string& folder, const std::string& targetName) {
    int count = 0;
    unsigned long pid = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += platform::IsTempFileOf(entry.path().filename().string(), targetName, pid) ? 1 : 0;
    return count;
}

bool FaultyCalls::Fails(Call call) {
    // This test comes first, so with s_stopAfterRename set the calls after the rename are neither
    // counted nor listed in s_made.
    if (s_stopAfterRename && s_renamed) return false;
    bool afterRename = s_renamed;
    s_made.push_back(call);
    // Counting starts at 1. With s_failAt 3, calls 1 and 2 pass, the third fails and the fourth
    // passes again, as the count has moved on. With 0 no call matches, and the run only counts and
    // lists its calls.
    if (++s_calls != s_failAt) {
        // Set only for a rename that is let through. One that is chosen to fail leaves the flag as
        // it was, so the calls after it still count as before the rename.
        if (call == Call::Rename) s_renamed = true;
        return false;
    }
    s_failed = true;
    s_failedCall = call;
    s_failedAfterRename = afterRename;
    return true;
}

// Turns a chosen call into its error. For Write the code is ERROR_DISK_FULL: errno gets the
// matching number from the table, and the failure is recorded under "write" with no path.
int FaultyCalls::Faulted(Call call) {
    // As a real call: errno tells the POSIX callers why; the entries that only ask record nothing.
    int code = FaultCode(call);
    errno = ErrnoOf(code);
    if (call == Call::Status || call == Call::Access || call == Call::FullPath ||
        call == Call::GetEnv)
        return code;
    return platform::RecordFailure(CallName(call), nullptr, code);
}

FaultyCalls::FaultyCalls(int failAt, Reach reach) {
    // The static state may hold what an earlier object left, so it is cleared before the wrappers
    // go in. A failure's call and place mean something only while s_failed is true.
    s_calls = 0;
    s_made.clear();
    s_failAt = failAt;
    s_failed = s_failRemoves = s_stopAfterRename = s_renamed = s_failedAfterRename = false;
    ReachFiles();
    // File calls are wrapped in either case; the wider reach adds wrappers, so the same fault
    // number can then land on a different call.
    if (reach == Reach::EveryCall) ReachTheRest();
}

// Each wrapper asks Fails exactly once per counted call, since asking moves the count. Twice would
// shift the numbering of the calls after it.
void FaultyCalls::ReachFiles() {
    platform::SystemCalls& sys = platform::Sys();
    sys.open = [](const char* path, OpenFor how, FileHandle& file) {
        return Fails(Call::Open) ? Faulted(Call::Open) : Real().open(path, how, file);
    };
    sys.read = [](FileHandle file, void* buffer, size_t size, size_t& got) {
        // Cleared first, so that a faulted read reports no bytes instead of whatever the caller's
        // variable held.
        got = 0;
        return Fails(Call::Read) ? Faulted(Call::Read) : Real().read(file, buffer, size, got);
    };
    sys.write = [](FileHandle file, const void* data, size_t size, size_t& written) {
        written = 0;
        return Fails(Call::Write) ? Faulted(Call::Write) : Real().write(file, data, size, written);
    };
    sys.size = [](FileHandle file, int64_t& bytes) {
        return Fails(Call::Size) ? Faulted(Call::Size) : Real().size(file, bytes);
    };
    sys.sync = [](FileHandle file) {
        return Fails(Call::Sync) ? Faulted(Call::Sync) : Real().sync(file);
    };
    sys.close = [](FileHandle file) {
        int rc = Real().close(file); // a failing close still gives the handle up
        return Fails(Call::Close) ? Faulted(Call::Close) : rc;
    };
    sys.rename = [](const char* source, const char* target) {
        return Fails(Call::Rename) ? Faulted(Call::Rename) : Real().rename(source, target);
    };
    sys.remove = [](const char* path) {
        // With s_failRemoves set, a remove fails before Fails is asked, so it takes no number and
        // is missing from s_made. Such failures come on top of the one chosen by s_failAt.
        if (s_failRemoves) return Faulted(Call::Remove);
        return Fails(Call::Remove) ? Faulted(Call::Remove) : Real().remove(path);
    };
    sys.seekEnd = [](FileHandle file, int64_t back) {
        return Fails(Call::SeekEnd) ? Faulted(Call::SeekEnd) : Real().seekEnd(file, back);
    };
    // Where the real table has no such entry it stays null: a wrapper would call through a null
    // pointer, and the entry would look present to code that tests for it.
    if (Real().openFolder != nullptr)
        sys.openFolder = [](const char* path, FileHandle& folder) {
            return Fails(Call::OpenFolder) ? Faulted(Call::OpenFolder)
                                           : Real().openFolder(path, folder);
        };
}

void FaultyCalls::ReachTheRest() {
    using platform::FileStatus;
    platform::SystemCalls& sys = platform::Sys();
    sys.status = [](const char* path, FileStatus& status) {
        // A faulted call leaves an empty status, not the values of an earlier query.
        status = FileStatus{};
        return Fails(Call::Status) ? Faulted(Call::Status) : Real().status(path, status);
    };
    sys.setMode = [](const char* path, uint32_t mode) {
        return Fails(Call::SetMode) ? Faulted(Call::SetMode) : Real().setMode(path, mode);
    };
    // Left null where the real table has none, as with openFolder.
    if (Real().setOpenMode != nullptr)
        sys.setOpenMode = [](FileHandle file, uint32_t mode) {
            return Fails(Call::SetOpenMode) ? Faulted(Call::SetOpenMode)
                                            : Real().setOpenMode(file, mode);
        };
    sys.createFolder = [](const char* path) {
        return Fails(Call::CreateFolder) ? Faulted(Call::CreateFolder) : Real().createFolder(path);
    };
    sys.listFolder = [](const char* folder, std::vector<std::string>& names) {
        // Emptied first, so a faulted listing does not leave old names that could pass for the
        // folder's contents.
        names.clear();
        return Fails(Call::ListFolder) ? Faulted(Call::ListFolder)
                                       : Real().listFolder(folder, names);
    };
    sys.access = [](const char* path, bool execute) {
        return Fails(Call::Access) ? Faulted(Call::Access) : Real().access(path, execute);
    };
    if (Real().fullPath != nullptr)
        sys.fullPath = [](const char* path, std::string& resolved) {
            return Fails(Call::FullPath) ? Faulted(Call::FullPath)
                                         : Real().fullPath(path, resolved);
        };
    sys.startProcess = [](const platform::ProcessStart& start, intptr_t& process,
                          intptr_t& thread) {
        // A faulted start creates no process, and zeroed handles keep the caller from waiting on
        // or closing stale ones.
        process = thread = 0;
        return Fails(Call::StartProcess) ? Faulted(Call::StartProcess)
                                         : Real().startProcess(start, process, thread);
    };
    sys.openLock = [](const char* path, FileHandle& file) {
        return Fails(Call::OpenLock) ? Faulted(Call::OpenLock) : Real().openLock(path, file);
    };
    sys.tryLock = [](FileHandle file, const char* path) {
        return Fails(Call::TryLock) ? Faulted(Call::TryLock) : Real().tryLock(file, path);
    };
    sys.readLockCount = [](FileHandle file, uint64_t& count) {
        // A faulted read gives a count of 0 along with its error.
        count = 0;
        return Fails(Call::ReadLockCount) ? Faulted(Call::ReadLockCount)
                                          : Real().readLockCount(file, count);
    };
    sys.writeLockCount = [](FileHandle file, uint64_t count) {
        return Fails(Call::WriteLockCount) ? Faulted(Call::WriteLockCount)
                                           : Real().writeLockCount(file, count);
    };
    ReachTheProcess();
}

void FaultyCalls::ReachTheProcess() {
    platform::SystemCalls& sys = platform::Sys();
    // A variable that cannot be read reads as one that is not set. The library's own
    // NATIVESVC_ variables move its files into a test's folder and are not failed: without
    // them a sweep would write to the user's real files.
    sys.getEnv = [](const char* name) -> const char* {
        // These reads return before Fails, so they take no number either; 10 is the length of the
        // prefix.
        if (std::strncmp(name, "NATIVESVC_", 10) == 0) return Real().getEnv(name);
        // The comma runs Faulted for its errno and drops the code it returns, since this entry can
        // report failure only as a null pointer.
        return Fails(Call::GetEnv) ? (Faulted(Call::GetEnv), nullptr) : Real().getEnv(name);
    };
    sys.setEnv = [](const char* name, const char* value) {
        return Fails(Call::SetEnv) ? Faulted(Call::SetEnv) : Real().setEnv(name, value);
    };
    sys.executablePath = [](std::string& path) {
        return Fails(Call::ExecutablePath) ? Faulted(Call::ExecutablePath)
                                           : Real().executablePath(path);
    };
    sys.localTime = [](int64_t unixSeconds, std::tm& local) {
        return Fails(Call::LocalTime) ? Faulted(Call::LocalTime)
                                      : Real().localTime(unixSeconds, local);
    };
    sys.daylightShift = [](int& minutes) {
        return Fails(Call::DaylightShift) ? Faulted(Call::DaylightShift)
                                          : Real().daylightShift(minutes);
    };
    // A faulted wait does not reach the real one: the process is not waited for and exitCode keeps
    // the caller's value.
    sys.waitProcess = [](intptr_t process, int& exitCode) {
        return Fails(Call::WaitProcess) ? Faulted(Call::WaitProcess)
                                        : Real().waitProcess(process, exitCode);
    };
    sys.messageBox = [](const char* text, const char* caption, unsigned type, int& button) {
        // A faulted box is not shown and reports button 0.
        button = 0;
        return Fails(Call::Box) ? Faulted(Call::Box)
                                : Real().messageBox(text, caption, type, button);
    };
}

FaultyCalls::~FaultyCalls() {
    platform::SystemCalls& sys = platform::Sys();
    int64_t (*now)() = sys.now; // a FixedNow may live on
    // Copies the whole real table over the wrappers, which would also undo a fixed clock; hence
    // the entry saved before and put back after.
    sys = Real();
    sys.now = now;
}

FixedNow::FixedNow(int64_t unixMs) {
    // The time is stored before the entry is replaced, so the first reading already gives it. The
    // function captures nothing and reads the static s_now, so a later FixedNow changes the time
    // for both.
    s_now = unixMs;
    platform::Sys().now = [] { return s_now; };
}

FixedNow::~FixedNow() {
    // Restores the clock entry alone, so wrappers of a FaultyCalls that is still alive stay in
    // place.
    platform::Sys().now = Real().now;
}

} // namespace nsvc::test
