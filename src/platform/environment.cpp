// The process's environment variables and the running executable's path over the call table.
// OS-independent code only.
#include "platform/environment.h"

#include <string>

#include "platform/syscalls.h"

namespace nsvc::platform {

const char* GetEnvVar(const char* name) {
    return name != nullptr ? Sys().getEnv(name) : nullptr;
}

int SetEnvVar(const char* name, const char* value) {
    if (name == nullptr || *name == '\0') return -1;
    return Sys().setEnv(name, value) == 0 ? 0 : -1;
}

int ExecutablePath(char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    std::string path;
    if (Sys().executablePath(path) != 0) path.clear();
    size_t n = path.size() < static_cast<size_t>(size - 1) ? path.size() : size - 1;
    path.copy(out, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

} // namespace nsvc::platform
