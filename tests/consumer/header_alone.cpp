// Compiled by scripts/consumer-test.sh once per public header (NSVC_HEADER), with only the folder
// holding nativesvc/ to include from: the header stands alone, and on Windows it leaves <windows.h>
// and the min/max names to the including program as if it had read <windows.h> itself.
#if NSVC_WINDOWS_FIRST && defined(_WIN32)
#include <windows.h> // a program that read <windows.h> first, our headers after it
#endif
#include NSVC_HEADER

#if defined(WIN32_LEAN_AND_MEAN)
#error "a public header left WIN32_LEAN_AND_MEAN defined"
#endif
// MinGW's C++ runtime defines NOMINMAX itself in every standard header; before one, it is ours.
#if defined(NOMINMAX) && !defined(__GLIBCXX__)
#error "a public header left NOMINMAX defined"
#endif

#if defined(_WIN32)
#include <windows.h>
#endif
#include <algorithm>

int main() {
#if defined(_WIN32)
    // ShellExecuteA is declared by the whole <windows.h> only (shellapi.h).
    auto shellExecute = &ShellExecuteA;
    if (shellExecute == nullptr) return 1;
#endif
    return std::min(0, 1) + std::max(-1, 0);
}
