// DateTime arithmetic: stepping by days and seconds, weekday, Julian day number, comparison
// and differences.
#include <cstdint>

#include "datetime/calendar.h"
#include "datetime/setfields.h"
#include <nativesvc/datetime.h>

using nsvc::calendar::DateOfDayNumber;
using nsvc::calendar::DayNumber;
using nsvc::calendar::DaysBeforeMonth;
using nsvc::calendar::MonthLength;
using nsvc::calendar::TableDayNumber;
using nsvc::datetime::SetDateFields;
using nsvc::datetime::SetTimeOfDay;

namespace {
constexpr int kSecondsPerDay = 86400;
constexpr int kLastDayNumber = DayNumber(DateTime::kLastYear, 12, 31);

// The result is what walking one day at a time gives (the first step forward from an invalid
// date lands on a real one; backwards, the walk stays in the month until day 0 turns into the
// last day of the month before), reached in O(1) through the day number. Returns -1 or 1 when
// the date stopped at the first or last day of the range, else 0.
int MoveDays(DateTime& value, int64_t n) {
    int y = value.Year(), m = value.m_month;
    int64_t d = value.m_day;
    if (n > 0) {
        if (m >= 1 && m <= 12 && d + n <= MonthLength(y, m)) {
            value.m_day = static_cast<BYTE>(d + n);
            return 0;
        }
        if (++d > MonthLength(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
        --n;
    } else {
        int64_t k = -n;
        if (k < d) {
            value.m_day = static_cast<BYTE>(d - k);
            return 0;
        }
        k -= d;
        // Month 0 counts as the month before January.
        if (--m < 1) {
            m = 12;
            --y;
        }
        if (m > 12) {
            if (k == 0) {
                value.m_month = static_cast<BYTE>(m);
                value.m_day = 0; // the length of a month beyond December
                return 0;
            }
            m = 12;
        }
        d = MonthLength(y, m);
        n = -k;
    }
    int64_t target = TableDayNumber(y, m, static_cast<int>(d)) + n;
    int side = 0;
    if (target < 0) {
        target = 0;
        side = -1;
    } else if (target > kLastDayNumber) {
        target = kLastDayNumber;
        side = 1;
    }
    int day = 0;
    DateOfDayNumber(static_cast<int>(target), y, m, day);
    SetDateFields(value, y, m, day);
    return side;
}
} // namespace

void DateTime::AddDays(int n) {
    if (n != 0) MoveDays(*this, n);
}

void DateTime::AddSeconds(int n) {
    int64_t t = static_cast<int64_t>(SecondsOfDay()) + n;
    int64_t days = t / kSecondsPerDay;
    if (t % kSecondsPerDay < 0) --days;
    SetTimeOfDay(*this, static_cast<int>(t - days * kSecondsPerDay));
    if (days == 0) return;
    int side = MoveDays(*this, days);
    if (side > 0) SetTimeOfDay(*this, kSecondsPerDay - 1);
    if (side < 0) SetTimeOfDay(*this, 0);
}

int DateTime::Weekday(int mondayFirst) const {
    int y = Year();
    int january1 = (7 + y + (y + 3) / 4 - (y - 1701) / 100 + (y - 1601) / 400) % 7;
    int sum = january1 + DaysBeforeMonth(y, m_month) + (m_day > 1 ? m_day - 1 : 0);
    int sundayFirst = sum % 7;
    return mondayFirst != 0 ? (sundayFirst + 6) % 7 : sundayFirst;
}

int DateTime::JulianDay() const {
    int jy = Year(), jm = m_month + 1;
    if (m_month <= 2) {
        jy -= 1;
        jm = m_month + 13;
    }
    // floor(365.25 * jy) and floor(30.6001 * jm), exactly, in integers (jy and jm are positive).
    int j = 1461 * jy / 4 + 306001 * jm / 10000 + m_day + 1720995;
    int a = jy / 100;
    return j + 2 - a + a / 4;
}

int DateTime::Compare(const DateTime* other, int fieldCount) const {
    DateTime now;
    if (other == nullptr) {
        now.SetNow();
        other = &now;
    }
    const BYTE mine[6] = {m_year, m_month, m_day, m_hour, m_minute, m_second};
    const BYTE theirs[6] = {other->m_year, other->m_month,  other->m_day,
                            other->m_hour, other->m_minute, other->m_second};
    int count = fieldCount >= 1 && fieldCount <= 5 ? fieldCount : 6;
    for (int i = 0; i < count; ++i)
        if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? -1 : 1;
    return 0;
}

int64_t DateTime::SecondsTo(const DateTime* other) const {
    DateTime now;
    if (other == nullptr || other->IsEmpty()) {
        now.SetNow();
        other = &now;
    }
    int64_t days = static_cast<int64_t>(other->JulianDay()) - JulianDay();
    return days * kSecondsPerDay + (other->SecondsOfDay() - SecondsOfDay());
}

float DateTime::DaysTo(const DateTime* other) const {
    return static_cast<float>(static_cast<float>(SecondsTo(other)) / 86400.0);
}
