// The local time zone's daylight-saving state, as the internet clock needs it.
#pragma once
#include <nativesvc/api.h>

namespace nsvc::platform {

/// How many minutes the local zone's clock is now ahead of its standard time: 0 on standard
/// time, 60 on daylight-saving time with the usual one-hour shift. Windows: the registry's
/// time-zone values, "Bias" minus "ActiveTimeBias" (where the registry lacks them, as the
/// system's time-zone call tells the state); POSIX: 60 while the C library's local time
/// says daylight-saving time is in force (the TZ variable is read again on each call), else 0.
/// \returns false when it cannot be told (the registry key cannot be opened).
bool LocalDaylightShiftMinutes(int& minutes);

} // namespace nsvc::platform
