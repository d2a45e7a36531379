// The message box on POSIX: there is no box to show, so it is one line on standard error,
// which never waits for anyone.
#include "platform/msgbox.h"

namespace nsvc::platform {

int ShowMessageBox(const char* text, const char* caption, unsigned type) {
    if (MessageBoxHook hook = CurrentMessageBoxHook()) return hook(text, caption, type);
    return MessageBoxToStderr(text, caption);
}

} // namespace nsvc::platform
