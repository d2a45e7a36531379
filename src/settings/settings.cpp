// Typed reads and writes of the settings file (or a named file) over the platform's profile
// service. The integer and YES/NO readers write a missing value back with its default. A write
// is made under the file's writers' lock (between processes); a typed reader that must write
// back reads again under that lock, so it never overwrites a value another process stored.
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

/// Serialises this process's calls on settings files, so that its threads queue here rather
/// than poll for the writers' lock of the file. Held for one call, never across a transfer;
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

/// What the integer reader found: the value, its canonical text, and whether that text must be
/// written into the key (missing, or not the value's own decimal text).
struct IntReading {
    int value = 0;
    char canonical[16] = "";
    bool writeBack = false;
};

IntReading ReadInt(const char* section, const char* key, int defaultValue, const char* path) {
    IntReading reading;
    char buffer[kValueBuffer];
    int n = nsvc::platform::ReadProfileValue(section, key, "", buffer, kValueBuffer, path);
    if (n <= 0) std::snprintf(buffer, sizeof buffer, "%d", defaultValue);
    char fallback[kValueBuffer];
    std::snprintf(fallback, sizeof fallback, "%s", buffer);
    nsvc::platform::ReadProfileValue(section, key, fallback, buffer, kValueBuffer, path);
    reading.value = ToInt32(buffer);
    std::snprintf(reading.canonical, sizeof reading.canonical, "%d", reading.value);
    reading.writeBack = CompareText(reading.canonical, buffer, 1) != 0 || n <= 0;
    return reading;
}

/// What the YES/NO reader found: the result, and the text to store when the key was missing.
struct BoolReading {
    int value = 0;
    char stored[kValueBuffer] = "";
    bool writeBack = false;
};

BoolReading ReadBool(const char* section, const char* key, int defaultFlag, const char* path) {
    BoolReading reading;
    char buffer[kValueBuffer];
    int n = nsvc::platform::ReadProfileValue(section, key, "", buffer, kValueBuffer, path);
    char fallback[kValueBuffer];
    std::snprintf(fallback, sizeof fallback, "%s", defaultFlag != 0 ? "YES" : "NO");
    nsvc::platform::ReadProfileValue(section, key, fallback, reading.stored, kValueBuffer, path);
    reading.value = CompareText(reading.stored, "YES", 1) == 0 ? 1 : 0;
    reading.writeBack = n <= 0;
    return reading;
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
    std::lock_guard<std::mutex> hold(g_lock);
    char settingsPath[520];
    const char* path = FileFor(file, settingsPath);
    IntReading reading = ReadInt(section, key, defaultValue, path);
    if (!reading.writeBack) return reading.value;
    // The write-back depends on what was read: under the writers' lock, read again, so that a
    // value another process stored meanwhile is never overwritten by a default.
    nsvc::platform::ProfileLock lock(path);
    if (!lock.Held()) return reading.value; // a failed write is ignored by the typed readers
    reading = ReadInt(section, key, defaultValue, path);
    if (reading.writeBack) nsvc::platform::WriteProfileValue(lock, section, key, reading.canonical);
    return reading.value;
}

int ReadSettingBool(const char* section, const char* key, int defaultFlag, const char* file) {
    std::lock_guard<std::mutex> hold(g_lock);
    char settingsPath[520];
    const char* path = FileFor(file, settingsPath);
    BoolReading reading = ReadBool(section, key, defaultFlag, path);
    if (!reading.writeBack) return reading.value;
    nsvc::platform::ProfileLock lock(path); // as in ReadSettingInt
    if (!lock.Held()) return reading.value;
    reading = ReadBool(section, key, defaultFlag, path);
    if (reading.writeBack) nsvc::platform::WriteProfileValue(lock, section, key, reading.stored);
    return reading.value;
}
