// Parsers that read dates and times from text into the integer forms DateTime::Set takes:
// a date integer (yyyymmdd) and a time integer (hhmmss), or a small error code.
#pragma once
#include <nativesvc/api.h>

/// Reads a date as people type it: a number yyyymmdd (18000000..29991231, returned as it is)
/// or yymmdd, year-month-day with hyphens, or month/day[/year] with slashes (no year: the
/// current local year). Years below 70 mean 20yy, below 100 19yy; 1900..2999 are accepted.
/// \returns the date integer, or -1 bad year or not a date, -2 bad month, -3 bad day.
///
///     ParseDate("24-02-29") == 20240229;  ParseDate("1/5/24") == 20240105
NSVC_API int ParseDate(const char* text);

/// Reads a time: h:m[:s] with an optional "PM" that adds 12 to hours below 12, or a number
/// without colon: an hour (below 24), hhmm, or hhmmss (2400 and above, returned unchecked).
/// \returns the time integer, or -1 hour above 23, -2 minute above 59, -3 second above 59.
///
///     ParseTime("2:30:15 PM") == 143015;  ParseTime("930") == 93000
NSVC_API int ParseTime(const char* text);

/// Reads a date whose year, month and day are fields \p yearField, \p monthField and
/// \p dayField of \p text cut at \p separator; the month may be a word ("January", "jan",
/// "Sept"). Also reads day-Mon-year ("05-Jan-24", when \p monthField is 2) and, with
/// \p yearField -1, "Mon day" in the current local year (pass 2, 3 and '/' for the others).
/// A plain date integer in 19000101..29991231 is returned as it is.
/// \returns the date integer (at least 19000101), or 1 bad year (or no month word), 2 bad
/// month, 3 bad day.
///
///     ParseDateFields("January/5/2024", 3, 1, 2, '/') == 20240105
///     ParseDateFields("05-Jan-24", 1, 2, 3, '/') == 20240105
NSVC_API int ParseDateFields(const char* text, int yearField, int monthField, int dayField,
                             char separator);

/// As ParseTime without the "PM" rule, and a number without colon may carry a fraction of an
/// hour: "9.5" is 09:30:00, "14.25" 14:15:00.
/// \returns the time integer, or -1 hour above 23, -2 minute above 59, -3 second above 59.
NSVC_API int ParseTimeDecimal(const char* text);
