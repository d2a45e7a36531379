// DateTime: a six-byte calendar date and time of day to the second (no zone), its calendar
// arithmetic, integer forms and text styles.
#pragma once
#include <cstdint>

#include <nativesvc/api.h>
#include <nativesvc/wintypes.h>
#include <nativesvc/ctxt.h>

/// true when 19000101 <= date <= 29991231 (a range test only: 20230231 passes).
NSVC_API bool IsValidDateInt(int date);
/// true when 0 <= time <= 240000 (a range test only: 240000 and 95999 pass).
NSVC_API bool IsValidTimeInt(int time);
/// 28 to 31 by the Gregorian leap rule, or 0 when \p month is outside 1..12.
NSVC_API int DaysInMonth(int year, int month) noexcept;
/// The month's name (abbreviated "Jan".."Dec" when \p abbreviated is not 0, else "January"..
/// "December"), or "?%d" with the number outside 1..12:
///
///     MonthName(9, t, 0);  // "September"
///     MonthName(13, t, 1); // "?13"
NSVC_API void MonthName(int month, CTxt& text, int abbreviated);

/// A date and time of day to the second, without zone: year - 1900, month, day, hour, minute,
/// second, one unsigned byte each, in this order (the order they are stored in files). All
/// zero is the empty value, which is also what a new value holds. Only years 1900..2155 fit.
///
/// Operations do not enforce validity unless they say so: Set stores 31 February or 24:00:00,
/// and IsValid then reports false. No operation allocates or throws.
///
///     DateTime d;
///     d.Set(20240105, 93005);  // 2024-01-05 09:30:05
///     d.AddDays(-5);           // 2023-12-31 09:30:05
///     d.ToText(text, 0);       // "20231231 09:30:05"
class NSVC_API DateTime {
  public:
    /// The years a value can hold.
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 1900 + 255;
    /// The most characters any text style writes, for any six bytes.
    static constexpr int kMaxTextLength = 26;

    DateTime() = default;

    /// Makes the value empty (all six fields 0).
    void Clear();
    /// true when all six fields are 0.
    bool IsEmpty() const;
    /// true when month is 1..12, day 1..DaysInMonth, hour <= 23, minute and second <= 59.
    bool IsValid() const;
    /// Year offset + 1900, valid or not.
    int Year() const { return m_year + kFirstYear; }
    /// hour * 10000 + minute * 100 + second, valid or not.
    int TimeAsInt() const;
    /// hour * 3600 + minute * 60 + second, valid or not.
    int SecondsOfDay() const;
    /// form 0 (or positive other than 1): yyyymmdd; 1: (year - 1900) * 10000 + mmdd; both 0
    /// when the value is invalid. -1: the short form, -2 and below: yyyymmdd, both unchecked.
    int DateAsInt(int form = 0) const;
    /// DateAsInt(0) * 1000000 + TimeAsInt(): 20240105093005, or the time alone when invalid.
    uint64_t AsInt64() const;

    /// Stores a date integer (yyyymmdd) and a time integer (hhmmss), range-checked only. A bad
    /// time logs "Invalid Time: %d" and changes nothing; a bad date (outside 19000101..21551231)
    /// logs "Invalid Date: %d" after the time was stored, so the old date stays with the new
    /// time. \returns 0 done, -1 bad date, -2 bad time.
    int Set(int date, int time);
    /// Set(date, TimeAsInt()): replaces the date, keeps the time of day.
    int SetDate(int date);
    /// Takes year, month, day, hour, minute and second from \p st (weekday and milliseconds
    /// ignored). A year outside 1900..2155 or a field above 255 cannot be held: the value is
    /// then left unchanged. \returns 0 when the stored value is valid, -1 when not or refused.
    int FromSystemTime(const SYSTEMTIME& st);
    /// Fills \p st from the fields, with the weekday (Sunday 0) and 0 milliseconds.
    void ToSystemTime(SYSTEMTIME& st) const;
    /// The value becomes the current local time. When the clock cannot be converted (or its
    /// year does not fit), month and day become 0 and hour, minute and second 255: invalid.
    void SetNow();
    /// Moves the date by \p n days (negative: backwards); the time of day stays. The date
    /// stops at 1900-01-01 or 2155-12-31 instead of leaving the years a value can hold.
    /// Invalid dates step as a day-by-day walk would: 31 February + 1 is 1 March, month 13
    /// + 1 is 1 January of the next year.
    void AddDays(int n);
    /// Moves the value by \p n seconds across days as needed. It stops at 1900-01-01 00:00:00
    /// or 2155-12-31 23:59:59 instead of leaving the years a value can hold.
    void AddSeconds(int n);
    /// Day of the week: Sunday 0 .. Saturday 6, or with \p mondayFirst Monday 0 .. Sunday 6.
    /// A month 0 counts no months before the day, a month above 12 the whole year.
    int Weekday(int mondayFirst) const;
    /// Julian day number of the date: 2000-01-01 is 2451545.
    int JulianDay() const;
    /// Compares field by field (year, month, day, hour, minute, second); \p fieldCount 1..5
    /// stops after that many fields, anything else compares all six. A null \p other stands
    /// for the current local time. \returns -1 this is earlier, 0 equal, 1 later.
    int Compare(const DateTime* other, int fieldCount = 6) const;
    /// Seconds from this value to \p other (positive when other is later); a null or empty
    /// \p other stands for the current local time.
    int64_t SecondsTo(const DateTime* other) const;
    /// SecondsTo(other) / 86400 in single precision: 12 hours is 0.5.
    float DaysTo(const DateTime* other) const;
    /// Replaces \p text with the value written in style 0..30 (see the README for the
    /// table), field by field without correction. A larger style leaves \p text untouched.
    /// No block is taken when \p text already has room.
    void ToText(CTxt& text, unsigned style) const;
    /// Same, into \p out, which has room for kMaxTextLength + 1 bytes, terminated.
    /// \returns the length, or -1 (nothing written) for a larger style.
    int ToText(char* out, unsigned style) const;

    // The six fields, in file order.
    BYTE m_year = 0; ///< year - 1900
    BYTE m_month = 0;
    BYTE m_day = 0;
    BYTE m_hour = 0;
    BYTE m_minute = 0;
    BYTE m_second = 0;
};
static_assert(sizeof(DateTime) == 6, "DateTime is six bytes");
