// Calendar arithmetic: month lengths, weekday and Julian day of real dates and of every day of
// the range against the civil day count, AddDays against a day-by-day walk (invalid dates
// included) and the civil day count, and both steps at the ends of the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include <nativesvc/datetime.h>
#include "support/datetime_reference.h"

namespace {

using nsvc::test::CivilDate;
using nsvc::test::CivilFromDays;
using nsvc::test::DateTimeFromDays;
using nsvc::test::DaysFromCivil;
using nsvc::test::Describe;
using nsvc::test::kJulianDayOf1970;
using nsvc::test::MakeDateTime;

constexpr int kFirstDay = DaysFromCivil(1900, 1, 1);
constexpr int kLastDay = DaysFromCivil(2155, 12, 31);

bool SameFields(const DateTime& a, const DateTime& b) {
    return Describe(a) == Describe(b);
}

struct StepCase {
    DateTime from;
    int n;
    DateTime to;
};

// Applies step (AddDays or AddSeconds) with each row's n and checks the value it leads to.
template <size_t N>
void ExpectSteps(const StepCase (&cases)[N], void (DateTime::*step)(int)) {
    for (const StepCase& c : cases) {
        SCOPED_TRACE(Describe(c.from) + " + " + std::to_string(c.n));
        DateTime t = c.from;
        (t.*step)(c.n);
        EXPECT_EQ(Describe(t), Describe(c.to));
    }
}

TEST(DaysInMonth, LeapRuleAndMonthsOutsideTheYear) {
    struct {
        int year, month, days;
    } cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28},  {2100, 2, 28},
                 {2400, 2, 29}, {2024, 1, 31}, {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0},
                 {2024, 13, 0}, {2024, -1, 0}, {2024, 255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days);
    }
}

TEST(Weekday, RealDatesWithTheirKnownWeekdayAndJulianDay) {
    struct {
        int year, month, day;
        int sundayFirst; // 0 Sunday .. 6 Saturday
        int julianDay;
    } cases[] = {
        {1900, 1, 1, 1, 2415021},  {1900, 2, 28, 3, 2415079},  {1900, 3, 1, 4, 2415080},
        {1912, 4, 15, 1, 2419508}, {1945, 5, 8, 2, 2431584},   {1969, 7, 20, 0, 2440423},
        {1970, 1, 1, 4, 2440588},  {1999, 12, 31, 5, 2451544}, {2000, 1, 1, 6, 2451545},
        {2000, 2, 29, 2, 2451604}, {2001, 9, 11, 2, 2452164},  {2023, 1, 1, 0, 2459946},
        {2024, 1, 1, 1, 2460311},  {2024, 1, 5, 5, 2460315},   {2024, 1, 7, 0, 2460317},
        {2024, 2, 29, 4, 2460370}, {2038, 1, 19, 2, 2465443},  {2100, 2, 28, 0, 2488128},
        {2100, 3, 1, 1, 2488129},  {2155, 12, 31, 3, 2508522},
    };
    for (const auto& c : cases) {
        DateTime t = MakeDateTime(c.year, c.month, c.day);
        SCOPED_TRACE(Describe(t));
        EXPECT_EQ(t.Weekday(0), c.sundayFirst);
        EXPECT_EQ(t.Weekday(1), (c.sundayFirst + 6) % 7);
        EXPECT_EQ(t.JulianDay(), c.julianDay);
    }
}

// Every day of the range: weekday, Julian day, month length and the next day agree with the
// civil day count.
TEST(Weekday, EveryDayOfTheRangeAgreesWithTheCivilDayCount) {
    int mismatches = 0;
    for (int days = kFirstDay; days <= kLastDay && mismatches < 5; ++days) {
        DateTime t = DateTimeFromDays(days, 6, 30, 0);
        int weekday = ((days % 7) + 11) % 7; // 1970-01-01 was a Thursday (4)
        DateTime next = t;
        next.AddDays(1);
        CivilDate c = CivilFromDays(days);
        bool lastOfMonth = CivilFromDays(days + 1).month != c.month;
        bool ok = t.Weekday(0) == weekday && t.Weekday(1) == (weekday + 6) % 7 &&
                  t.JulianDay() == days + kJulianDayOf1970 &&
                  (days == kLastDay || SameFields(next, DateTimeFromDays(days + 1, 6, 30, 0))) &&
                  (DaysInMonth(c.year, static_cast<int>(c.month)) == static_cast<int>(c.day)) ==
                      lastOfMonth;
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << Describe(t) << ": weekday " << t.Weekday(0) << ", Julian day "
                          << t.JulianDay() << ", next " << Describe(next);
        }
    }
}

TEST(Weekday, MonthsOutsideTheYear) {
    // Month 0 counts no months before the day; a month above 12 counts the whole year, so
    // month 13 falls like January of the next year.
    EXPECT_EQ(MakeDateTime(2024, 0, 1).Weekday(0), MakeDateTime(2024, 1, 1).Weekday(0));
    EXPECT_EQ(MakeDateTime(2024, 13, 1).Weekday(0), MakeDateTime(2025, 1, 1).Weekday(0));
    EXPECT_EQ(MakeDateTime(2023, 200, 3).Weekday(1), MakeDateTime(2024, 1, 3).Weekday(1));
    // Day 0 adds nothing, like day 1.
    EXPECT_EQ(MakeDateTime(2024, 3, 0).Weekday(0), MakeDateTime(2024, 3, 1).Weekday(0));
}

