// The network services' settings in the section "INTERNET" of the settings file.
#include "net/netsettings.h"

#include <cstdint>
#include <cstdlib>

#include "platform/files.h"
#include <nativesvc/settings.h>

namespace nsvc::net {
namespace {

constexpr const char* kSection = "INTERNET";
constexpr int kPathSize = 1100;
constexpr int kDefaultConnectMs = 60000;
constexpr int kDefaultReceiveMs = 30000;
constexpr int kDefaultSyncLimitMs = 5000;
constexpr const char* kDefaultTimeHost = "localhost";

// One read of the key (a call costs a file read, and HttpGet makes two a call); a missing or
// empty key is written with its default.
int PositiveSetting(const char* key, int defaultValue) {
    char text[100];
    if (ReadSetting(kSection, key, "", text, sizeof text) <= 0) {
        WriteSettingInt(kSection, key, defaultValue);
        return defaultValue;
    }
    long value = std::strtol(text, nullptr, 10);
    return value >= 1 && value <= INT32_MAX ? static_cast<int>(value) : defaultValue;
}

} // namespace

NetTimeoutSettings ReadTimeoutSettings() {
    // Read again only when the settings file was written since (HttpGet asks on every call);
    // one cache per thread, as calls may run on several threads at once.
    thread_local platform::FileStamp cachedStamp;
    thread_local NetTimeoutSettings cached{};
    char path[kPathSize];
    GetSettingsPath(path);
    platform::FileStamp stamp;
    bool stamped = platform::FileWriteStamp(path, stamp);
    if (stamped && stamp == cachedStamp) return cached;
    NetTimeoutSettings read{
        static_cast<DWORD>(PositiveSetting("ConnectTimeoutMs", kDefaultConnectMs)),
        static_cast<DWORD>(PositiveSetting("ReceiveTimeoutMs", kDefaultReceiveMs))};
    // Kept only when the file did not change while it was read (defaults written, another
    // writer); otherwise the next call reads it again.
    platform::FileStamp after;
    if (stamped && platform::FileWriteStamp(path, after) && after == stamp) {
        cachedStamp = after;
        cached = read;
    }
    return read;
}

void ReadTimeHost(char* out, int size) {
    if (ReadSetting(kSection, "TimeHost", "", out, size) > 0) return;
    WriteSetting(kSection, "TimeHost", kDefaultTimeHost);
    ReadSetting(kSection, "TimeHost", kDefaultTimeHost, out, size);
}

int ReadSyncTimeLimitMs() {
    return PositiveSetting("SyncTimeLimitMs", kDefaultSyncLimitMs);
}

} // namespace nsvc::net
