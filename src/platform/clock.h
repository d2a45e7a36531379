// Clock services: local time with milliseconds, UTC system time, seconds since 1970, all read
// from the call table's "now" (platform/syscalls.h); and the local time zone's daylight-saving
// state, as the internet clock needs it.
#pragma once
#include <cstdint>
#include <ctime>

#include <nativesvc/api.h>
#include <nativesvc/wintypes.h>

namespace nsvc::platform {

/// The current local time, broken down, with milliseconds.
void LocalTimeNow(SYSTEMTIME& out);
/// The current UTC time, broken down, with milliseconds.
void UtcTimeNow(SYSTEMTIME& out);
/// Seconds since 1970-01-01 00:00:00 UTC.
int64_t UnixSeconds();
/// Converts calendar time to local broken-down time. \returns false when it cannot.
bool LocalTimeOf(int64_t unixSeconds, SYSTEMTIME& out);
/// Converts calendar time to UTC broken-down time. \returns false when it cannot.
bool UtcTimeOf(int64_t unixSeconds, SYSTEMTIME& out);

/// The C runtime's broken-down time as the platform's record, with \p milliseconds (used by
/// both clock implementations; not exported).
void SystemTimeFromTm(const std::tm& tm, int milliseconds, SYSTEMTIME& out);

/// How many minutes the local zone's clock is now ahead of its standard time: 0 on standard
/// time, 60 on daylight-saving time with the usual one-hour shift. Windows: the registry's
/// time-zone values, "Bias" minus "ActiveTimeBias" (where the registry lacks them, as the
/// system's time-zone call tells the state); POSIX: 60 while the C library's local time
/// says daylight-saving time is in force (the TZ variable is read again on each call), else 0.
/// \returns false when it cannot be told (the registry key cannot be opened).
bool LocalDaylightShiftMinutes(int& minutes);

} // namespace nsvc::platform
