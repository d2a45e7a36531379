// DateTime: a six-byte calendar date and time of day to the second (no zone), its calendar
// arithmetic, integer forms and text styles.
#pragma once
#include <cstdint>

#include "nsvc_api.h"
#include "platform/wintypes.h"
#include "text/ctxt.h"

/// true when 19000101 <= date <= 29991231 (a range test only).
NSVC_API bool IsValidDateInt(int date);
/// true when 0 <= time <= 240000 (a range test only).
NSVC_API bool IsValidTimeInt(int time);
/// 28 to 31, or 0 when \p month is outside 1..12.
NSVC_API int DaysInMonth(int year, int month);
/// The month's name (abbreviated when \p abbreviated is not 0), or "?%d" outside 1..12.
NSVC_API void MonthName(int month, CTxt& text, int abbreviated);

/// Year - 1900, month, day, hour, minute, second; all zero is the empty value.
class NSVC_API DateTime {
public:
    DateTime() = default;

    void Clear();
    bool IsEmpty() const;
    bool IsValid() const;
    int Year() const { return m_year + 1900; }
    int TimeAsInt() const;
    int SecondsOfDay() const;
    /// form 0 (or positive other than 1): yyyymmdd; 1: short form; both 0 when invalid.
    /// -1: short form, -2 and below: yyyymmdd, without validity check.
    int DateAsInt(int form = 0) const;
    uint64_t AsInt64() const;

    /// \returns 0 done, -1 bad date, -2 bad time.
    int Set(int date, int time);
    int SetDate(int date);
    /// \returns 0 when the stored value is valid, -1 when not.
    int FromSystemTime(const SYSTEMTIME& st);
    void ToSystemTime(SYSTEMTIME& st) const;
    void SetNow();
    void AddDays(int n);
    void AddSeconds(int n);
    int Weekday(int mondayFirst) const;
    int JulianDay() const;
    /// -1 earlier, 0 equal, 1 later; \p other null compares with now.
    int Compare(const DateTime* other, int fieldCount = 6) const;
    int64_t SecondsTo(const DateTime* other) const;
    float DaysTo(const DateTime* other) const;
    /// Writes the value in style 0..30; a larger style leaves \p text untouched.
    void ToText(CTxt& text, unsigned style) const;

    // The six fields, in file order.
    BYTE m_year = 0; ///< year - 1900
    BYTE m_month = 0;
    BYTE m_day = 0;
    BYTE m_hour = 0;
    BYTE m_minute = 0;
    BYTE m_second = 0;
};
static_assert(sizeof(DateTime) == 6, "DateTime is six bytes");
