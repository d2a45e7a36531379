// Environment variables on POSIX.
#include "platform/env.h"

#include <cstdlib>

namespace nsvc::platform {

const char* GetEnvVar(const char* name) {
    return std::getenv(name);
}

int SetEnvVar(const char* name, const char* value) {
    return value ? setenv(name, value, 1) : unsetenv(name);
}

} // namespace nsvc::platform
