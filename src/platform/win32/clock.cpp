// Clock services on Windows: GetLocalTime, GetSystemTime and the C runtime's localtime.
#include "platform/clock.h"

#include <ctime>

namespace nsvc::platform {

void LocalTimeNow(SYSTEMTIME& out) { GetLocalTime(&out); }
void UtcTimeNow(SYSTEMTIME& out) { GetSystemTime(&out); }
int64_t UnixSeconds() { return static_cast<int64_t>(_time64(nullptr)); }

bool LocalTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    __time64_t t = static_cast<__time64_t>(unixSeconds);
    std::tm tm{};
    if (_localtime64_s(&tm, &t) != 0) return false;
    out.wYear = static_cast<WORD>(tm.tm_year + 1900);
    out.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out.wDay = static_cast<WORD>(tm.tm_mday);
    out.wHour = static_cast<WORD>(tm.tm_hour);
    out.wMinute = static_cast<WORD>(tm.tm_min);
    out.wSecond = static_cast<WORD>(tm.tm_sec);
    out.wMilliseconds = 0;
    return true;
}

} // namespace nsvc::platform
