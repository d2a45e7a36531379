// The process's surroundings: its environment variables, the running executable's path, where
// the library's files lie by default on this platform, and how its file system treats the
// letter case of names.
#pragma once
#include <nativesvc/api.h>

namespace nsvc::platform {

/// \returns the value of the variable, or null when it is not set.
const char* GetEnvVar(const char* name);
/// Sets (or with a null value removes) an environment variable. \returns 0 or -1.
int SetEnvVar(const char* name, const char* value);

/// Copies the full path of the running executable into \p out (terminated, cut to \p size - 1).
/// \returns its length, or 0 when it cannot be obtained.
int ExecutablePath(char* out, int size);

/// Copies the default root of the log folders into \p out (cut to \p size - 1): on Windows
/// "C:/Database/Korbal"; elsewhere "$XDG_STATE_HOME/nativesvc", or "$HOME/.local/state/nativesvc"
/// when that variable is unset or empty. \returns its length.
int DefaultLogRoot(char* out, int size);

/// Copies the default path of the registry store file into \p out (cut to \p size - 1): on
/// Windows "C:\Program Files\Olvari\RDB.dat"; elsewhere "$XDG_DATA_HOME/Olvari/RDB.dat", or
/// under "$HOME/.local/share" when that variable is unset or empty. \returns its length.
int DefaultStoreFile(char* out, int size);

/// Copies the default path of the POSIX registry's file into \p out (cut to \p size - 1):
/// "$XDG_DATA_HOME/nativesvc/registry.ini", or under "$HOME/.local/share"; on Windows the empty
/// text (the system keeps its registry itself). \returns its length.
int DefaultRegistryFile(char* out, int size);

/// true when the file system ignores the letter case of folder names (Windows).
bool FolderNamesIgnoreCase();

} // namespace nsvc::platform
