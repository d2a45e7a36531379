// Clock services: the portable part, shared by the Windows and POSIX implementations.
// OS-independent code only.
#include "platform/clock.h"

namespace nsvc::platform {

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
