// Clock services on POSIX: the C library's localtime_r and gmtime_r.
#include "platform/clock.h"

#include <ctime>

namespace nsvc::platform {

bool LocalTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return false;
    SystemTimeFromTm(tm, 0, out);
    return true;
}

bool UtcTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) return false;
    SystemTimeFromTm(tm, 0, out);
    return true;
}

} // namespace nsvc::platform
