// The message box on Windows: MessageBoxA without owner window, unless a hook takes the box or
// NATIVESVC_MESSAGE_BOX=stderr asks for the standard-error line (for headless runs). A box that
// cannot be shown falls back to that line.
#include <cstring>

#include "platform/environment.h"
#include "platform/msgbox.h"

namespace nsvc::platform {

int ShowMessageBox(const char* text, const char* caption, unsigned type) {
    if (MessageBoxHook hook = CurrentMessageBoxHook()) return hook(text, caption, type);
    const char* mode = GetEnvVar("NATIVESVC_MESSAGE_BOX");
    if (mode != nullptr && std::strcmp(mode, "stderr") == 0)
        return MessageBoxToStderr(text, caption);
    int button = MessageBoxA(nullptr, text ? text : "", caption, type);
    // Without a display (a headless Wine, a service) no box appears: the message must still
    // reach someone.
    if (button <= 0) MessageBoxToStderr(text, caption);
    return button > 0 ? button : 0;
}

} // namespace nsvc::platform
