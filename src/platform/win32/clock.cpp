// Clock services on Windows: the C runtime's 64-bit gmtime (the local conversion and the zone's
// registry key are entries of the call table).
#include "platform/clock.h"

#include <ctime>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

bool UtcTimeOf(int64_t unixSeconds, SYSTEMTIME& out) {
    __time64_t t = static_cast<__time64_t>(unixSeconds);
    std::tm tm{};
    if (_gmtime64_s(&tm, &t) != 0) return false;
    SystemTimeFromTm(tm, 0, out);
    return true;
}

} // namespace nsvc::platform
