// The writers' lock between processes: the wait with its bound and the sweep of temporary files
// left by writers that ended, over the call table's lock entries. OS-independent code only.
#include "platform/filelock.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/syscalls.h"

#include <nativesvc/wintypes.h>

namespace nsvc::platform {
namespace {

/// Polls the lock with a growing pause: a holder keeps it for one save, so the first retries
/// come soon, and a long holder costs few wake-ups.
int WaitForLock(FileHandle file, const std::string& path, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::chrono::microseconds pause(50);
    for (;;) {
        int rc = Sys().tryLock(file, path.c_str());
        if (rc != ERROR_LOCK_VIOLATION) return rc;
        if (Clock::now() >= deadline)
            return RecordFailure("lock", path.c_str(), ERROR_LOCK_VIOLATION);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.find_last_of("/\\");
    folder = slash == std::string::npos ? "."
             : slash == 0               ? path.substr(0, 1)
                                        : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string LockFileOf(const std::string& target) {
    return target + ".lock";
}

WriterLock::WriterLock(const std::string& target, int waitMs) {
    std::string path = LockFileOf(target);
    m_code = Sys().openLock(path.c_str(), m_file);
    if (m_code == 0) m_code = WaitForLock(m_file, path, waitMs);
    if (m_code != 0 && m_file != kNoFile) {
        Sys().closeLock(m_file);
        m_file = kNoFile;
    }
}

WriterLock::~WriterLock() {
    if (m_file != kNoFile) Sys().closeLock(m_file);
}

uint64_t WriterLock::Count() {
    if (m_code != 0 || m_file == kNoFile) return 0;
    if (!m_countRead) {
        int rc = Sys().readLockCount(m_file, m_count);
        if (rc != 0) m_count = 0;
        m_foreign = rc == ERROR_FILE_CORRUPT;
    }
    m_countRead = true;
    return m_count;
}

int WriterLock::Advance() {
    if (m_code != 0 || m_file == kNoFile) return m_code != 0 ? m_code : ERROR_INVALID_HANDLE;
    uint64_t next = Count() + 1;
    // The bytes of a file that is not ours (one the lock file links to) are left as they are:
    // its count stays unknown, so every holder reads the target.
    if (m_foreign) return 0;
    if (next == 1) {
        // Unknown: a count made afresh that no holder noted for an earlier file (a lock file
        // made anew, say), so that none takes the target for the one it saw.
        std::random_device source;
        next = static_cast<uint64_t>(source()) << 32 | source();
    }
    if (next == 0) next = 1; // 0 stands for unknown
    m_countRead = true;
    m_count = 0;
    int rc = Sys().writeLockCount(m_file, next);
    if (rc == 0) m_count = next;
    return rc;
}

int RemoveLeftTemps(const std::string& target) {
    std::string folder, name;
    SplitPath(target, folder, name);
    std::vector<std::string> entries;
    if (ListFolder(folder.c_str(), entries) != 0) return 0;
    int removed = 0;
    for (const std::string& entry : entries) {
        unsigned long owner = 0;
        if (!IsTempFileOf(entry, name, owner)) continue;
        std::string path = folder;
        path += '/';
        path += entry;
        if (Sys().remove(path.c_str()) == 0) ++removed;
    }
    return removed;
}

} // namespace nsvc::platform
