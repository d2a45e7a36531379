// The network services' settings, kept in the settings file's section "INTERNET": the
// transfers' time-outs and bounds, the time page's host and the internet clock's time limit.
#pragma once
#include <array>
#include <chrono>

#include <nativesvc/wintypes.h>

#include "platform/internet.h"

namespace nsvc::net {

/// The bounds of every transfer: "ConnectTimeoutMs" (default 60000) and "ReceiveTimeoutMs"
/// (default 30000, the longest wait for any byte); "MaxHeaderBytes" (default 65536, the
/// largest header block of an answer); "HeaderTimeoutMs" (default 30000, from the connection's
/// set-up to the end of the answer's header block); "MinBodyRate" (default 500 bytes a second)
/// that the body must keep over each "BodyRateWindowMs" (default 10000); "TransferTimeoutMs"
/// (default 300000, the whole call of HttpGet, redirect included, and each fetch of the clock);
/// "MaxBodyBytes" (default 268435456, the largest body HttpGet takes). A missing or empty key
/// is written with its default; a value that is not a number of at least 1 counts as the
/// default, so no call can wait without limit.
struct NetTimeoutSettings {
    DWORD connectMs;
    DWORD receiveMs;
    DWORD maxHeaderBytes;
    DWORD headerMs;
    DWORD minBodyRate;
    DWORD bodyRateWindowMs;
    DWORD transferMs;
    DWORD maxBodyBytes;
};
NetTimeoutSettings ReadTimeoutSettings();

/// One internet option and its value.
struct NetOption {
    DWORD option;
    DWORD value;
};
/// The internet options that give a handle every bound of \p settings (time-outs and the
/// largest body included), its whole transfer limited to \p transferMs (what is left of the
/// caller's deadline; at least 1).
std::array<NetOption, 8> TransferOptions(const NetTimeoutSettings& settings, DWORD transferMs);

/// Every bound of \p settings as one transfer of the internet layer takes them (its whole
/// transfer "TransferTimeoutMs" from its send, and no earlier deadline).
platform::NetBounds TransferBounds(const NetTimeoutSettings& settings);

/// What is left of \p deadline in milliseconds, at least 1 (a passed deadline ends the next
/// transfer at once rather than giving it no limit).
DWORD MsLeft(std::chrono::steady_clock::time_point deadline);

/// The host (and optional ":port") of the time page, "TimeHost" (default "localhost"), into
/// \p out of \p size bytes. A missing or empty key is written with the default.
void ReadTimeHost(char* out, int size);

/// The most milliseconds the internet clock goes on fetching while no reading is accepted,
/// "SyncTimeLimitMs" (default 5000; a value below 1 counts as the default).
int ReadSyncTimeLimitMs();

} // namespace nsvc::net
