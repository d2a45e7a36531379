// ReadOption: one option of a program's registry key HKEY_LOCAL_MACHINE "Software\QMT\<name>",
// read in the 32-bit view, its default written back when the value is missing.
#include <cstring>

#include "platform/environment.h"
#include "platform/registry.h"
#include <nativesvc/regdb.h>

namespace platform = nsvc::platform;

namespace {

constexpr DWORD kOptionBuffer = 10000;

/// The running executable's file name without folder and extension; false when unknown.
bool ExecutableName(CTxt& name) {
    char path[4096];
    int length = platform::ExecutablePath(path, sizeof path);
    if (length <= 0) return false;
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') start = p + 1;
    const char* dot = std::strrchr(start, '.');
    name.Assign(start, dot ? static_cast<int>(dot - start) : static_cast<int>(std::strlen(start)));
    return true;
}

LONG OpenOptionKey(const CTxt& path, int createFlag, HKEY& key) {
    if (createFlag != 1)
        return platform::RegOpenKey(HKEY_LOCAL_MACHINE, path.Text(), 0, KEY_READ | KEY_WOW64_32KEY,
                                    &key);
    char keyClass[] = "Application Global Data";
    DWORD disposition = 0;
    return platform::RegCreateKey(HKEY_LOCAL_MACHINE, path.Text(), 0, keyClass,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                  nullptr, &key, &disposition);
}

} // namespace

int ReadOption(const char* valueName, CTxt& result, const char* defaultText, const char* keyName,
               int createFlag) {
    result.Assign("");
    CTxt name(keyName);
    if (keyName == nullptr && !ExecutableName(name)) return -1;
    CTxt path;
    path.Format("Software\\QMT\\%s", name.Text());
    HKEY key = nullptr;
    if (OpenOptionKey(path, createFlag, key) != ERROR_SUCCESS) return -1;
    char buffer[kOptionBuffer]; // on each caller's own stack: several threads may read options
    DWORD type = 0, length = kOptionBuffer;
    LONG rc = platform::RegQueryValue(key, valueName, nullptr, &type,
                                      reinterpret_cast<BYTE*>(buffer), &length);
    int outcome = 0;
    if (rc == ERROR_SUCCESS) {
        result.Assign(buffer, static_cast<int>(strnlen(buffer, length)));
    } else {
        result.Assign(defaultText ? defaultText : "");
        // A value too long for the buffer is the user's: it is not written over.
        if (rc == ERROR_MORE_DATA ||
            platform::RegSetValue(key, valueName, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(result.Text()),
                                  static_cast<DWORD>(result.Length()) + 1) != ERROR_SUCCESS)
            outcome = -2;
    }
    platform::RegCloseKey(key);
    return outcome;
}
