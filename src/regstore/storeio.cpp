// The real file calls of a save, over the C runtime and the platform layer, and the table
// that saves use; the temporary files' names, which say which process owns them, and the
// removal of those whose process has ended.
#include "regstore/storeio.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace {

/// The error number of a call that failed, never 0.
int Reason() {
    return errno != 0 ? errno : EIO;
}

/// "TARGET.PID-SERIAL.tmp": the owner's process id, and a number no other save of this process
/// took.
std::string TempName(const char* target, uint32_t pid, uint64_t serial) {
    return std::string(target) + "." + std::to_string(pid) + "-" + std::to_string(serial) +
           ".tmp";
}

int CreateTemp(const char* target, CTxt& tempPath, std::FILE*& file) {
    static std::atomic<uint64_t> serial{0};
    uint32_t pid = nsvc::platform::CurrentProcessId();
    for (int attempt = 0; attempt < 100; ++attempt) { // a name taken: a leftover of a dead pid
        std::string temp = TempName(target, pid, ++serial);
        errno = 0;
        file = nsvc::platform::CreateNewFile(temp.c_str());
        if (file != nullptr) {
            tempPath = temp.c_str();
            return 0;
        }
        if (errno != EEXIST) break;
    }
    return Reason();
}

int Write(std::FILE* file, const StorePiece* pieces, int count) {
    errno = 0;
    for (int i = 0; i < count; ++i)
        if (pieces[i].size > 0 && std::fwrite(pieces[i].data, 1, pieces[i].size, file) != pieces[i].size)
            return Reason();
    return 0;
}

int Flush(std::FILE* file) {
    errno = 0;
    return nsvc::platform::SyncFile(file) == 0 ? 0 : Reason();
}

int Close(std::FILE* file) {
    errno = 0;
    return std::fclose(file) == 0 ? 0 : Reason();
}

int Replace(const char* source, const char* target) {
    errno = 0;
    return nsvc::platform::ReplaceFileAtomically(source, target) == 0 ? 0 : Reason();
}

int Remove(const char* path) {
    errno = 0;
    return std::remove(path) == 0 ? 0 : Reason();
}

} // namespace

const StoreFileCalls& DefaultStoreFileCalls() {
    static const StoreFileCalls calls = {CreateTemp, Write, Flush, Close, Replace, Remove};
    return calls;
}

StoreFileCalls& StoreFileCallsInUse() {
    static StoreFileCalls calls = DefaultStoreFileCalls();
    return calls;
}

bool TempOwner(const char* fileName, const char* storeName, uint32_t& pid) {
    size_t length = std::strlen(storeName);
    if (std::strncmp(fileName, storeName, length) != 0 || fileName[length] != '.') return false;
    const char* p = fileName + length + 1;
    char* end = nullptr;
    unsigned long owner = std::strtoul(p, &end, 10);
    if (end == p || *end != '-' || owner == 0 || owner > 0xFFFFFFFFul) return false;
    p = end + 1;
    std::strtoull(p, &end, 10);
    if (end == p || std::strcmp(end, ".tmp") != 0) return false;
    pid = static_cast<uint32_t>(owner);
    return true;
}

int RemoveAbandonedTemps(const char* target) {
    std::string path = target;
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string storeName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> names;
    if (nsvc::platform::ListFolder(folder.c_str(), names) != 0) return 0;
    uint32_t self = nsvc::platform::CurrentProcessId();
    int removed = 0;
    for (const std::string& name : names) {
        uint32_t owner = 0;
        // Our own process's are left too: another store object of ours may be saving.
        if (!TempOwner(name.c_str(), storeName.c_str(), owner) || owner == self ||
            nsvc::platform::ProcessIsRunning(owner))
            continue;
        if (std::remove((folder + "/" + name).c_str()) == 0) ++removed;
    }
    return removed;
}
