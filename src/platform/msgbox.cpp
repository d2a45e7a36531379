// The message box over the call table: the process-wide hook, the standard-error form of a box
// for headless runs (NATIVESVC_MESSAGE_BOX=stderr), and that line again where no box could be
// shown. OS-independent code only.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/environment.h"
#include "platform/msgbox.h"
#include "platform/syscalls.h"

namespace nsvc::platform {
namespace {
MessageBoxHook g_hook = nullptr;
} // namespace

MessageBoxHook CurrentMessageBoxHook() {
    return g_hook;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = g_hook;
    g_hook = hook;
    return previous;
}

int MessageBoxToStderr(const char* text, const char* caption) {
    std::string line(caption ? caption : "");
    line += ": ";
    line += text ? text : "";
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return IDOK;
}

int ShowMessageBox(const char* text, const char* caption, unsigned type) {
    if (MessageBoxHook hook = CurrentMessageBoxHook()) return hook(text, caption, type);
    const char* mode = GetEnvVar("NATIVESVC_MESSAGE_BOX");
    if (mode != nullptr && std::strcmp(mode, "stderr") == 0)
        return MessageBoxToStderr(text, caption);
    int button = 0;
    if (Sys().messageBox(text, caption, type, button) == 0) return button;
    // Without a display (a headless Wine, a service) no box appears: the message must still
    // reach someone.
    MessageBoxToStderr(text, caption);
    return 0;
}

} // namespace nsvc::platform
