// Typed reads and writes of the settings file (or a named file) over the platform's profile
// service. The integer and YES/NO readers write a missing value back with its default. One lock
// makes each call, a typed read with its write-back included, one step for other threads.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/profile.h"
#include <nativesvc/settings.h>
#include <nativesvc/fields.h>

namespace {

constexpr int kValueBuffer = 100; // the typed readers count at most 99 characters of a value

/// The file a call works on; the settings path is worked out first in every case.
const char* FileFor(const char* file, char* settingsPath) {
    GetSettingsPath(settingsPath);
    return file != nullptr ? file : settingsPath;
}

/// strtol, base 10, with the result held to the 32-bit range.
int ToInt32(const char* text) {
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

/// Serialises the calls on settings files: a write reads the whole file and replaces it, so two
/// at once would lose one of them. Held for one file read or write, never across a transfer;
/// the log writer reads its switches under its own lock, so nothing here may log.
std::mutex g_lock;

int ReadLocked(const char* section, const char* key, const char* defaultText, char* out, int size,
               const char* file) {
    char settingsPath[520];
    return nsvc::platform::ReadProfileValue(section, key, defaultText, out, size,
                                            FileFor(file, settingsPath));
}

int WriteLocked(const char* section, const char* key, const char* value, const char* file) {
    char settingsPath[520];
    return nsvc::platform::WriteProfileValue(section, key, value, FileFor(file, settingsPath));
}

} // namespace

int ReadSetting(const char* section, const char* key, const char* defaultText, char* out, int size,
                const char* file) {
    std::lock_guard<std::mutex> hold(g_lock);
    return ReadLocked(section, key, defaultText, out, size, file);
}

int WriteSetting(const char* section, const char* key, const char* value, const char* file) {
    std::lock_guard<std::mutex> hold(g_lock);
    return WriteLocked(section, key, value, file);
}

int WriteSettingInt(const char* section, const char* key, int value, const char* file) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteSetting(section, key, text, file);
}

int ReadSettingInt(const char* section, const char* key, int defaultValue, const char* file) {
    std::lock_guard<std::mutex> hold(g_lock); // a default is never written over another's value
    char buffer[kValueBuffer];
    int n = ReadLocked(section, key, "", buffer, kValueBuffer, file);
    if (n <= 0) std::snprintf(buffer, sizeof buffer, "%d", defaultValue);
    char fallback[kValueBuffer];
    std::snprintf(fallback, sizeof fallback, "%s", buffer);
    ReadLocked(section, key, fallback, buffer, kValueBuffer, file);
    int v = ToInt32(buffer);
    char canonical[16];
    std::snprintf(canonical, sizeof canonical, "%d", v);
    if (CompareText(canonical, buffer, 1) != 0 || n <= 0)
        WriteLocked(section, key, canonical, file);
    return v;
}

int ReadSettingBool(const char* section, const char* key, int defaultFlag, const char* file) {
    std::lock_guard<std::mutex> hold(g_lock);
    char buffer[kValueBuffer];
    int n = ReadLocked(section, key, "", buffer, kValueBuffer, file);
    char fallback[kValueBuffer];
    std::snprintf(fallback, sizeof fallback, "%s", defaultFlag != 0 ? "YES" : "NO");
    ReadLocked(section, key, fallback, buffer, kValueBuffer, file);
    int result = CompareText(buffer, "YES", 1) == 0 ? 1 : 0;
    if (n <= 0) WriteLocked(section, key, buffer, file);
    return result;
}
