// LOGTRACE: formats a message into the 10,000-byte buffer, announces a message that did not
// fit with the overrun box, and hands the message to the log writer.
#include <cstdarg>
#include <cstdio>

#include "log/log.h"
#include "log/quickformat.h"
#include "platform/msgbox.h"

namespace {
constexpr int kMessageBuffer = 10000; // at most 9,999 characters of message
} // namespace

int LOGTRACE(const char* tag, int level, const char* format, ...) {
    if (format == nullptr) return -1;
    char message[kMessageBuffer];
    va_list args;
    va_start(args, format);
    int n = 0;
    if (!nsvc::logline::QuickFormat(message, sizeof message, format, args, n))
        n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0) return n;
    if (n == 0) return 0;
    if (n >= kMessageBuffer) {
        message[kMessageBuffer - 1] = '\0';
        nsvc::platform::ShowMessageBox(message, "LOGTRACE Buffer overrun!", MB_OK | MB_ICONERROR);
    }
    return LogWrite(tag, message, level);
}
