// Clock services: the portable part, shared by the Windows and POSIX implementations. Every
// reading of the current time comes from the call table's "now", and every reading of the
// local zone from its local-time and daylight-shift entries, so a test can fix or fail them.
// OS-independent code only.
#include "platform/clock.h"

#include "platform/syscalls.h"

namespace nsvc::platform {
namespace {

/// Splits a millisecond reading into whole seconds (rounded down) and milliseconds.
int64_t SecondsOf(int64_t ms, int& milliseconds) {
    int64_t seconds = ms / 1000;
    milliseconds = static_cast<int>(ms % 1000);
    if (milliseconds < 0) milliseconds += 1000, --seconds;
    return seconds;
}

void Now(bool local, SYSTEMTIME& out) {
    int ms = 0;
    int64_t seconds = SecondsOf(Sys().now(), ms);
    bool ok = local ? LocalTimeOf(seconds, out) : UtcTimeOf(seconds, out);
    if (!ok) out = SYSTEMTIME{};
    out.wMilliseconds = static_cast<WORD>(ms);
}

} // namespace

void LocalTimeNow(SYSTEMTIME& out) {
    Now(true, out);
}
void UtcTimeNow(SYSTEMTIME& out) {
    Now(false, out);
}

bool LocalTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    std::tm tm{};
    if (Sys().localTime(unixSeconds, tm) != 0) return false;
    SystemTimeFromTm(tm, 0, out);
    return true;
}

bool LocalDaylightShiftMinutes(int& minutes) {
    int shift = 0;
    if (Sys().daylightShift(shift) != 0) return false;
    minutes = shift;
    return true;
}

int64_t UnixSeconds() {
    int ms = 0;
    return SecondsOf(Sys().now(), ms);
}

void SystemTimeFromTm(const std::tm& tm, int milliseconds, SYSTEMTIME& out) {
    out.wYear = static_cast<WORD>(tm.tm_year + 1900);
    out.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out.wDay = static_cast<WORD>(tm.tm_mday);
    out.wHour = static_cast<WORD>(tm.tm_hour);
    out.wMinute = static_cast<WORD>(tm.tm_min);
    out.wSecond = static_cast<WORD>(tm.tm_sec);
    out.wMilliseconds = static_cast<WORD>(milliseconds);
}

} // namespace nsvc::platform