struct Walked {
    int year, month, day;
};

// One day forward or back as the stepping rule reads, with plain integers. false where the
// rule is not defined: a day or month that would go below 0.
bool StepOneDay(Walked& w, int direction) {
    if (direction > 0) {
        if (++w.day > DaysInMonth(w.year, w.month)) {
            w.day = 1;
            if (++w.month > 12) {
                w.month = 1;
                ++w.year;
            }
        }
        return true;
    }
    if (--w.day < 0) return false;
    if (w.day == 0) {
        if (--w.month < 0) return false;
        if (w.month == 0) {
            w.month = 12;
            --w.year;
        }
        w.day = DaysInMonth(w.year, w.month);
    }
    return true;
}

// The walk of n days; false when it is not defined or leaves the years a value can hold.
bool WalkDays(Walked& w, int n) {
    for (int i = 0; i < (n < 0 ? -n : n); ++i)
        if (!StepOneDay(w, n) || w.year < 1900 || w.year > 2155) return false;
    return true;
}

TEST(AddDays, SameAsTheDayByDayWalkForValidAndInvalidDates) {
    const Walked starts[] = {
        {2024, 1, 1},   {2023, 12, 31}, {2024, 2, 28}, {2024, 2, 29},    {2023, 2, 28},
        {2024, 3, 1},   {2100, 2, 28},  {2000, 2, 29}, {1900, 12, 31},   {2155, 1, 15},
        {2023, 2, 29},  {2024, 2, 31},  {2024, 4, 31}, {2024, 13, 5},    {2024, 13, 0},
        {2024, 3, 0},   {2024, 0, 5},   {2024, 14, 3}, {2024, 255, 255}, {2024, 1, 255},
        {2024, 2, 200}, {2024, 12, 32},
    };
    const int steps[] = {1, 2, 3, 27, 28, 29, 30, 31, 59, 60, 61, 365, 366, 1000, 36500};
    for (const Walked& start : starts) {
        std::vector<int> ns;
        for (int n : steps) ns.insert(ns.end(), {n, -n});
        for (int n : {start.day - 1, start.day, start.day + 1}) ns.insert(ns.end(), {n, -n});
        for (int n : ns) {
            Walked w = start;
            if (!WalkDays(w, n)) continue;
            DateTime t = MakeDateTime(start.year, start.month, start.day, 7, 8, 9);
            SCOPED_TRACE(Describe(t) + " + " + std::to_string(n));
            t.AddDays(n);
            EXPECT_EQ(Describe(t), Describe(MakeDateTime(w.year, w.month, w.day, 7, 8, 9)));
        }
    }
}

TEST(AddDays, AnyValidDateAndStepAgreesWithTheCivilDayCount) {
    std::mt19937 rng(36500);
    std::uniform_int_distribution<int> day(kFirstDay, kLastDay);
    std::uniform_int_distribution<int> step(-100000, 100000);
    for (int i = 0; i < 20000; ++i) {
        int from = day(rng), n = i % 4 == 0 ? step(rng) % 40 : step(rng);
        int to = std::min(std::max(from + n, kFirstDay), kLastDay);
        DateTime t = DateTimeFromDays(from, 23, 59, 59);
        t.AddDays(n);
        if (!SameFields(t, DateTimeFromDays(to, 23, 59, 59))) {
            ADD_FAILURE() << Describe(DateTimeFromDays(from)) << " + " << n << " gave "
                          << Describe(t);
            return;
        }
    }
}

TEST(AddDays, StepsThatTheWalkDoesNotDefine) {
    const StepCase cases[] = {
        // Backwards, day 0 stands for the last day of the month before.
        {MakeDateTime(2024, 3, 0), -1, MakeDateTime(2024, 2, 28)},
        {MakeDateTime(2023, 3, 0), -2, MakeDateTime(2023, 2, 26)},
        // Month 0 stands for the month before January.
        {MakeDateTime(2024, 0, 5), -5, MakeDateTime(2023, 12, 31)},
        {MakeDateTime(2024, 0, 5), -6, MakeDateTime(2023, 12, 30)},
        // Months beyond 13 fall to day 0 of month 13 as the walk does, then to December.
        {MakeDateTime(2024, 14, 3), -3, MakeDateTime(2024, 13, 0)},
        {MakeDateTime(2024, 14, 3), -4, MakeDateTime(2024, 12, 30)},
        {MakeDateTime(1900, 1, 0), -1, MakeDateTime(1900, 1, 1)},
    };
    ExpectSteps(cases, &DateTime::AddDays);
}

