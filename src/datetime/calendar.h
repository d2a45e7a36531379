// Calendar helpers shared by the date-time value, its text styles and the parsers: the leap
// rule, days before a month, a day number for O(1) stepping, the month names and the current
// local year. Internal to the library.
#pragma once

namespace nsvc::calendar {

/// Divisible by 4 and either not by 100 or by 400.
constexpr bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

/// Days before each month of a common year; entry 12 is the whole year.
inline constexpr int kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

/// Days in the months before \p month of \p year; \p month 0 or below counts none and 13 or
/// above the whole year.
constexpr int DaysBeforeMonth(int year, int month) {
    if (month <= 1) return 0;
    if (month > 13) month = 13;
    return kDaysBefore[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

/// Days from 0001-01-01 to January 1 of \p year (proleptic Gregorian, year >= 1).
constexpr int DaysBeforeYear(int year) {
    int y = year - 1;
    return 365 * y + y / 4 - y / 100 + y / 400;
}

/// Days from 1900-01-01 to the date \p year-\p month-\p day (negative before it), for a valid
/// month and any day. Years outside 1900..2155 are fine, so that a step beyond the range can
/// be seen and stopped.
constexpr int DayNumber(int year, int month, int day) {
    return DaysBeforeYear(year) - DaysBeforeYear(1900) + DaysBeforeMonth(year, month) + day - 1;
}

/// The inverse of DayNumber for the day numbers of years 1..9999.
void DateOfDayNumber(int dayNumber, int& year, int& month, int& day);

/// "Jan".."Dec" for 1..12 (index 0 is January).
extern const char* const kMonthAbbreviations[12];
/// "January".."December".
extern const char* const kMonthNames[12];

/// The current local year, for dates typed without one.
int CurrentLocalYear();

/// A year read from text: below 70 means 20yy, below 100 means 19yy, the rest stays.
constexpr int WidenTwoDigitYear(int year) {
    if (year < 70) year += 2000;
    if (year < 100) year += 1900;
    return year;
}

} // namespace nsvc::calendar
