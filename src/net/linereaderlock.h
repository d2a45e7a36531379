// The line reader's lock, for a caller that must run a whole open-read-close sequence as one
// step (the internet clock's page scan). Each line reader call takes it too.
#pragma once
#include <mutex>

namespace nsvc::net {

/// Holds the process-wide line reader for the caller until the returned lock goes. The lock is
/// recursive, so the line reader's own calls may be made while it is held.
std::unique_lock<std::recursive_mutex> HoldLineReader();

} // namespace nsvc::net
