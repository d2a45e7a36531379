// The local zone's daylight-saving shift on POSIX: the C library's local time of now.
#include "platform/timezone.h"

#include <ctime>
#include <mutex>

#include "platform/posix/localzone.h"

namespace nsvc::platform {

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
