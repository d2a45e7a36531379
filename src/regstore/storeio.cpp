// The real file calls of a save, over the C runtime and the platform layer, and the table
// that saves use.
#include "regstore/storeio.h"

#include <cerrno>

#include "platform/files.h"

namespace {

/// The error number of a call that failed, never 0.
int Reason() {
    return errno != 0 ? errno : EIO;
}

int CreateTemp(const char* target, CTxt& tempPath, std::FILE*& file) {
    char temp[4096];
    errno = 0;
    file = nsvc::platform::CreateTempFileBeside(target, temp, sizeof temp);
    if (file == nullptr) return Reason();
    tempPath = temp;
    return 0;
}

int Write(std::FILE* file, const void* data, size_t size) {
    errno = 0;
    return std::fwrite(data, 1, size, file) == size ? 0 : Reason();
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