TEST(AddDays, StopsAtTheEndsOfTheRange) {
    const StepCase cases[] = {
        {MakeDateTime(2155, 12, 31, 10, 0, 0), 1, MakeDateTime(2155, 12, 31, 10, 0, 0)},
        {MakeDateTime(2155, 12, 1, 10, 0, 0), 100, MakeDateTime(2155, 12, 31, 10, 0, 0)},
        {MakeDateTime(2155, 6, 15), INT_MAX, MakeDateTime(2155, 12, 31)},
        {MakeDateTime(2155, 13, 5), 1, MakeDateTime(2155, 12, 31)},
        {MakeDateTime(1900, 1, 1, 10, 0, 0), -1, MakeDateTime(1900, 1, 1, 10, 0, 0)},
        {MakeDateTime(1900, 3, 1), INT_MIN, MakeDateTime(1900, 1, 1)},
        {MakeDateTime(1900, 1, 1), 93501, MakeDateTime(2155, 12, 31)},
        {MakeDateTime(2155, 12, 31), -93501, MakeDateTime(1900, 1, 1)},
        {MakeDateTime(2024, 2, 29, 1, 2, 3), 0, MakeDateTime(2024, 2, 29, 1, 2, 3)},
        {MakeDateTime(2024, 2, 31, 1, 2, 3), 0, MakeDateTime(2024, 2, 31, 1, 2, 3)},
    };
    ExpectSteps(cases, &DateTime::AddDays);
}

TEST(AddSeconds, AcrossDaysAndAtTheEndsOfTheRange) {
    const StepCase cases[] = {
        {MakeDateTime(2024, 1, 2, 0, 0, 0), -86401, MakeDateTime(2023, 12, 31, 23, 59, 59)},
        {MakeDateTime(2024, 1, 1, 23, 30, 0), 3600, MakeDateTime(2024, 1, 2, 0, 30, 0)},
        {MakeDateTime(2024, 2, 28, 12, 0, 0), 86400, MakeDateTime(2024, 2, 29, 12, 0, 0)},
        {MakeDateTime(2024, 1, 1, 0, 0, 0), -1, MakeDateTime(2023, 12, 31, 23, 59, 59)},
        {MakeDateTime(2024, 1, 5, 10, 0, 0), 0, MakeDateTime(2024, 1, 5, 10, 0, 0)},
        // An hour of 24 is carried into the next day, even by a step of 0.
        {MakeDateTime(2024, 1, 5, 24, 0, 0), 0, MakeDateTime(2024, 1, 6, 0, 0, 0)},
        {MakeDateTime(2024, 3, 10, 12, 0, 0), INT_MAX, MakeDateTime(2092, 3, 28, 15, 14, 7)},
        {MakeDateTime(2024, 3, 10, 12, 0, 0), INT_MIN, MakeDateTime(1956, 2, 21, 8, 45, 52)},
        {MakeDateTime(2155, 12, 31, 23, 59, 59), 1, MakeDateTime(2155, 12, 31, 23, 59, 59)},
        {MakeDateTime(2155, 12, 31, 12, 0, 0), 86400, MakeDateTime(2155, 12, 31, 23, 59, 59)},
        {MakeDateTime(2155, 12, 31, 23, 59, 59), -1, MakeDateTime(2155, 12, 31, 23, 59, 58)},
        {MakeDateTime(1900, 1, 1, 0, 0, 0), -1, MakeDateTime(1900, 1, 1, 0, 0, 0)},
        {MakeDateTime(1900, 1, 1, 12, 0, 0), -86400, MakeDateTime(1900, 1, 1, 0, 0, 0)},
        {MakeDateTime(1900, 1, 2, 0, 0, 0), INT_MIN, MakeDateTime(1900, 1, 1, 0, 0, 0)},
    };
    ExpectSteps(cases, &DateTime::AddSeconds);
}

TEST(AddSeconds, AnyValidValueAndStepAgreesWithTheCivilDayCount) {
    std::mt19937 rng(86400);
    std::uniform_int_distribution<int> day(kFirstDay, kLastDay);
    std::uniform_int_distribution<int> second(0, 86399);
    std::uniform_int_distribution<int> step(INT_MIN, INT_MAX);
    for (int i = 0; i < 20000; ++i) {
        int from = day(rng), sod = second(rng), n = i % 3 == 0 ? step(rng) % 200000 : step(rng);
        int64_t target = static_cast<int64_t>(from) * 86400 + sod + n;
        target = std::min(std::max(target, int64_t{kFirstDay} * 86400),
                          int64_t{kLastDay} * 86400 + 86399);
        int64_t toDay = target >= 0 ? target / 86400 : (target - 86399) / 86400;
        int toSecond = static_cast<int>(target - toDay * 86400);
        DateTime t = DateTimeFromDays(from, sod / 3600, sod / 60 % 60, sod % 60);
        const std::string before = Describe(t);
        t.AddSeconds(n);
        DateTime expected = DateTimeFromDays(static_cast<int>(toDay), toSecond / 3600,
                                             toSecond / 60 % 60, toSecond % 60);
        if (!SameFields(t, expected)) {
            ADD_FAILURE() << before << " + " << n << " s gave " << Describe(t) << " instead of "
                          << Describe(expected);
            return;
        }
    }
}

} // namespace
