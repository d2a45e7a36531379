// The network services' settings, kept in the settings file's section "INTERNET": the
// connect and receive time-outs, the time page's host and the internet clock's time limit.
#pragma once
#include <nativesvc/wintypes.h>

namespace nsvc::net {

/// Time-outs in milliseconds: "ConnectTimeoutMs" (default 60000) and "ReceiveTimeoutMs"
/// (default 30000). A missing or empty key is written with its default; a value that is not a
/// number of at least 1 counts as the default, so no call can wait without limit.
struct NetTimeoutSettings {
    DWORD connectMs;
    DWORD receiveMs;
};
NetTimeoutSettings ReadTimeoutSettings();

/// The host (and optional ":port") of the time page, "TimeHost" (default "localhost"), into
/// \p out of \p size bytes. A missing or empty key is written with the default.
void ReadTimeHost(char* out, int size);

/// The most milliseconds the internet clock goes on fetching while no reading is accepted,
/// "SyncTimeLimitMs" (default 5000; a value below 1 counts as the default).
int ReadSyncTimeLimitMs();

} // namespace nsvc::net
