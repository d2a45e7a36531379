// The network services' settings in the section "INTERNET" of the settings file.
#include "net/netsettings.h"

#include <cstdint>
#include <cstdlib>

#include "platform/files.h"
#include "platform/internet.h"
#include "platform/profile.h"
#include <nativesvc/settings.h>

namespace nsvc::net {
namespace {

constexpr const char* kSection = "INTERNET";
constexpr int kPathSize = 1100;
// The most characters of a value that count (the settings' typed readers count as many).
constexpr int kValueSize = 100;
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

// The value of \p key read as \p text (\p length characters): a missing or empty key is
// written with its default; a value that is not a number of at least 1 counts as the default.
int PositiveValue(const char* key, const char* text, int length, int defaultValue) {
    if (length <= 0) {
        WriteSettingInt(kSection, key, defaultValue);
        return defaultValue;
    }
    long value = std::strtol(text, nullptr, 10);
    return value >= 1 && value <= INT32_MAX ? static_cast<int>(value) : defaultValue;
}

// One read of the key (a call costs a file read).
int PositiveSetting(const char* key, int defaultValue) {
    char text[kValueSize];
    return PositiveValue(key, text, ReadSetting(kSection, key, "", text, sizeof text),
                         defaultValue);
}

// Every bound from one read of the file at \p path, not one read per key.
NetTimeoutSettings ReadBounds(const char* path) {
    platform::ProfileSnapshot file(path);
    auto setting = [&file](const char* key, int defaultValue) {
        char text[kValueSize];
        int length = file.Read(kSection, key, "", text, sizeof text);
        return static_cast<DWORD>(PositiveValue(key, text, length, defaultValue));
    };
    return {setting("ConnectTimeoutMs", kDefaultConnectMs),
            setting("ReceiveTimeoutMs", kDefaultReceiveMs),
            setting("MaxHeaderBytes", kDefaultMaxHeaderBytes),
            setting("HeaderTimeoutMs", kDefaultHeaderMs),
            setting("MinBodyRate", kDefaultMinBodyRate),
            setting("BodyRateWindowMs", kDefaultBodyRateWindowMs),
            setting("TransferTimeoutMs", kDefaultTransferMs),
            setting("MaxBodyBytes", kDefaultMaxBodyBytes)};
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
    NetTimeoutSettings read = ReadBounds(path);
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
