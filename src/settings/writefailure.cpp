// Why a settings write gave 0: the calling thread's record of the last failed system call, as
// the platform layer keeps it, with the code of a write that failed without one.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include <nativesvc/settings.h>
#include <nativesvc/wintypes.h>

void ForgetSettingsFailure() {
    nsvc::platform::RecordFailure("", nullptr, 0);
}

int SettingsWriteFailure(int* code, char* out, int size) {
    nsvc::platform::CallFailure failure = nsvc::platform::LastFailure();
    if (failure.code == 0) {
        failure.code = ERROR_INVALID_PARAMETER;
        std::snprintf(failure.call, sizeof failure.call, "%s", "write a setting");
    }
    if (code != nullptr) *code = failure.code;
    if (out == nullptr || size <= 0) return 0;
    std::string line = nsvc::platform::FailureText(failure);
    int n = static_cast<int>(line.size() < static_cast<size_t>(size) ? line.size() : size - 1);
    std::memcpy(out, line.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}
