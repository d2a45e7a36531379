// The running program's executable (the process's main module, not this library).
#pragma once
#include <nativesvc/api.h>

namespace nsvc::platform {

/// Copies the full path of the running executable into \p out (terminated, cut to \p size - 1).
/// \returns its length, or 0 when it cannot be obtained.
int ExecutablePath(char* out, int size);

} // namespace nsvc::platform
