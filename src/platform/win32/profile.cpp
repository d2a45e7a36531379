// The profile service's parts on Windows: the conversion of a UTF-8 file's text to and from the
// system code page, and the system's own initialisation-file service, given the path with
// backslashes so that it is never taken for a name in the Windows folder. The library writes and
// reads through its own service (platform/profile.cpp); the system's is the reference its tests
// compare against.
#include "platform/profile.h"

#include <nativesvc/wintypes.h>

#include <string>

namespace nsvc::platform::profiletext {
namespace {

/// \p text from the code page \p from to the code page \p to, through UTF-16.
std::string Convert(const std::string& text, UINT from, UINT to) {
    if (text.empty()) return text;
    int n = static_cast<int>(text.size());
    int wide = MultiByteToWideChar(from, 0, text.data(), n, nullptr, 0);
    if (wide <= 0) return text;
    std::wstring middle(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(from, 0, text.data(), n, middle.data(), wide);
    int narrow = WideCharToMultiByte(to, 0, middle.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return text;
    std::string out(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, middle.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}

} // namespace

std::string FromUtf8(const std::string& text) {
    return Convert(text, CP_UTF8, CP_ACP);
}

std::string ToUtf8(const std::string& text) {
    return Convert(text, CP_ACP, CP_UTF8);
}

} // namespace nsvc::platform::profiletext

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
