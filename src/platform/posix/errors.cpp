// The failure helper on POSIX: the errno of the call that just failed, as a Windows code.
#include "platform/errors.h"

#include <cerrno>

namespace nsvc::platform {

int FailCall(const char* call, const char* path) {
    int code = ErrnoToWindowsError(errno);
    return RecordFailure(call, path, code != 0 ? code : ERROR_INVALID_FUNCTION);
}

} // namespace nsvc::platform
