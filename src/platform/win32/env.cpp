// Environment variables on Windows, through the C runtime so that getenv sees every change.
#include "platform/env.h"

#include <cstdlib>

namespace nsvc::platform {

const char* GetEnvVar(const char* name) {
    return std::getenv(name);
}

int SetEnvVar(const char* name, const char* value) {
    return _putenv_s(name, value ? value : "") == 0 ? 0 : -1;
}

} // namespace nsvc::platform
