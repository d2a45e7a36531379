// The profile service on Windows: the system's own initialisation-file functions, given the
// path with backslashes so that it is never taken for a name in the Windows folder.
#include "platform/profile.h"

#include <string>

#include "platform/initext.h"
#include <nativesvc/wintypes.h>

namespace nsvc::platform {
namespace {

std::string Backslashed(const char* path) {
    std::string text(path ? path : "");
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

} // namespace

int ReadProfileValue(const char* section, const char* key, const char* defaultText, char* out,
                     int size, const char* file) {
    if (out == nullptr || size <= 0) return 0;
    // Without a file the system would read its own initialisation file: read as a missing one.
    if (file == nullptr || *file == '\0')
        return ini::ReadValue("", section, key, defaultText, out, size);
    std::string path = Backslashed(file);
    return static_cast<int>(GetPrivateProfileStringA(section, key, defaultText, out,
                                                     static_cast<DWORD>(size), path.c_str()));
}

int WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
    if (file == nullptr || *file == '\0') return 0;
    std::string path = Backslashed(file);
    return WritePrivateProfileStringA(section, key, value, path.c_str()) ? 1 : 0;
}

} // namespace nsvc::platform
