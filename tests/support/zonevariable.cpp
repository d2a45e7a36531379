// SetZoneVariable: the TZ variable and the C runtime's re-reading of it, per target.
#include "support/zonevariable.h"

#include <cstdlib>
#include <ctime>

namespace nsvc::test {

bool SetZoneVariable(const std::string& zone) {
#if defined(_WIN32)
    if (_putenv_s("TZ", zone.c_str()) != 0) return false;
    _tzset();
#else
    if (setenv("TZ", zone.c_str(), 1) != 0) return false;
    tzset();
#endif
    return true;
}

} // namespace nsvc::test
