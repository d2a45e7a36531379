// The Gregorian calendar under DateTime: month lengths, day numbers and their inverse, month
// names, and the current local year.
#include "datetime/calendar.h"

#include "datetime/datetime.h"
#include "platform/clock.h"

namespace nsvc::calendar {

const char* const kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

void DateOfDayNumber(int dayNumber, int& year, int& month, int& day) {
    // 146097 days in 400 years gives an estimate that is at most one year off either way.
    int y = 1900 + static_cast<int>(static_cast<long long>(dayNumber) * 400 / 146097);
    if (DayNumber(y, 1, 1) > dayNumber) --y;
    if (DayNumber(y + 1, 1, 1) <= dayNumber) ++y;
    int dayOfYear = dayNumber - DayNumber(y, 1, 1);
    // No month is longer than 31 days, so this estimate is never past the month and at most
    // two months short of it.
    int m = dayOfYear / 31 + 1;
    while (m < 12 && DaysBeforeMonth(y, m + 1) <= dayOfYear)
        ++m;
    year = y;
    month = m;
    day = dayOfYear - DaysBeforeMonth(y, m) + 1;
}

int CurrentLocalYear() {
    SYSTEMTIME now{};
    nsvc::platform::LocalTimeNow(now);
    return now.wYear;
}

} // namespace nsvc::calendar

bool IsValidDateInt(int date) {
    return date >= 19000101 && date <= 29991231;
}

bool IsValidTimeInt(int time) {
    return time >= 0 && time <= 240000;
}

int DaysInMonth(int year, int month) {
    using nsvc::calendar::DaysBeforeMonth;
    if (month < 1 || month > 12) return 0;
    return DaysBeforeMonth(year, month + 1) - DaysBeforeMonth(year, month);
}
