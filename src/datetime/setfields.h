// Writers of a DateTime's public fields shared by the value's own files: a date from its three
// numbers and a time of day from seconds. Internal to the library.
#pragma once
#include <nativesvc/datetime.h>

namespace nsvc::datetime {

/// Stores \p year (1900..2155), \p month and \p day as they are.
inline void SetDateFields(DateTime& value, int year, int month, int day) {
    value.m_year = static_cast<BYTE>(year - DateTime::kFirstYear);
    value.m_month = static_cast<BYTE>(month);
    value.m_day = static_cast<BYTE>(day);
}

/// Stores hour, minute and second of \p seconds (0..86399).
inline void SetTimeOfDay(DateTime& value, int seconds) {
    value.m_hour = static_cast<BYTE>(seconds / 3600);
    value.m_minute = static_cast<BYTE>(seconds % 3600 / 60);
    value.m_second = static_cast<BYTE>(seconds % 60);
}

} // namespace nsvc::datetime
