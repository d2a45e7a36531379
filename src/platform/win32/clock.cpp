// Clock services on Windows: the C runtime's 64-bit localtime and gmtime.
#include "platform/clock.h"

#include <ctime>

namespace nsvc::platform {

bool LocalTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    __time64_t t = static_cast<__time64_t>(unixSeconds);
    std::tm tm{};
    if (_localtime64_s(&tm, &t) != 0) return false;
    SystemTimeFromTm(tm, 0, out);
    return true;
}

bool UtcTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    __time64_t t = static_cast<__time64_t>(unixSeconds);
    std::tm tm{};
    if (_gmtime64_s(&tm, &t) != 0) return false;
    SystemTimeFromTm(tm, 0, out);
    return true;
}

} // namespace nsvc::platform
