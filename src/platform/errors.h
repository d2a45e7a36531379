// Errors of the platform layer: one table from C runtime error numbers to Windows error codes
// (the codes the library reports on both targets), the text for a code, and the record of the
// last failing call (its name, its path and its code) that every platform call leaves behind.
#pragma once
#include <string>

#include <nativesvc/api.h>
#include <nativesvc/wintypes.h>

// Codes the POSIX header does not need elsewhere; Windows defines them itself.
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29L
#endif
#ifndef ERROR_READ_FAULT
#define ERROR_READ_FAULT 30L
#endif

namespace nsvc::platform {

/// One row of the error table: a C runtime error number, its name, the Windows code it is
/// reported as, and the text that describes that code.
struct ErrorRow {
    int errnoValue;
    const char* errnoName;
    int windowsCode;
    const char* text;
};

/// The rows of the table (\p count receives their number), for tests and tools.
const ErrorRow* ErrorTable(int& count);

/// Converts a C runtime errno value into its Windows error code: 0 for 0,
/// ERROR_INVALID_FUNCTION for a number the table does not hold.
int ErrnoToWindowsError(int err);

/// The text of a Windows error code, the same on both targets:
///
///     ErrorText(ERROR_DISK_FULL)  // "No space left on device"
///
/// A code outside the table gives "Error <code>".
std::string ErrorText(int code);

/// What the last failing platform call of this thread was.
/// Plain arrays, not strings: a thread-local with a destructor would keep the shared library
/// from being unloaded while the thread lives. A longer path is kept cut to the array's size.
struct CallFailure {
    char call[32];   ///< the call's name: "open", "write", "sync", "rename", ...
    char path[1024]; ///< the file or folder it worked on ("" when it had only a handle)
    int code = 0;    ///< the Windows error code
};

/// Records a failure of \p call on \p path (may be null) with the Windows code \p code as this
/// thread's last failure. \returns \p code.
int RecordFailure(const char* call, const char* path, int code);

/// The failure helper of the target OS: reads the system's own error of the call that just
/// failed (errno on POSIX, GetLastError on Windows), records it with RecordFailure and returns
/// its Windows code (never 0: a call that failed without saying why gives
/// ERROR_INVALID_FUNCTION).
int FailCall(const char* call, const char* path);

/// The C runtime's error number for an entry of the call table that just failed with the
/// Windows code \p code, for texts in the C runtime's words (strerror): on POSIX the errno the
/// entry left (the caller clears errno before the call), or the number that stands for \p code
/// when it left none; on Windows the number the C runtime itself gives \p code.
int CallErrno(int code);

/// This thread's last failure (code 0 before the first).
const CallFailure& LastFailure();

/// LastFailure() as one line: "write 'C:/x/RDB.dat': No space left on device (112)".
std::string FailureText(const CallFailure& failure);

} // namespace nsvc::platform
