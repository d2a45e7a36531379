// The library's own unloading from a running process (FreeLibrary, dlclose): process-wide
// state that holds operating-system resources (the log file) gives them back then.
#pragma once

namespace nsvc::platform {

/// Has \p release run when this library is unloaded while the process goes on. Windows: at the
/// library's detach by FreeLibrary, not at process exit, where the process gives everything
/// back itself and other libraries may be gone. POSIX: from the library's destructor, which
/// also runs at exit, after every C++ static destructor. Registrations beyond a few are
/// ignored. Releases run in the reverse order of registration.
void AtLibraryUnload(void (*release)());

/// Runs the registered releases once (what the unload does). For the platform layer only.
void RunLibraryUnload();

} // namespace nsvc::platform
