// AfxMessageBox: the platform's message box with the exclamation icon by default and the
// running program's path as the title.
#include <nativesvc/messagebox.h>

#include "platform/environment.h"
#include "platform/msgbox.h"

namespace {
constexpr unsigned kIconMask = 0xF0; // the MB_ICON* bits
} // namespace

int AfxMessageBox(const char* text, unsigned type, unsigned) {
    if ((type & kIconMask) == 0) type |= MB_ICONEXCLAMATION;
    char title[1024];
    nsvc::platform::ExecutablePath(title, sizeof title);
    return nsvc::platform::ShowMessageBox(text, title, type);
}
