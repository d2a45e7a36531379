// The settings file a host chooses in place of the one beside the executable: the library's
// own entry behind nsvc_settings_use_file.
#pragma once

/// Makes \p path the settings file from now on (GetSettingsPath gives it, and every call with a
/// null file reads and writes it); null or empty returns to the default rule:
/// NATIVESVC_SETTINGS_FILE when set, else the file beside the running executable.
/// \returns 0, or -1 for a path of 520 bytes or more (nothing changed).
int SettingsUseFile(const char* path);
