// The message box's portable part: the process-wide hook and the standard-error form of a box.
#include <cstdio>
#include <string>

#include "platform/msgbox.h"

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

} // namespace nsvc::platform
