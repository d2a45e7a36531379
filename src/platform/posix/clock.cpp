// Clock services on POSIX: clock_gettime with localtime_r and gmtime_r.
#include "platform/clock.h"

#include <ctime>

namespace nsvc::platform {

static void Now(bool local, SYSTEMTIME& out) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    if (local)
        localtime_r(&ts.tv_sec, &tm);
    else
        gmtime_r(&ts.tv_sec, &tm);
    SystemTimeFromTm(tm, static_cast<int>(ts.tv_nsec / 1000000), out);
}

void LocalTimeNow(SYSTEMTIME& out) { Now(true, out); }
void UtcTimeNow(SYSTEMTIME& out) { Now(false, out); }
int64_t UnixSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

bool LocalTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return false;
    SystemTimeFromTm(tm, 0, out);
    return true;
}

} // namespace nsvc::platform
