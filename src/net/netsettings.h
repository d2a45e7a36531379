// The network services' settings, kept in the settings file's section "INTERNET": the
// transfers' time-outs and bounds, the time page's host and the internet clock's time limit.
#pragma once
#include <array>

#include <nativesvc/wintypes.h>

namespace nsvc::net {

/// The bounds of every transfer: "ConnectTimeoutMs" (default 60000) and "ReceiveTimeoutMs"
/// (default 30000, the longest wait for any byte); "MaxHeaderBytes" (default 65536, the
/// largest header block of an answer); "HeaderTimeoutMs" (default 30000, from the connection's
/// set-up to the end of the answer's header block); "MinBodyRate" (default 500 bytes a second)
/// that the body must keep over each "BodyRateWindowMs" (default 10000). A missing or empty key
/// is written with its default; a value that is not a number of at least 1 counts as the
/// default, so no call can wait without limit.
struct NetTimeoutSettings {
    DWORD connectMs;
    DWORD receiveMs;
    DWORD maxHeaderBytes;
    DWORD headerMs;
    DWORD minBodyRate;
    DWORD bodyRateWindowMs;
};
NetTimeoutSettings ReadTimeoutSettings();

/// One internet option and its value.
struct NetOption {
    DWORD option;
    DWORD value;
};
/// The internet options that give a handle every bound of \p settings (time-outs included).
std::array<NetOption, 6> TransferOptions(const NetTimeoutSettings& settings);

/// The host (and optional ":port") of the time page, "TimeHost" (default "localhost"), into
/// \p out of \p size bytes. A missing or empty key is written with the default.
void ReadTimeHost(char* out, int size);

/// The most milliseconds the internet clock goes on fetching while no reading is accepted,
/// "SyncTimeLimitMs" (default 5000; a value below 1 counts as the default).
int ReadSyncTimeLimitMs();

} // namespace nsvc::net
