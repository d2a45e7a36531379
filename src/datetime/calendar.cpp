// The Gregorian calendar under DateTime: month lengths, month names and the current local
// year.
#include "datetime/calendar.h"

#include <nativesvc/datetime.h>
#include "platform/clock.h"

namespace nsvc::calendar {

// Supplies the month names, indexed by month minus one, the local year from the platform clock,
// and plain checks on packed date and time integers.
const char* const kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

int CurrentLocalYear() {
    SYSTEMTIME now{};
    nsvc::platform::LocalTimeNow(now);
    return now.wYear;
}

} // namespace nsvc::calendar

// Only the ends are compared, so 20230231 passes.
bool IsValidDateInt(int date) {
    return date >= 19000101 && date <= 29991231;
}

// 240000 and 126199 both pass; DateTime::IsValid later rejects the fields they give.
bool IsValidTimeInt(int time) {
    return time >= 0 && time <= 240000;
}

int DaysInMonth(int year, int month) noexcept {
    return nsvc::calendar::MonthLength(year, month);
}
