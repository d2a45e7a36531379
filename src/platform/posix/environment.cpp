// Where the library's files lie by default on POSIX: the log root under the user's XDG state
// folder, the store file and the registry's file under the XDG data folder; folder names are
// case-sensitive.
#include "platform/environment.h"

#include <string>

namespace nsvc::platform {

static int CopyOut(const std::string& text, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : size - 1;
    text.copy(out, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

/// The XDG base folder named by \p variable, or $HOME/\p fallback when it is unset or empty.
static std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = GetEnvVar(variable);
    if (value != nullptr && *value != '\0') return value;
    const char* home = GetEnvVar("HOME");
    return std::string(home ? home : "") + "/" + fallback;
}

int DefaultLogRoot(char* out, int size) {
    return CopyOut(XdgFolder("XDG_STATE_HOME", ".local/state") + "/nativesvc", out, size);
}

int DefaultStoreFile(char* out, int size) {
    return CopyOut(XdgFolder("XDG_DATA_HOME", ".local/share") + "/Olvari/RDB.dat", out, size);
}

int DefaultRegistryFile(char* out, int size) {
    return CopyOut(XdgFolder("XDG_DATA_HOME", ".local/share") + "/nativesvc/registry.ini", out,
                   size);
}

bool FolderNamesIgnoreCase() {
    return false;
}

} // namespace nsvc::platform
