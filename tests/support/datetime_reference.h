// Independent references for date-time tests, fuzz targets and benchmarks: a value built from
// raw fields, the civil-date day count (Howard Hinnant's days_from_civil / civil_from_days),
// and every text style written with snprintf from its printf format.
#pragma once
#include <cstdio>
#include <string>

#include <nativesvc/datetime.h>
#include "platform/clock.h"

namespace nsvc::test {

/// The clock as the platform reads it, local or UTC, as a DateTime (for checks of the
/// library's own clock readings).
inline DateTime PlatformNow(bool utc = false) {
    SYSTEMTIME st{};
    if (utc)
        nsvc::platform::UtcTimeNow(st);
    else
        nsvc::platform::LocalTimeNow(st);
    DateTime t;
    t.FromSystemTime(st);
    return t;
}

/// A value with exactly these fields, valid or not (year is the calendar year).
inline DateTime MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0) {
    DateTime t;
    t.m_year = static_cast<BYTE>(year - 1900);
    t.m_month = static_cast<BYTE>(month);
    t.m_day = static_cast<BYTE>(day);
    t.m_hour = static_cast<BYTE>(hour);
    t.m_minute = static_cast<BYTE>(minute);
    t.m_second = static_cast<BYTE>(second);
    return t;
}

/// "yyyy-mm-dd hh:mm:ss" of the raw fields, for failure messages.
inline std::string Describe(const DateTime& t) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.m_month,
                  t.m_day, t.m_hour, t.m_minute, t.m_second);
    return buffer;
}

/// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr int DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
}

struct CivilDate {
    int year;
    unsigned month, day;
};

/// The date of a day count since 1970-01-01.
constexpr CivilDate CivilFromDays(int z) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int y = static_cast<int>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

/// The value of a day count since 1970-01-01 at the given time of day.
inline DateTime DateTimeFromDays(int days, int hour = 0, int minute = 0, int second = 0) {
    const CivilDate c = CivilFromDays(days);
    return MakeDateTime(c.year, static_cast<int>(c.month), static_cast<int>(c.day), hour, minute,
                        second);
}

/// The Julian day number of 1970-01-01.
constexpr int kJulianDayOf1970 = 2440588;

/// The text of style 0..30 as snprintf writes it from the style's printf format (empty for
/// any other style).
inline std::string ReferenceText(const DateTime& t, unsigned style) {
    static const char* const kAbbr[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int Y = t.Year(), y = Y % 100, M = t.m_month, D = t.m_day;
    const int h = t.m_hour, m = t.m_minute, s = t.m_second;
    const int h12 = h <= 12 ? h : h - 12;
    const char* ap = h <= 12 ? "AM" : "PM";
    char abbr[8];
    if (M >= 1 && M <= 12)
        std::snprintf(abbr, sizeof abbr, "%s", kAbbr[M - 1]);
    else
        std::snprintf(abbr, sizeof abbr, "?%d", M);
    char b[80];
    const size_t n = sizeof b;
    // clang-format off
    switch (style) {
    case 0: std::snprintf(b, n, "%04d%02d%02d %02d:%02d:%02d", Y, M, D, h, m, s); break;
    case 1: std::snprintf(b, n, "%04d%02d%02d", Y, M, D); break;
    case 2: std::snprintf(b, n, "%02d:%02d:%02d", h, m, s); break;
    case 3: std::snprintf(b, n, "%d/%d/%02d %02d:%02d:%02d", M, D, y, h, m, s); break;
    case 4: std::snprintf(b, n, "%d/%d/%02d", M, D, y); break;
    case 5: std::snprintf(b, n, "%02d:%02d", h, m); break;
    case 6: std::snprintf(b, n, "%d/%d/%04d", M, D, Y); break;
    case 7: std::snprintf(b, n, "%02d:%02d:%02d%s", h12, m, s, ap); break;
    case 8: std::snprintf(b, n, "%02d:%02d%s", h12, m, ap); break;
    case 9: std::snprintf(b, n, "%d/%d/%04d %02d:%02d:%02d", M, D, Y, h, m, s); break;
    case 10: std::snprintf(b, n, "%04d%02d%02d_%02d%02d%02d", Y, M, D, h, m, s); break;
    case 11: std::snprintf(b, n, "%02d%02d%02d", h, m, s); break;
    case 12: std::snprintf(b, n, "%02d/%02d/%04d", M, D, Y); break;
    case 13: std::snprintf(b, n, "%02d/%02d/%04d %02d:%02d", M, D, Y, h, m); break;
    case 14: std::snprintf(b, n, "%02d/%02d", M, D); break;
    case 15: std::snprintf(b, n, "%02d/%02d/%04d %02d:%02d%s", M, D, Y, h12, m, ap); break;
    case 16: std::snprintf(b, n, "%02d/%02d/%04d %02d:%02d:%02d%s", M, D, Y, h12, m, s, ap); break;
    case 17: std::snprintf(b, n, "%02d/%02d/%04d %02d:%02d:%02d", M, D, Y, h, m, s); break;
    case 18: std::snprintf(b, n, "%d/%d/%04d,%02d:%02d:%02d", M, D, Y, h, m, s); break;
    case 19: std::snprintf(b, n, "%02d/%02d/%04d|%02d:%02d:%02d", M, D, Y, h, m, s); break;
    case 20: std::snprintf(b, n, "%d/%04d", M, Y); break;
    case 21: std::snprintf(b, n, "%04d-Q%d", Y, (M - 1) / 3 + 1); break;
    case 22: std::snprintf(b, n, "%s/%04d", abbr, Y); break;
    case 23: std::snprintf(b, n, "%s/%02d", abbr, y); break;
    case 24: std::snprintf(b, n, "%02d/%02d/%04d,%02d:%02d:%02d", M, D, Y, h, m, s); break;
    case 25: std::snprintf(b, n, "%02d/%02d/%04d,%02d:%02d", M, D, Y, h, m); break;
    case 26: std::snprintf(b, n, "%d/%d", M, D); break;
    case 27: std::snprintf(b, n, "%d/%d/%d %02d:%02d", M, D, Y, h, m); break;
    case 28: std::snprintf(b, n, "%s+%d%%2C+%04d", abbr, D, Y); break;
    case 29: std::snprintf(b, n, "%s/%d/%04d %02d:%02d:%02d", abbr, D, Y, h, m, s); break;
    case 30: std::snprintf(b, n, "%d/%d/%d", Y, M, D); break;
    default: return std::string();
    }
    // clang-format on
    return b;
}

} // namespace nsvc::test
