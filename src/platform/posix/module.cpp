// The running executable's path on POSIX: the /proc/self/exe link.
#include "platform/module.h"

#include <unistd.h>

namespace nsvc::platform {

int ExecutablePath(char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        out[0] = '\0';
        return 0;
    }
    if (n > size - 1) n = size - 1;
    for (ssize_t i = 0; i < n; ++i) out[i] = buffer[i];
    out[n] = '\0';
    return static_cast<int>(n);
}

} // namespace nsvc::platform
