// The network services' settings in the section "INTERNET" of the settings file.
#include "net/netsettings.h"

#include <cstdint>
#include <cstdlib>

#include "platform/files.h"
#include "platform/internet.h"
#include <nativesvc/settings.h>

namespace nsvc::net {
namespace {

constexpr const char* kSection = "INTERNET";
constexpr int kPathSize = 1100;
constexpr int kDefaultConnectMs = 60000;
constexpr int kDefaultReceiveMs = 30000;
constexpr int kDefaultSyncLimitMs = 5000;
// A header block larger than any real site sends, yet no flood of memory; the header block's
// time as long as the receive time-out; a body slower than 500 bytes a second over 10 s is a
// server that drips, not a slow line.
constexpr int kDefaultMaxHeaderBytes = 64 * 1024;
constexpr int kDefaultHeaderMs = 30000;
constexpr int kDefaultMinBodyRate = 500;
constexpr int kDefaultBodyRateWindowMs = 10000;
// A call may take five minutes at most, and a body of 256 MiB at most: more than any page a
// caller reads into a text, far less than the text's own limit and the host's memory.
constexpr int kDefaultTransferMs = 300000;
constexpr int kDefaultMaxBodyBytes = 256 << 20;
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
    auto setting = [](const char* key, int defaultValue) {
        return static_cast<DWORD>(PositiveSetting(key, defaultValue));
    };
    NetTimeoutSettings read{setting("ConnectTimeoutMs", kDefaultConnectMs),
                            setting("ReceiveTimeoutMs", kDefaultReceiveMs),
                            setting("MaxHeaderBytes", kDefaultMaxHeaderBytes),
                            setting("HeaderTimeoutMs", kDefaultHeaderMs),
                            setting("MinBodyRate", kDefaultMinBodyRate),
                            setting("BodyRateWindowMs", kDefaultBodyRateWindowMs),
                            setting("TransferTimeoutMs", kDefaultTransferMs),
                            setting("MaxBodyBytes", kDefaultMaxBodyBytes)};
    // Kept only when the file did not change while it was read (defaults written, another
    // writer); otherwise the next call reads it again.
    platform::FileStamp after;
    if (stamped && platform::FileWriteStamp(path, after) && after == stamp) {
        cachedStamp = after;
        cached = read;
    }
    return read;
}

std::array<NetOption, 8> TransferOptions(const NetTimeoutSettings& s, DWORD transferMs) {
    namespace net = nsvc::platform;
    return {{{net::inet::kOptionConnectTimeout, s.connectMs},
             {net::inet::kOptionReceiveTimeout, s.receiveMs},
             {net::kOptionMaxHeaderBytes, s.maxHeaderBytes},
             {net::kOptionHeaderTimeout, s.headerMs},
             {net::kOptionMinBodyRate, s.minBodyRate},
             {net::kOptionBodyRateWindow, s.bodyRateWindowMs},
             {net::kOptionTransferTimeout, transferMs > 0 ? transferMs : 1},
             {net::kOptionMaxBodyBytes, s.maxBodyBytes}}};
}

platform::NetBounds TransferBounds(const NetTimeoutSettings& s) {
    platform::NetBounds bounds;
    for (const NetOption& o : TransferOptions(s, s.transferMs)) bounds.Set(o.option, o.value);
    return bounds;
}

DWORD MsLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    return left < 1 ? 1 : left > INT32_MAX ? INT32_MAX : static_cast<DWORD>(left);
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
