// Clock services: local time with milliseconds, UTC system time, seconds since 1970.
#pragma once
#include <cstdint>
#include <ctime>

#include "nsvc_api.h"
#include "platform/wintypes.h"

namespace nsvc::platform {

/// The current local time, broken down, with milliseconds.
NSVC_API void LocalTimeNow(SYSTEMTIME& out);
/// The current UTC time, broken down, with milliseconds.
NSVC_API void UtcTimeNow(SYSTEMTIME& out);
/// Seconds since 1970-01-01 00:00:00 UTC.
NSVC_API int64_t UnixSeconds();
/// Converts calendar time to local broken-down time. \returns false when it cannot.
NSVC_API bool LocalTimeOf(int64_t unixSeconds, SYSTEMTIME& out);

/// The C runtime's broken-down time as the platform's record, with \p milliseconds (used by
/// both clock implementations; not exported).
void SystemTimeFromTm(const std::tm& tm, int milliseconds, SYSTEMTIME& out);

} // namespace nsvc::platform
