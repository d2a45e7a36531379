// The profile service's parts on POSIX: narrow text is UTF-8 already, and there is no system
// service of its own, so the tests that hold ours to one run only on Windows.
#include "platform/profile.h"

namespace nsvc::platform::profiletext {

std::string FromUtf8(const std::string& text) {
    return text;
}

std::string ToUtf8(const std::string& text) {
    return text;
}

} // namespace nsvc::platform::profiletext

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
