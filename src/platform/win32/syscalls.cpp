// The real system calls of the call table on Windows: CreateFileA, ReadFile, WriteFile,
// GetFileSizeEx, FlushFileBuffers, CloseHandle, MoveFileExA, DeleteFileA and the system time.
#include "platform/syscalls.h"

#include "platform/errors.h"

namespace nsvc::platform {
namespace {

HANDLE AsHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

int Open(const char* path, OpenFor how, FileHandle& file) {
    DWORD access = GENERIC_WRITE, disposition = OPEN_ALWAYS;
    switch (how) {
        case OpenFor::Read:
            access = GENERIC_READ, disposition = OPEN_EXISTING;
            break;
        case OpenFor::CreateNew:
            disposition = CREATE_NEW;
            break;
        // Append access only: every write lands at the end, also beside another process's.
        case OpenFor::Append:
            access = FILE_APPEND_DATA;
            break;
        case OpenFor::AppendFresh:
            access = FILE_APPEND_DATA, disposition = CREATE_ALWAYS;
            break;
    }
    // A reader lets another process rename a new file over the one it reads (it keeps the old).
    DWORD share =
        FILE_SHARE_READ | FILE_SHARE_WRITE | (how == OpenFor::Read ? FILE_SHARE_DELETE : 0);
    HANDLE h =
        CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    file = reinterpret_cast<FileHandle>(h);
    return h == INVALID_HANDLE_VALUE ? FailCall("open", path) : 0;
}

int Read(FileHandle file, void* buffer, size_t size, size_t& got) {
    DWORD n = 0;
    DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    BOOL ok = ReadFile(AsHandle(file), buffer, ask, &n, nullptr);
    got = ok ? n : 0;
    return ok ? 0 : FailCall("read", nullptr);
}

int Write(FileHandle file, const void* data, size_t size, size_t& written) {
    DWORD n = 0;
    DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    BOOL ok = WriteFile(AsHandle(file), data, ask, &n, nullptr);
    written = ok ? n : 0;
    return ok ? 0 : FailCall("write", nullptr);
}

int Size(FileHandle file, int64_t& bytes) {
    LARGE_INTEGER size{};
    bytes = -1;
    if (!GetFileSizeEx(AsHandle(file), &size)) return FailCall("size", nullptr);
    bytes = static_cast<int64_t>(size.QuadPart);
    return 0;
}

int Sync(FileHandle file) {
    return FlushFileBuffers(AsHandle(file)) ? 0 : FailCall("sync", nullptr);
}

int Close(FileHandle file) {
    return CloseHandle(AsHandle(file)) ? 0 : FailCall("close", nullptr);
}

int Rename(const char* source, const char* target) {
    // Write-through: the call returns once the rename is on the disk, so no folder sync follows.
    if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    return FailCall("rename", target);
}

int Remove(const char* path) {
    return DeleteFileA(path) ? 0 : FailCall("remove", path);
}

int64_t Now() {
    // FILETIME counts 100-ns steps since 1601-01-01; 11,644,473,600 s lie between the epochs.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000) - INT64_C(11644473600000);
}

} // namespace

const SystemCalls& RealSystemCalls() {
    static const SystemCalls calls = {Open,  Read,   Write,  Size,    Sync,
                                      Close, Rename, Remove, nullptr, Now};
    return calls;
}

} // namespace nsvc::platform
