// The settings file beside the running executable ("%s/%s.ini"): its location, and typed reads
// and writes of single values by section and key, on that file or on a named one.
#pragma once
#include <nativesvc/api.h>

/// Copies the running executable's folder (the rules of ProgramFolderOf, with the folder
/// lower-cased only where folder names ignore case) into \p out, which holds at least 260
/// bytes. \returns its length. Worked out once per process.
NSVC_API int GetProgramFolder(char* out);
/// Copies the settings file's path into \p out (at least 520 bytes): the file a host chose
/// through nsvc_settings_use_file, else NATIVESVC_SETTINGS_FILE when set (read once), else
/// SettingsPathOf the running executable (worked out once per process). \returns its length.
NSVC_API int GetSettingsPath(char* out);
/// The program folder of the executable at \p exePath (drive, folder and name, '\' or '/'),
/// as GetProgramFolder works it out: the folder part lower-cased when \p lowerCaseFolder is
/// non-zero (the rule where folder names ignore case), a last folder named debug or release
/// (any case) removed, no trailing separator, '/' throughout. Copied into \p out, cut to
/// \p size - 1. \returns its length.
///
///     ProgramFolderOf("C:\\Tools\\Ledger\\Release\\L.exe", 1, out, 260); // "C:/tools/ledger"
NSVC_API int ProgramFolderOf(const char* exePath, int lowerCaseFolder, char* out, int size);
/// The settings file's path for the executable at \p exePath: "%s/%s.ini" from the program
/// folder and the file name without extension, less a trailing "Debug" or "Release" (any
/// case). Copied into \p out, cut to \p size - 1. \returns its length.
///
///     SettingsPathOf("C:\\Tools\\LedgerDebug.exe", 1, out, 520); // "C:/tools/Ledger.ini"
NSVC_API int SettingsPathOf(const char* exePath, int lowerCaseFolder, char* out, int size);

/// Reads a key into \p out (cut to \p size - 1). \returns the characters stored; the default
/// when the key is absent. \p file null means the settings file.
NSVC_API int ReadSetting(const char* section, const char* key, const char* defaultText, char* out,
                         int size, const char* file = nullptr);
/// Writes a key, creating file, section and key as needed. \returns non-zero on success.
NSVC_API int WriteSetting(const char* section, const char* key, const char* value,
                          const char* file = nullptr);
/// Writes an integer as "%d" prints it. \returns non-zero on success.
NSVC_API int WriteSettingInt(const char* section, const char* key, int value,
                             const char* file = nullptr);
/// Reads an integer; a missing key stores the default, a non-canonical value is rewritten.
NSVC_API int ReadSettingInt(const char* section, const char* key, int defaultValue,
                            const char* file = nullptr);
/// Reads a YES/NO switch: 1 when the value is "YES" in any case. A missing key stores the
/// default as "YES" or "NO".
NSVC_API int ReadSettingBool(const char* section, const char* key, int defaultFlag,
                             const char* file = nullptr);

/// Makes \p path the settings file from now on (GetSettingsPath gives it, and every call with a
/// null file reads and writes it); null or empty returns to the default rule:
/// NATIVESVC_SETTINGS_FILE when set, else the file beside the running executable.
/// \returns 0, or -1 for a path of 520 bytes or more (nothing changed).
NSVC_API int SettingsUseFile(const char* path);
/// Forgets why this thread's last write failed, so that the next write's 0 is explained by
/// that write alone (SettingsWriteFailure).
NSVC_API void ForgetSettingsFailure();
/// Why this thread's last settings write gave 0: \p code gets the failed call's Windows code
/// (ERROR_INVALID_PARAMETER when no call failed, as for a name the file cannot hold), \p out
/// the failure's line ("rename 'C:/x/a.ini': Permission denied (5)"), cut to \p size - 1.
/// \returns the characters stored.
NSVC_API int SettingsWriteFailure(int* code, char* out, int size);
