// The system's own initialisation-file service on POSIX: there is none, so the tests that hold
// ours to it run only on Windows.
#include "platform/profile.h"

namespace nsvc::platform::systemprofile {

bool Available() {
    return false;
}

int Read(const char*, const char*, const char*, char* out, int size, const char*) {
    if (out != nullptr && size > 0) *out = '\0';
    return 0;
}

int Write(const char*, const char*, const char*, const char*) {
    return 0;
}

} // namespace nsvc::platform::systemprofile
