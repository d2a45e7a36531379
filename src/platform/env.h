// Environment variables of the process.
#pragma once
#include <nativesvc/api.h>

namespace nsvc::platform {

/// \returns the value of the variable, or null when it is not set.
const char* GetEnvVar(const char* name);
/// Sets (or with a null value removes) an environment variable. \returns 0 or -1.
int SetEnvVar(const char* name, const char* value);

} // namespace nsvc::platform
