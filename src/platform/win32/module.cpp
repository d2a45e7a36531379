// The running executable's path on Windows: the file name of the process's main module.
#include "platform/module.h"

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

int ExecutablePath(char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    char buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) {
        out[0] = '\0';
        return 0;
    }
    if (static_cast<int>(n) > size - 1) n = size - 1;
    for (DWORD i = 0; i < n; ++i) out[i] = buffer[i];
    out[n] = '\0';
    return static_cast<int>(n);
}

} // namespace nsvc::platform
