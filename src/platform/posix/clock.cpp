// Clock services on POSIX: the C library's localtime_r and gmtime_r, and the local zone's
// daylight-saving shift from the local time of now.
#include "platform/clock.h"

#include <ctime>
#include <mutex>

#include "platform/posix/localzone.h"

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

void RereadLocalZone() {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    tzset();
}

bool LocalDaylightShiftMinutes(int& minutes) {
    RereadLocalZone(); // localtime_r need not see a changed TZ by itself
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return false;
    minutes = local.tm_isdst > 0 ? 60 : 0;
    return true;
}

} // namespace nsvc::platform
