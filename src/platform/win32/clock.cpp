// Clock services on Windows: the C runtime's 64-bit localtime and gmtime, and the local zone's
// daylight-saving shift from the time-zone values in the registry (32-bit view).
#include "platform/clock.h"

#include <ctime>

#include <nativesvc/wintypes.h>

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

namespace {

bool ReadMinutes(HKEY key, const char* name, LONG& value) {
    DWORD type = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value;
}

// The zone's state as the system's time-zone call gives it, for a registry without the values.
bool SystemDaylightShift(int& minutes) {
    TIME_ZONE_INFORMATION zone{};
    DWORD state = GetTimeZoneInformation(&zone);
    if (state == TIME_ZONE_ID_INVALID) return false;
    minutes = state == TIME_ZONE_ID_DAYLIGHT ? static_cast<int>(-zone.DaylightBias) : 0;
    return true;
}

} // namespace

bool LocalDaylightShiftMinutes(int& minutes) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation",
                      0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return false;
    LONG active = 0, bias = 0;
    bool ok = ReadMinutes(key, "ActiveTimeBias", active) && ReadMinutes(key, "Bias", bias);
    RegCloseKey(key);
    if (!ok) return SystemDaylightShift(minutes);
    minutes = static_cast<int>(bias - active);
    return true;
}

} // namespace nsvc::platform
