// The failure helper on Windows: the system's own error of the call that just failed.
#include "platform/errors.h"

namespace nsvc::platform {

int FailCall(const char* call, const char* path) {
    int code = static_cast<int>(GetLastError());
    return RecordFailure(call, path, code != 0 ? code : ERROR_INVALID_FUNCTION);
}

} // namespace nsvc::platform
