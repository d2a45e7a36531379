// The registry of releases run when the library is unloaded; the unloading itself is seen by
// the operating system's part (win32/unload.cpp, posix/unload.cpp).
#include "platform/unload.h"

#include <atomic>

namespace nsvc::platform {
namespace {

constexpr int kMaxReleases = 8;
// Constant-initialised: registrations may come from other static initialisers.
void (*g_releases[kMaxReleases])() = {};
std::atomic<int> g_count{0};

} // namespace

void AtLibraryUnload(void (*release)()) {
    int slot = g_count.fetch_add(1);
    if (slot < kMaxReleases) g_releases[slot] = release;
}

void RunLibraryUnload() {
    int n = g_count.exchange(0);
    for (int i = (n < kMaxReleases ? n : kMaxReleases) - 1; i >= 0; --i)
        if (g_releases[i] != nullptr) g_releases[i]();
}

} // namespace nsvc::platform
