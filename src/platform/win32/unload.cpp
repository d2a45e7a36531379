// The library's detach on Windows: a FreeLibrary (reserved argument null) runs the releases;
// a process exit (reserved argument set) leaves everything to the process.
#include "platform/unload.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) nsvc::platform::RunLibraryUnload();
    return TRUE;
}
