// Clock services on POSIX: the C library's gmtime_r, and its rereading of the local zone under
// one lock of ours (the local conversions are entries of the call table).
#include "platform/clock.h"

#include <ctime>
#include <mutex>

#include "platform/posix/localzone.h"

namespace nsvc::platform {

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

} // namespace nsvc::platform
