// Calendar helpers shared by the date-time value, its text styles and the parsers: the leap
// rule, days before a month, a day number for O(1) stepping, the month names and the current
// local year. Internal to the library.
#pragma once
#include <array>
#include <cstdint>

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
/// month and any day, in any year from 1.
constexpr int DayNumber(int year, int month, int day) {
    return DaysBeforeYear(year) - DaysBeforeYear(1900) + DaysBeforeMonth(year, month) + day - 1;
}

/// 28 to 31, or 0 outside 1..12.
constexpr int MonthLength(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return DaysBeforeMonth(year, month + 1) - DaysBeforeMonth(year, month);
}

/// The years the tables below cover: those a value holds and one either side, where a step
/// can land before it is stopped at the range's ends.
inline constexpr int kTableFirstYear = 1899;
inline constexpr int kTableLastYear = 2156;

/// The day number of January 1 of each year kTableFirstYear..kTableLastYear + 1.
inline constexpr auto kYearStarts = [] {
    std::array<int, kTableLastYear - kTableFirstYear + 2> starts{};
    for (int i = 0; i < static_cast<int>(starts.size()); ++i)
        starts[i] = DayNumber(kTableFirstYear + i, 1, 1);
    return starts;
}();

/// Month * 256 + day of each day of the year (from 0), for common [0] and leap [1] years.
inline constexpr auto kMonthDays = [] {
    std::array<std::array<uint16_t, 366>, 2> table{};
    for (int leap = 0; leap < 2; ++leap) {
        int doy = 0;
        for (int month = 1; month <= 12; ++month) {
            int length = MonthLength(leap ? 2000 : 1900, month);
            for (int day = 1; day <= length; ++day)
                table[leap][doy++] = static_cast<uint16_t>(month * 256 + day);
        }
    }
    return table;
}();

/// DayNumber for a year of the tables' range, through the tables.
inline int TableDayNumber(int year, int month, int day) {
    return kYearStarts[year - kTableFirstYear] + DaysBeforeMonth(year, month) + day - 1;
}

/// The date of a day number of the tables' range.
inline void DateOfDayNumber(int dayNumber, int& year, int& month, int& day) {
    // A year has at least 365 days, so this guess is the year or the one after it.
    int y = 1900 + (dayNumber >= 0 ? dayNumber / 365 : -1);
    if (kYearStarts[y - kTableFirstYear] > dayNumber) --y;
    const int start = kYearStarts[y - kTableFirstYear];
    const bool leap = kYearStarts[y + 1 - kTableFirstYear] - start == 366;
    const int monthDay = kMonthDays[leap][dayNumber - start];
    year = y;
    month = monthDay >> 8;
    day = monthDay & 0xFF;
}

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
