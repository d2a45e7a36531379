// Run-time loading of the build's shared library (see loadlibrary.h).
#include "support/loadlibrary.h"

#include "support/tempdir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace nsvc::test {

#if defined(_WIN32)
const char* SharedLibraryName() {
    return "nativesvc.dll";
}
void* LoadSharedLibrary(const std::string& path) {
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}
void* SharedLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
bool UnloadSharedLibrary(void* library) {
    return FreeLibrary(static_cast<HMODULE>(library)) != FALSE;
}
bool SharedLibraryLoaded() {
    // This lookup does not raise the module's reference count, so there is nothing to release.
    return GetModuleHandleA(SharedLibraryName()) != nullptr;
}
#else
const char* SharedLibraryName() {
    return "libnativesvc.so";
}
void* LoadSharedLibrary(const std::string& path) {
    // RTLD_NOW makes an unresolved function fail the load here rather than at its first call;
    // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* SharedLibrarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}
bool UnloadSharedLibrary(void* library) {
    return dlclose(library) == 0;
}
bool SharedLibraryLoaded() {
    std::string path = ProgramFolder() + "/" + SharedLibraryName();
    // RTLD_NOLOAD gives a handle only if the library is already loaded, but that handle counts as
    // a reference; without the dlclose below, this check would itself keep the library loaded.
    void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (again != nullptr) dlclose(again);
    return again != nullptr;
}
#endif

} // namespace nsvc::test
