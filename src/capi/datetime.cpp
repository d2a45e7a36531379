// The C interface over DateTime: the six-byte value crosses as nsvc_datetime (the same bytes in
// the same order), with its arithmetic, the text styles, the month names and the four parsers.
#include "capi/guard.h"

#include <nativesvc/dateparse.h>

using nsvc::capi::FromDateTime;
using nsvc::capi::Guard;
using nsvc::capi::ToDateTime;

namespace {

/// Runs \p op on a copy of the caller's value; a null value gives NSVC_E_ARGUMENT.
template <class Op>
int32_t Read(const nsvc_datetime* value, Op&& op) {
    // The null test must come before ToDateTime, which takes a reference and reads all six fields.
    // What op returns goes back unchanged, so a plain answer and an error code share the one
    // return value.
    if (value == nullptr) return NSVC_E_ARGUMENT;
    DateTime d = ToDateTime(*value);
    return Guard([&]() -> int32_t { return op(d); });
}

/// Runs \p op on the caller's value and stores what it made of it.
template <class Op>
int32_t Change(nsvc_datetime* value, Op&& op) {
    // A null value is refused before op runs, so the operation has no effect at all in that case.
    if (value == nullptr) return NSVC_E_ARGUMENT;
    DateTime d = ToDateTime(*value);
    // The copy d lives outside the guarded call, so it is still there after an exception has
    // become an error code. The write-back below therefore runs whatever the result: the caller's
    // six bytes receive the state op left in d, even when the result is an error.
    int32_t result = Guard([&]() -> int32_t { return op(d); });
    FromDateTime(d, *value);
    return result;
}

/// The other value of a comparison: null stays null (the service's "now").
const DateTime* OtherOf(const nsvc_datetime* other, DateTime& copy) {
    // The pointer returned for a non-null value points into copy, so the caller has to keep copy
    // alive until the comparison is done. For null, copy is left untouched.
    if (other == nullptr) return nullptr;
    copy = ToDateTime(*other);
    return &copy;
}

} // namespace

