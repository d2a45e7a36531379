// The shared library of the build loaded at run time, as a host loads it (LoadLibrary and
// FreeLibrary on Windows, dlopen and dlclose on POSIX), for the tests of loading and unloading.
#pragma once
#include <string>

namespace nsvc::test {

/// The shared library's file name: "nativesvc.dll" or "libnativesvc.so".
const char* SharedLibraryName();
/// Loads the library at \p path. \returns its handle, or null.
void* LoadSharedLibrary(const std::string& path);
/// The address of \p name in \p library, or null.
void* SharedLibrarySymbol(void* library, const char* name);
/// Unloads (one reference of) \p library. \returns false on failure.
bool UnloadSharedLibrary(void* library);
/// Whether the library of the program's folder is still mapped in the process.
bool SharedLibraryLoaded();

} // namespace nsvc::test
