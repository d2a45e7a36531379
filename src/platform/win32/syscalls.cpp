// The real system calls of the call table on Windows: CreateFileA, ReadFile, WriteFile,
// GetFileSizeEx, FlushFileBuffers, CloseHandle, MoveFileExA, DeleteFileA, the system time,
// GetFileAttributesExA, SetFileAttributesA, CreateDirectoryA, FindFirstFileA, CreateProcessA,
// LockFileEx, SetFilePointerEx, the C runtime's environment, GetModuleFileNameA, the C
// runtime's local time, the registry's time-zone key, WaitForSingleObject and MessageBoxA; and
// the failure helper that reads GetLastError.
#include "platform/syscalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

int64_t Join(DWORD high, DWORD low) {
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

int64_t Now() {
    // FILETIME counts 100-ns steps since 1601-01-01; 11,644,473,600 s lie between the epochs.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return Join(ft.dwHighDateTime, ft.dwLowDateTime) / 10000 - INT64_C(11644473600000);
}

int Status(const char* path, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    status = FileStatus{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return static_cast<int>(GetLastError());
    status.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
    status.writeTime =
        Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    status.mode = data.dwFileAttributes;
    return 0;
}

int SetMode(const char* path, uint32_t mode) {
    return SetFileAttributesA(path, mode) ? 0 : FailCall("set attributes", path);
}

int CreateFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) ? 0 : FailCall("create folder", path);
}

int ListFolder(const char* folder, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : FailCall("open folder", folder);
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 0;
}

int Access(const char* path, bool) {
    // The access check of the C runtime reads the attributes; the error code is theirs.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 0;
    return static_cast<int>(GetLastError());
}

int StartProcess(const ProcessStart& start, intptr_t& process, intptr_t& thread) {
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = start.startFlags;
    startup.wShowWindow = start.showWindow;
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    process = thread = 0;
    if (!CreateProcessA(start.program, start.commandLine, nullptr, nullptr, FALSE,
                        start.creationFlags, nullptr, nullptr, &startup, &info))
        return FailCall("start process", start.program ? start.program : start.commandLine);
    process = reinterpret_cast<intptr_t>(info.hProcess);
    thread = reinterpret_cast<intptr_t>(info.hThread);
    return 0;
}

int OpenLock(const char* path, FileHandle& file) {
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FailCall("open lock", path);
    file = reinterpret_cast<FileHandle>(handle);
    return 0;
}