extern "C" {

int32_t nsvc_datetime_is_valid_date_int(int32_t date) {
    return IsValidDateInt(date) ? 1 : 0;
}

int32_t nsvc_datetime_is_valid_time_int(int32_t time) {
    return IsValidTimeInt(time) ? 1 : 0;
}

int32_t nsvc_datetime_days_in_month(int32_t year, int32_t month) {
    return DaysInMonth(year, month);
}

int32_t nsvc_datetime_month_name(int32_t month, int32_t abbreviated, char* out, int32_t out_size,
                                 int32_t* needed) {
    // The name is built in a CTxt first because its length is needed before the caller's buffer
    // may be touched. For a three-letter name needed becomes 4: a buffer of 4 gets the text and
    // the result is 3, while a buffer of 3 becomes the empty text and the result is
    // NSVC_E_BUFFER_TOO_SMALL.
    return Guard([&] {
        CTxt name;
        MonthName(month, name, abbreviated);
        return nsvc::capi::PutText(name.Text(), static_cast<size_t>(name.Length()), name.Length(),
                                   out, out_size, needed);
    });
}

int32_t nsvc_datetime_clear(nsvc_datetime* value) {
    return Change(value, [](DateTime& d) {
        d.Clear();
        return 0;
    });
}

int32_t nsvc_datetime_is_empty(const nsvc_datetime* value) {
    return Read(value, [](const DateTime& d) { return d.IsEmpty() ? 1 : 0; });
}

int32_t nsvc_datetime_is_valid(const nsvc_datetime* value) {
    return Read(value, [](const DateTime& d) { return d.IsValid() ? 1 : 0; });
}

int32_t nsvc_datetime_year(const nsvc_datetime* value) {
    return Read(value, [](const DateTime& d) { return d.Year(); });
}

int32_t nsvc_datetime_time_as_int(const nsvc_datetime* value) {
    return Read(value, [](const DateTime& d) { return d.TimeAsInt(); });
}

int32_t nsvc_datetime_seconds_of_day(const nsvc_datetime* value) {
    return Read(value, [](const DateTime& d) { return d.SecondsOfDay(); });
}

int32_t nsvc_datetime_date_as_int(const nsvc_datetime* value, int32_t form) {
    return Read(value, [&](const DateTime& d) { return d.DateAsInt(form); });
}

int32_t nsvc_datetime_as_int64(const nsvc_datetime* value, uint64_t* out) {
    // The result has its own 64-bit slot, which leaves the return value free for status. It is
    // written only inside the guarded call, so a null value leaves it as it was.
    if (out == nullptr) return NSVC_E_ARGUMENT;
    return Read(value, [&](const DateTime& d) {
        *out = d.AsInt64();
        return 0;
    });
}

int32_t nsvc_datetime_set(nsvc_datetime* value, int32_t date, int32_t time) {
    return Change(value, [&](DateTime& d) { return d.Set(date, time); });
}

int32_t nsvc_datetime_set_date(nsvc_datetime* value, int32_t date) {
    return Change(value, [&](DateTime& d) { return d.SetDate(date); });
}

int32_t nsvc_datetime_from_system_time(nsvc_datetime* value, const nsvc_systemtime* st) {
    if (st == nullptr) return NSVC_E_ARGUMENT;
    // The initialiser goes by position, so it must keep the SYSTEMTIME order, in which the day of
    // the week stands before the day of the month.
    SYSTEMTIME s{st->year, st->month,  st->day_of_week, st->day,
                 st->hour, st->minute, st->second,      st->milliseconds};
    return Change(value, [&](DateTime& d) { return d.FromSystemTime(s); });
}

int32_t nsvc_datetime_to_system_time(const nsvc_datetime* value, nsvc_systemtime* st) {
    if (st == nullptr) return NSVC_E_ARGUMENT;
    return Read(value, [&](const DateTime& d) {
        // Zeroed first, so that a field ToSystemTime does not set reaches the caller as 0.
        SYSTEMTIME s{};
        d.ToSystemTime(s);
        *st = nsvc_systemtime{s.wYear, s.wMonth,  s.wDayOfWeek, s.wDay,
                              s.wHour, s.wMinute, s.wSecond,    s.wMilliseconds};
        return 0;
    });
}

int32_t nsvc_datetime_set_now(nsvc_datetime* value) {
    return Change(value, [](DateTime& d) {
        d.SetNow();
        return 0;
    });
}

int32_t nsvc_datetime_add_days(nsvc_datetime* value, int32_t days) {
    return Change(value, [&](DateTime& d) {
        d.AddDays(days);
        return 0;
    });
}

int32_t nsvc_datetime_add_seconds(nsvc_datetime* value, int32_t seconds) {
    return Change(value, [&](DateTime& d) {
        d.AddSeconds(seconds);
        return 0;
    });
}

int32_t nsvc_datetime_weekday(const nsvc_datetime* value, int32_t monday_first) {
    return Read(value, [&](const DateTime& d) { return d.Weekday(monday_first); });
}

int32_t nsvc_datetime_julian_day(const nsvc_datetime* value) {
    return Read(value, [](const DateTime& d) { return d.JulianDay(); });
}

int32_t nsvc_datetime_compare(const nsvc_datetime* value, const nsvc_datetime* other,
                              int32_t field_count) {
    // Declared out here because o may point to it while the lambda below runs.
    DateTime copy;
    const DateTime* o = OtherOf(other, copy);
    return Read(value, [&](const DateTime& d) { return d.Compare(o, field_count); });
}

int32_t nsvc_datetime_seconds_to(const nsvc_datetime* value, const nsvc_datetime* other,
                                 int64_t* out) {
    if (out == nullptr) return NSVC_E_ARGUMENT;
    DateTime copy;
    const DateTime* o = OtherOf(other, copy);
    return Read(value, [&](const DateTime& d) {
        *out = d.SecondsTo(o);
        return 0;
    });
}

int32_t nsvc_datetime_days_to(const nsvc_datetime* value, const nsvc_datetime* other, float* out) {
    if (out == nullptr) return NSVC_E_ARGUMENT;
    DateTime copy;
    const DateTime* o = OtherOf(other, copy);
    return Read(value, [&](const DateTime& d) {
        *out = d.DaysTo(o);
        return 0;
    });
}

int32_t nsvc_datetime_to_text(const nsvc_datetime* value, int32_t style, char* out,
                              int32_t out_size, int32_t* needed) {
    // The style is checked while still signed, since the later cast would turn a negative one into
    // a huge number.
    if (value == nullptr || style < 0 || style >= NSVC_DATETIME_STYLE_COUNT ||
        !nsvc::capi::BufferUsable(out, out_size))
        return NSVC_E_ARGUMENT;
    // One more than the longest text, for the terminator. The assertion below guarantees that a
    // buffer of NSVC_DATETIME_TEXT_MAX bytes takes the direct path.
    constexpr int32_t kRoom = DateTime::kMaxTextLength + 1;
    static_assert(kRoom <= NSVC_DATETIME_TEXT_MAX);
    DateTime d = ToDateTime(*value);
    // A buffer with room for any style is written in place; a smaller one only from a copy.
    if (out_size >= kRoom) {
        int32_t length = d.ToText(out, static_cast<unsigned>(style));
        if (needed != nullptr) *needed = length + 1;
        return length;
    }
    // ToText is given no buffer size, so a short buffer must never reach it. With a text of 10
    // characters, an out_size of 11 gets the copy and the result 10; an out_size of 8 gets the
    // empty text, with needed set to 11.
    char scratch[kRoom];
    int32_t length = d.ToText(scratch, static_cast<unsigned>(style));
    return nsvc::capi::PutText(scratch, static_cast<size_t>(length), length, out, out_size, needed);
}

int32_t nsvc_datetime_parse_date(const char* text) {
    return Guard([&] { return ParseDate(text); });
}

int32_t nsvc_datetime_parse_time(const char* text) {
    return Guard([&] { return ParseTime(text); });
}

int32_t nsvc_datetime_parse_date_fields(const char* text, int32_t year_field, int32_t month_field,
                                        int32_t day_field, char separator) {
    // The field positions and the separator go to the parser as given; only exceptions are handled
    // here.
    return Guard(
        [&] { return ParseDateFields(text, year_field, month_field, day_field, separator); });
}

int32_t nsvc_datetime_parse_time_decimal(const char* text) {
    return Guard([&] { return ParseTimeDecimal(text); });
}

} // extern "C"
