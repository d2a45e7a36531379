// Default locations on POSIX: the log root under the user's XDG state folder; folder names are
// case-sensitive.
#include "platform/locations.h"

#include <string>

#include "platform/env.h"

namespace nsvc::platform {

static int CopyOut(const std::string& text, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : size - 1;
    text.copy(out, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

int DefaultLogRoot(char* out, int size) {
    const char* state = GetEnvVar("XDG_STATE_HOME");
    std::string root;
    if (state != nullptr && *state != '\0') {
        root = state;
    } else {
        const char* home = GetEnvVar("HOME");
        root = std::string(home ? home : "") + "/.local/state";
    }
    return CopyOut(root + "/nativesvc", out, size);
}

bool FolderNamesIgnoreCase() {
    return false;
}

} // namespace nsvc::platform