int TryLock(FileHandle file, const char* path) {
    // On the file's first byte; it excludes two handles in one process too.
    OVERLAPPED at = {};
    if (LockFileEx(AsHandle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
        return 0;
    DWORD err = GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return ERROR_LOCK_VIOLATION;
    return FailCall("lock", path);
}

void CloseLock(FileHandle file) {
    CloseHandle(AsHandle(file)); // closing gives the lock up
}

int ReadLockCount(FileHandle file, uint64_t& count) {
    // The holder's own handle: the byte it locked is its to read.
    unsigned char bytes[9] = {}; // one past the count: a longer file is not a lock file of ours
    OVERLAPPED at = {};
    DWORD n = 0;
    count = 0;
    if (!ReadFile(AsHandle(file), bytes, sizeof bytes, &n, &at) &&
        GetLastError() != ERROR_HANDLE_EOF)
        return FailCall("read lock", nullptr);
    return LockCountOf(bytes, static_cast<size_t>(n), count);
}

int WriteLockCount(FileHandle file, uint64_t count) {
    unsigned char bytes[8];
    LockCountBytes(count, bytes);
    OVERLAPPED at = {};
    DWORD n = 0;
    if (!WriteFile(AsHandle(file), bytes, sizeof bytes, &n, &at))
        return FailCall("write lock", nullptr);
    return n == sizeof bytes ? 0 : RecordFailure("write lock", nullptr, ERROR_DISK_FULL);
}

int SeekEnd(FileHandle file, int64_t back) {
    LARGE_INTEGER distance{};
    distance.QuadPart = -back;
    return SetFilePointerEx(AsHandle(file), distance, nullptr, FILE_END)
               ? 0
               : FailCall("seek", nullptr);
}

// Through the C runtime, so that its getenv and the child processes see every change.
const char* GetEnv(const char* name) {
    return std::getenv(name);
}

int SetEnv(const char* name, const char* value) {
    if (_putenv_s(name, value ? value : "") == 0) return 0;
    return RecordFailure("set environment", name,
                         errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
}

int ExecutablePath(std::string& path) {
    char buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, sizeof buffer);
    if (n == 0) return FailCall("executable path", nullptr);
    if (n >= sizeof buffer) // cut: refused, not used cut
        return RecordFailure("executable path", nullptr, ERROR_INSUFFICIENT_BUFFER);
    path.assign(buffer, n);
    return 0;
}

int LocalTime(int64_t unixSeconds, std::tm& local) {
    __time64_t t = static_cast<__time64_t>(unixSeconds);
    if (_localtime64_s(&local, &t) == 0) return 0;
    return RecordFailure("local time", nullptr, ERROR_INVALID_PARAMETER);
}

bool ReadMinutes(HKEY key, const char* name, LONG& value) {
    DWORD type = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value;
}

// The zone's state as the system's time-zone call gives it, for a registry without the values.
int SystemDaylightShift(int& minutes) {
    TIME_ZONE_INFORMATION zone{};
    DWORD state = GetTimeZoneInformation(&zone);
    if (state == TIME_ZONE_ID_INVALID) return FailCall("local zone", nullptr);
    minutes = state == TIME_ZONE_ID_DAYLIGHT ? static_cast<int>(-zone.DaylightBias) : 0;
    return 0;
}

int DaylightShift(int& minutes) {
    static const char kZoneKey[] = "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";
    HKEY key = nullptr;
    LONG rc =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kZoneKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key);
    if (rc != ERROR_SUCCESS) return RecordFailure("local zone", kZoneKey, static_cast<int>(rc));
    LONG active = 0, bias = 0;
    bool ok = ReadMinutes(key, "ActiveTimeBias", active) && ReadMinutes(key, "Bias", bias);
    RegCloseKey(key);
    if (!ok) return SystemDaylightShift(minutes);
    minutes = static_cast<int>(bias - active);
    return 0;
}

int WaitProcess(intptr_t process, int& exitCode) {
    // Waiting on the process itself first, rather than polling the exit code for
    // STILL_ACTIVE, is what lets a real exit code of 259 come back as it is.
    if (WaitForSingleObject(AsHandle(process), INFINITE) == WAIT_FAILED)
        return FailCall("wait", nullptr);
    DWORD code = 0;
    if (!GetExitCodeProcess(AsHandle(process), &code)) return FailCall("wait", nullptr);
    exitCode = static_cast<int>(code);
    return 0;
}

int ShowBox(const char* text, const char* caption, unsigned type, int& button) {
    button = MessageBoxA(nullptr, text ? text : "", caption, type);
    return button > 0 ? 0 : FailCall("message box", nullptr);
}

} // namespace

int FailCall(const char* call, const char* path) {
    int code = static_cast<int>(GetLastError());
    return RecordFailure(call, path, code != 0 ? code : ERROR_INVALID_FUNCTION);
}

int CallErrno(int code) {
    // The C runtime's own mapping of the system's codes, as its file calls set errno.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_NO_MORE_FILES:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return ENOENT;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
            return ENOSPC;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
        case ERROR_DRIVE_LOCKED:
        case ERROR_LOCK_FAILED:
            return EACCES;
    }
    // The write-protect to sharing-buffer range (19 to 36) is "access denied" too.
    return code >= ERROR_WRITE_PROTECT && code <= ERROR_SHARING_BUFFER_EXCEEDED ? EACCES : EINVAL;
}

const SystemCalls& RealSystemCalls() {
    static const SystemCalls calls = {
        Open,     Read,         Write,          Size,          Sync,           Close,
        Rename,   Remove,       nullptr,        Now,           Status,         SetMode,
        nullptr,  CreateFolder, ListFolder,     Access,        nullptr,        StartProcess,
        OpenLock, TryLock,      CloseLock,      ReadLockCount, WriteLockCount, SeekEnd,
        GetEnv,   SetEnv,       ExecutablePath, LocalTime,     DaylightShift,  WaitProcess,
        ShowBox};
    return calls;
}

} // namespace nsvc::platform
