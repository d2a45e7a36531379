// The system's own initialisation-file service on Windows, given the path with backslashes so
// that it is never taken for a name in the Windows folder. The library writes and reads through
// its own service (platform/profile.cpp); this one is the reference its tests compare against.
#include "platform/profile.h"

#include <nativesvc/wintypes.h>

#include <string>

namespace nsvc::platform::systemprofile {
namespace {

std::string Backslashed(const char* path) {
    std::string text(path ? path : "");
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

} // namespace

bool Available() {
    return true;
}

int Read(const char* section, const char* key, const char* defaultText, char* out, int size,
         const char* file) {
    if (out == nullptr || size <= 0 || file == nullptr || *file == '\0') return 0;
    std::string path = Backslashed(file);
    return static_cast<int>(GetPrivateProfileStringA(section, key, defaultText, out,
                                                     static_cast<DWORD>(size), path.c_str()));
}

int Write(const char* section, const char* key, const char* value, const char* file) {
    if (file == nullptr || *file == '\0') return 0;
    std::string path = Backslashed(file);
    return WritePrivateProfileStringA(section, key, value, path.c_str()) ? 1 : 0;
}

} // namespace nsvc::platform::systemprofile
