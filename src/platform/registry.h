// The registry: open, create, query, set, delete and close keys with the shapes and result
// codes of the Windows registry's ANSI functions. Windows: the system registry itself; POSIX:
// a small registry of our own kept in a file (see DefaultRegistryFile).
#pragma once
#include <nativesvc/api.h>
#include <nativesvc/wintypes.h>

// The system headers map these names onto their ANSI functions; ours live in a namespace and
// must not be renamed by those macros.
#undef RegOpenKey
#undef RegCreateKey
#undef RegQueryValue
#undef RegSetValue
#undef RegDeleteKey

namespace nsvc::platform {

/// Opens \p subKey (null or "" for \p root itself) below \p root, a predefined root key or an
/// open key. \p access is a KEY_* mask; KEY_WOW64_32KEY asks for the 32-bit view.
/// \returns 0 with the new handle in \p result, or a Windows error code (2: no such key).
///
///     HKEY key;
///     if (RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\QMT\\RDB", 0, KEY_READ, &key) == 0) ...
LONG RegOpenKey(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);

/// Opens \p subKey below \p root, creating it and every missing key above it. \p disposition
/// (may be null) receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. \p reserved, \p keyClass,
/// \p options and \p security are handed to the system as they are (POSIX: not used).
/// \returns 0 with the handle in \p result, or a Windows error code.
LONG RegCreateKey(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                  REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);

/// Reads value \p name (null or "" for the key's default value) of an open key. \p type (may be
/// null) receives its REG_* type. With \p data null, \p length receives the size the value
/// needs; otherwise \p length is the buffer's capacity on the way in and the bytes stored on
/// the way out. \returns 0; 2 no such value; 234 (ERROR_MORE_DATA) when the buffer is too small,
/// \p length then holding the size needed; 6 for a handle that is not open; another code.
LONG RegQueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD length);

/// Writes value \p name (null or "" for the default value) of an open key: \p length bytes of
/// \p data with the REG_* \p type. A REG_SZ value's length counts its terminating zero.
/// \returns 0, 5 when the key was opened without KEY_SET_VALUE, 6 for a bad handle, or
/// another code.
LONG RegSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD length);

/// Deletes \p subKey below \p root together with its values. \returns 0; 2 no such key; 5 when
/// it still has sub keys (they are never deleted with it).
LONG RegDeleteKey(HKEY root, LPCSTR subKey);

/// Closes a handle from RegOpenKey or RegCreateKey. \returns 0, or 6 for a handle that is not
/// open. Predefined root keys need no closing.
LONG RegCloseKey(HKEY key);

} // namespace nsvc::platform
