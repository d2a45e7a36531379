// The four date and time parsers. They read only their argument (and the current local year
// for a date typed without one) and keep no state. A null text reads as the empty text, and
// numbers too long for 32 bits read as the nearest 32-bit value, so no input overflows.
#include <nativesvc/dateparse.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datetime/calendar.h"
#include <nativesvc/datetime.h>
#include <nativesvc/fields.h>

using nsvc::calendar::CurrentLocalYear;
using nsvc::calendar::kMonthAbbreviations;
using nsvc::calendar::WidenTwoDigitYear;

namespace {

// A field is read from at most its first 99 characters.
constexpr int kFieldBuffer = 100;

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

int Clamp32(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The decimal integer at the start of text, as atoi reads it (blanks and a sign allowed).
int LeadingInt(const char* text) {
    return Clamp32(std::strtoll(text, nullptr, 10));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The year of a field when it is not empty, else the current local year; two digits widened.
int FieldYear(const char* text, char separator, int field) {
    char buffer[kFieldBuffer];
    int length = GetField(text, separator, field, field, buffer, sizeof buffer);
    return WidenTwoDigitYear(length > 0 ? LeadingInt(buffer) : CurrentLocalYear());
}

// The date integer when year, month and day make a real date of 1900..2999, else 1 for the
// year, 2 for the month or 3 for the day.
int CheckDate(int year, int month, int day) {
    if (year < 1900 || year > 2999) return 1;
    if (month < 1 || month > 12) return 2;
    if (day < 1 || day > DaysInMonth(year, month)) return 3;
    return year * 10000 + month * 100 + day;
}

// CheckDate with the negative codes of ParseDate.
int CheckDateNegative(int year, int month, int day) {
    int result = CheckDate(year, month, day);
    return result <= 3 ? -result : result;
}

// The number of the last abbreviation that is a prefix of the word or has the word as its
// prefix (case ignored, blanks and tabs around the word dropped), or `none`.
int MonthOfWord(const char* word, int none) {
    char trimmed[kFieldBuffer];
    while (*word == ' ' || *word == '\t') ++word;
    int n = std::snprintf(trimmed, sizeof trimmed, "%s", word);
    if (n > kFieldBuffer - 1) n = kFieldBuffer - 1;
    while (n > 0 && (trimmed[n - 1] == ' ' || trimmed[n - 1] == '\t')) trimmed[--n] = '\0';
    int month = none;
    for (int i = 0; i < 12; ++i)
        if (CompareText(trimmed, kMonthAbbreviations[i], 0) == 0) month = i + 1;
    return month;
}

// The time of a number typed without colon: an hour alone, hhmm or (from 2400) hhmmss.
int TimeOfNumber(int v) {
    int64_t t = v;
    if (t < 24) t *= 100;
    if (t >= 2400) return Clamp32(t);
    return Clamp32(t * 100);
}

// Reads h:m[:s] into hms. Returns 0, or -1, -2, -3 for the hour, minute, second.
int ReadColonTime(const char* text, int hms[3]) {
    static const int kLimits[3] = {23, 59, 59};
    for (int i = 0; i < 3; ++i) {
        hms[i] = GetFieldInt(text, ':', i + 1);
        if (hms[i] < 0 || hms[i] > kLimits[i]) return -(i + 1);
    }
    return 0;
}

int TimeInt(const int hms[3]) {
    return hms[0] * 10000 + hms[1] * 100 + hms[2];
}

// The text's leading floating-point number as atof reads it in the "C" locale: white space, a
// sign, then a decimal or 0x hexadecimal number, "inf" or "nan". The host's own locale (a
// decimal comma) must not change what a web page's "9.5" means, so the C runtime is not asked.
// A number beyond double's range, too large or too small, gives 0: a whole number, as its
// caller takes either (TimeOfNumber of the leading integer).
double ReadDecimal(const char* text) {
    text += std::strspn(text, " \t\n\v\f\r");
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    std::chars_format format = std::chars_format::general;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        std::strchr("0123456789abcdefABCDEF.", text[2]) != nullptr && text[2] != '\0') {
        text += 2;
        format = std::chars_format::hex;
    }
    double value = 0;
    const char* end = text + std::strlen(text);
    std::from_chars_result read = std::from_chars(text, end, value, format);
    if (read.ec != std::errc()) return 0; // no number, or beyond double's range either way
    return negative ? -value : value;
}

// A number with a fraction of an hour (9.5 is 09:30:00), or TimeOfNumber of a whole one.
int TimeOfDecimalHours(const char* text) {
    double read = ReadDecimal(text);
    float x = std::fabs(read) > FLT_MAX ? static_cast<float>(read > 0 ? INFINITY : -INFINITY)
                                        : static_cast<float>(read);
    float whole = std::trunc(x);
    if (!std::isfinite(x) || x == whole) return TimeOfNumber(LeadingInt(text));
    // A float with a fraction is below 2^23, so these conversions cannot overflow.
    int hours = static_cast<int>(whole);
    int seconds = static_cast<int>((x - whole) * 3600.0f);
    return Clamp32(static_cast<int64_t>(hours) * 10000 + seconds / 60 * 100 + seconds % 60);
}

// yymmdd (or any number of digits in front of mmdd), taken without month or day check.
int DateOfNumber(const char* text, int v) {
    if (FindChar(text[0], "0123456789") < 0) return -1;
    int front = v / 10000;
    int year = WidenTwoDigitYear(front);
    if (year < 1900 || year > 2999) return -1;
    return v + (year - front) * 10000;
}

} // namespace

int ParseDate(const char* text) {
    text = OrEmpty(text);
    int v = LeadingInt(text);
    if (v >= 18000000 && v <= 29991231) return v;
    if (FieldCount(text, '/') == 1) {
        if (FieldCount(text, '-') != 3) return DateOfNumber(text, v);
        return CheckDateNegative(WidenTwoDigitYear(GetFieldInt(text, '-', 1)),
                                 GetFieldInt(text, '-', 2), GetFieldInt(text, '-', 3));
    }
    return CheckDateNegative(FieldYear(text, '/', 3), GetFieldInt(text, '/', 1),
                             GetFieldInt(text, '/', 2));
}

int ParseTime(const char* text) {
    text = OrEmpty(text);
    if (FieldCount(text, ':') < 2) return TimeOfNumber(LeadingInt(text));
    int hms[3];
    if (int error = ReadColonTime(text, hms)) return error;
    // Only "PM" is looked at: 12:15AM and 12:15PM are both a quarter past noon.
    if (FindText(text, "PM") >= 0 && hms[0] < 12) hms[0] += 12;
    return TimeInt(hms);
}

int ParseTimeDecimal(const char* text) {
    text = OrEmpty(text);
    if (FieldCount(text, ':') < 2) return TimeOfDecimalHours(text);
    int hms[3];
    if (int error = ReadColonTime(text, hms)) return error;
    return TimeInt(hms);
}

int ParseDateFields(const char* text, int yearField, int monthField, int dayField, char separator) {
    text = OrEmpty(text);
    int v = LeadingInt(text);
    if (IsValidDateInt(v)) return v;
    char field[kFieldBuffer];
    char working[64];
    if (FieldCount(text, '-') >= 3 && monthField == 2) {
        // day-Mon-year becomes year/month/day.
        GetField(text, '-', 2, 2, field, sizeof field);
        int month = MonthOfWord(field, LeadingInt(field));
        int year = WidenTwoDigitYear(GetFieldInt(text, '-', 3));
        std::snprintf(working, sizeof working, "%d/%d/%d", year, month, v);
        text = working;
        yearField = 1;
        dayField = 3;
        separator = '/';
    } else if (yearField == -1) {
        // "Mon day" becomes /month/day, with the year left to the current one.
        if (GetField(text, ' ', 1, 1, field, sizeof field) <= 0) return 1;
        int month = MonthOfWord(field, 0);
        if (month == 0) return 2;
        std::snprintf(working, sizeof working, "/%d/%d", month, GetFieldInt(text, ' ', 2));
        text = working;
        yearField = 1;
    }
    int year = FieldYear(text, separator, yearField);
    GetField(text, separator, monthField, monthField, field, sizeof field);
    const char* word = field;
    while (*word == ' ' || *word == '\t') ++word;
    int month = MonthOfWord(word, IsDigit(*word) ? LeadingInt(word) : 0);
    return CheckDate(year, month, GetFieldInt(text, separator, dayField));
}
