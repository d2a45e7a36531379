// The network services' settings in the section "INTERNET" of the settings file.
#include "net/netsettings.h"

#include "settings/settings.h"

namespace nsvc::net {
namespace {

constexpr const char* kSection = "INTERNET";
constexpr int kDefaultConnectMs = 60000;
constexpr int kDefaultReceiveMs = 30000;
constexpr int kDefaultSyncLimitMs = 5000;
constexpr const char* kDefaultTimeHost = "localhost";

int PositiveSetting(const char* key, int defaultValue) {
    int value = ReadSettingInt(kSection, key, defaultValue);
    return value >= 1 ? value : defaultValue;
}

} // namespace

NetTimeoutSettings ReadTimeoutSettings() {
    return {static_cast<DWORD>(PositiveSetting("ConnectTimeoutMs", kDefaultConnectMs)),
            static_cast<DWORD>(PositiveSetting("ReceiveTimeoutMs", kDefaultReceiveMs))};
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
