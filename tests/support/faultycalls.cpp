// Faults at the level of the real system calls, and a fixed clock, through the platform's
// call table.
#include "support/faultycalls.h"

#include <filesystem>

#include "platform/atomicwrite.h"
#include "platform/errors.h"

namespace nsvc::test {
namespace {

using platform::FileHandle;
using platform::OpenFor;
const platform::SystemCalls& Real() {
    return platform::RealSystemCalls();
}

} // namespace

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
    }
    return "?";
}

int FaultCode(Call call) {
    switch (call) {
        case Call::Open:
            return ERROR_ACCESS_DENIED;
        case Call::Read:
            return ERROR_READ_FAULT;
        case Call::Write:
            return ERROR_DISK_FULL;
        case Call::Size:
            return ERROR_INVALID_HANDLE;
        case Call::Sync:
            return ERROR_WRITE_FAULT;
        case Call::Close:
            return ERROR_DISK_FULL;
        case Call::Rename:
            return ERROR_SHARING_VIOLATION;
        case Call::Remove:
            return ERROR_ACCESS_DENIED;
        case Call::OpenFolder:
            return ERROR_TOO_MANY_OPEN_FILES;
    }
    return ERROR_INVALID_FUNCTION;
}

std::string RecordedName(Call call, bool afterRename) {
    if (!afterRename || call == Call::OpenFolder) return CallName(call);
    return std::string(CallName(call)) + " folder";
}

int TempFilesOf(const std::string& folder, const std::string& targetName) {
    int count = 0;
    unsigned long pid = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += platform::IsTempFileOf(entry.path().filename().string(), targetName, pid) ? 1 : 0;
    return count;
}

bool FaultyCalls::Fails(Call call) {
    if (s_stopAfterRename && s_renamed) return false;
    bool afterRename = s_renamed;
    if (++s_calls != s_failAt) {
        if (call == Call::Rename) s_renamed = true;
        return false;
    }
    s_failed = true;
    s_failedCall = call;
    s_failedAfterRename = afterRename;
    return true;
}

int FaultyCalls::Faulted(Call call) {
    return platform::RecordFailure(CallName(call), nullptr, FaultCode(call));
}

FaultyCalls::FaultyCalls(int failAt) {
    s_calls = 0;
    s_failAt = failAt;
    s_failed = s_failRemoves = s_stopAfterRename = s_renamed = s_failedAfterRename = false;
    platform::SystemCalls& sys = platform::Sys();
    sys.open = [](const char* path, OpenFor how, FileHandle& file) {
        return Fails(Call::Open) ? Faulted(Call::Open) : Real().open(path, how, file);
    };
    sys.read = [](FileHandle file, void* buffer, size_t size, size_t& got) {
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
        if (s_failRemoves) return Faulted(Call::Remove);
        return Fails(Call::Remove) ? Faulted(Call::Remove) : Real().remove(path);
    };
    if (Real().openFolder != nullptr)
        sys.openFolder = [](const char* path, FileHandle& folder) {
            return Fails(Call::OpenFolder) ? Faulted(Call::OpenFolder)
                                           : Real().openFolder(path, folder);
        };
}

FaultyCalls::~FaultyCalls() {
    platform::SystemCalls& sys = platform::Sys();
    int64_t (*now)() = sys.now; // a FixedNow may live on
    sys = Real();
    sys.now = now;
}

FixedNow::FixedNow(int64_t unixMs) {
    s_now = unixMs;
    platform::Sys().now = [] { return s_now; };
}

FixedNow::~FixedNow() {
    platform::Sys().now = Real().now;
}

} // namespace nsvc::test
