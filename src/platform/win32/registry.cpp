// The registry on Windows: each call is handed unchanged to the system's ANSI registry
// function, and its result comes back unchanged.
#include "platform/registry.h"

namespace nsvc::platform {

LONG RegOpenKey(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return ::RegOpenKeyExA(root, subKey, options, access, result);
}

LONG RegCreateKey(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                  REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                  LPDWORD disposition) {
    return ::RegCreateKeyExA(root, subKey, reserved, keyClass, options, access, security, result,
                             disposition);
}

LONG RegQueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD length) {
    return ::RegQueryValueExA(key, name, reserved, type, data, length);
}

LONG RegSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                 DWORD length) {
    return ::RegSetValueExA(key, name, reserved, type, data, length);
}

LONG RegDeleteKey(HKEY root, LPCSTR subKey) {
    return ::RegDeleteKeyA(root, subKey);
}

LONG RegCloseKey(HKEY key) {
    return ::RegCloseKey(key);
}

} // namespace nsvc::platform
