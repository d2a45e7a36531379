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
    SystemTimeFromTm(tm, 0, out);
    return true;
}

} // namespace nsvc::platform
