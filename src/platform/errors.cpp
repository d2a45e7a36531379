// The error table of the platform layer and the record of the last failing call.
// OS-independent code only: both targets map and describe errors through this one table.
#include <cstdio>
#include "platform/errors.h"

#include <cerrno>

namespace nsvc::platform {
namespace {

// The first row of a code gives its text, so each code's own meaning comes first.
const ErrorRow kTable[] = {
    {ENOENT, "ENOENT", ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ENOTDIR, "ENOTDIR", ERROR_PATH_NOT_FOUND, "Path not found"},
    {EMFILE, "EMFILE", ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
    {ENFILE, "ENFILE", ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
    {EACCES, "EACCES", ERROR_ACCESS_DENIED, "Permission denied"},
    {EPERM, "EPERM", ERROR_ACCESS_DENIED, "Permission denied"},
    {EISDIR, "EISDIR", ERROR_ACCESS_DENIED, "Permission denied"},
    {EBADF, "EBADF", ERROR_INVALID_HANDLE, "Bad file descriptor"},
    {ENOMEM, "ENOMEM", ERROR_NOT_ENOUGH_MEMORY, "Not enough memory"},
    {EROFS, "EROFS", ERROR_WRITE_PROTECT, "Read-only file system"},
    {EIO, "EIO", ERROR_WRITE_FAULT, "Input/output error"},
    {EBUSY, "EBUSY", ERROR_SHARING_VIOLATION, "The file is in use"},
    {EEXIST, "EEXIST", ERROR_ALREADY_EXISTS, "File exists"},
    {EINVAL, "EINVAL", ERROR_INVALID_PARAMETER, "Invalid argument"},
    {EPIPE, "EPIPE", ERROR_BROKEN_PIPE, "Broken pipe"},
    {ENOSPC, "ENOSPC", ERROR_DISK_FULL, "No space left on device"},
#ifdef EDQUOT
    {EDQUOT, "EDQUOT", ERROR_DISK_FULL, "No space left on device"},
#endif
    {ENOTEMPTY, "ENOTEMPTY", ERROR_DIR_NOT_EMPTY, "Directory not empty"},
    {ENOEXEC, "ENOEXEC", ERROR_BAD_EXE_FORMAT, "Exec format error"},
    {ENAMETOOLONG, "ENAMETOOLONG", ERROR_FILENAME_EXCED_RANGE, "File name too long"},
};

// Codes that only Windows gives, with no errno of their own.
const struct {
    // ErrorText reaches these rows only after kTable, so a code that kTable also holds would keep
    // its text from there.
    int code;
    const char* text;
} kWindowsOnly[] = {
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_READ_FAULT, "Input/output error"},
    {ERROR_NOT_SUPPORTED, "Not supported"},
    {ERROR_INVALID_NAME, "Invalid file name"},
    {ERROR_BAD_PATHNAME, "Invalid file name"},
    {ERROR_DIRECTORY, "Not a directory"},
    {ERROR_CANTWRITE, "Input/output error"},
    {ERROR_LOCK_VIOLATION, "The file is locked by another writer"},
};

// Each thread has its own record, so failures on different threads do not overwrite each other.
// Thread-local storage starts zeroed: before the first failure, call and path read as empty
// strings.
thread_local CallFailure t_lastFailure;

} // namespace

const ErrorRow* ErrorTable(int& count) {
    // Taken from the array itself, so the count is right whether or not the EDQUOT row is compiled
    // in.
    count = static_cast<int>(sizeof kTable / sizeof kTable[0]);
    return kTable;
}

int ErrnoToWindowsError(int err) {
    if (err == 0) return 0;
    // Several errno values share one Windows code (EACCES, EPERM and EISDIR all give
    // ERROR_ACCESS_DENIED), so the mapping cannot be reversed.
    for (const ErrorRow& row : kTable)
        if (row.errnoValue == err) return row.windowsCode;
    return ERROR_INVALID_FUNCTION;
}

std::string ErrorText(int code) {
    for (const ErrorRow& row : kTable)
        if (row.windowsCode == code) return row.text;
    for (const auto& row : kWindowsOnly)
        if (row.code == code) return row.text;
    // Zero is in neither table, so it is answered here; other unknown codes show their number,
    // 9999 as "Error 9999".
    if (code == 0) return "Success";
    return "Error " + std::to_string(code);
}

int RecordFailure(const char* call, const char* path, int code) {
    // snprintf cuts and still terminates: a path of 1500 characters is kept as its first 1023.
    // Neither argument may point into the record itself, because source and destination must not
    // overlap.
    std::snprintf(t_lastFailure.call, sizeof t_lastFailure.call, "%s", call ? call : "");
    std::snprintf(t_lastFailure.path, sizeof t_lastFailure.path, "%s", path ? path : "");
    t_lastFailure.code = code;
    return code;
}

// The reference is to the live record, which this thread's next RecordFailure overwrites; copy it
// to keep it.
const CallFailure& LastFailure() {
    return t_lastFailure;
}

std::string FailureText(const CallFailure& failure) {
    std::string text = failure.call;
    // Without a path the quoted part is left out: "write" with ERROR_WRITE_FAULT gives "write:
    // Input/output error (29)".
    if (failure.path[0] != '\0') text += std::string(" '") + failure.path + "'";
    return text + ": " + ErrorText(failure.code) + " (" + std::to_string(failure.code) + ")";
}

} // namespace nsvc::platform
