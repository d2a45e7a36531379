// The library's unloading on POSIX: its destructor runs at dlclose (and at exit, after every
// C++ static destructor of the process, where releasing is harmless).
#include "platform/unload.h"

namespace {

[[gnu::destructor]] void ReleaseAtUnload() {
    nsvc::platform::RunLibraryUnload();
}

} // namespace
