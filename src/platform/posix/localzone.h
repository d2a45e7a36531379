// The C library's reading of the local zone (tzset) behind one lock of ours on POSIX. The C
// library locks it inside, but the sanitizers cannot see that lock, and with TZ unset each call
// frees and makes again the zone's name; one lock of ours orders every call of the library.
#pragma once

namespace nsvc::platform {

/// Has the C library read the local zone again (TZ may have changed since), under the lock.
void RereadLocalZone();

} // namespace nsvc::platform
