// Sets the C runtime's local zone from a TZ text for the rest of the process, on both targets
// (setenv and tzset; _putenv_s and _tzset), so that the local time of the library's clock
// follows it at once.
#pragma once
#include <string>

namespace nsvc::test {

/// Sets TZ to \p zone ("AAA0", "BBB-5": a name and the hours west of UTC) and makes the C
/// runtime read it again. \returns false when it cannot be set.
bool SetZoneVariable(const std::string& zone);

} // namespace nsvc::test
