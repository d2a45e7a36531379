/* nativesvc.h: the library's plain C interface, for hosts that are not C++ (a JVM through JNI, C
   programs, other languages' foreign-function layers). Plain types only, no exception crosses it,
   every name exported undecorated from nativesvc.dll and libnativesvc.so. C99 and later, C++. */
#ifndef NATIVESVC_NATIVESVC_H
#define NATIVESVC_NATIVESVC_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(NSVC_BUILDING_LIBRARY)
#define NSVC_C_API __declspec(dllexport)
#elif defined(NSVC_STATIC)
#define NSVC_C_API
#else
#define NSVC_C_API __declspec(dllimport)
#endif
#else
#define NSVC_C_API __attribute__((visibility("default")))
#endif

#if defined(__GNUC__) && defined(_WIN32) && !defined(__clang__)
/* The library formats with the C99-conforming printf family on Windows too (clang knows no
   gnu_printf: its printf check is the C99 one there). */
#define NSVC_C_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define NSVC_C_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define NSVC_C_PRINTF(fmt, args)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * ----------------------------------------------------------------------------------------------
 * Conventions
 * ----------------------------------------------------------------------------------------------
 * Results. Every call that has a result gives it as the service gives it: counts, lengths,
 * codes, the Windows error codes of the registry calls, the exit code of a waited-for program.
 * The interface adds four errors of its own, in a range no service uses (NSVC_E_FIRST ..
 * NSVC_E_LAST, -1900000099 .. -1900000001): below every negated Windows error code, and not an
 * error value of the platform's status or result families. Only a program's exit code could
 * take one of these values; a host that waits for programs which exit that way cannot tell
 * them apart.
 *
 * Caller buffers. A call that writes a short text takes (char* out, int32_t out_size,
 * int32_t* needed). \p needed, when not null, always receives the bytes the whole text takes
 * with its terminating zero. When it fits (needed <= out_size) the text is written, terminated,
 * and the service's result comes back; when it does not, no byte of the text is left in \p out
 * (it holds the empty text: every byte the call wrote is zeroed again) and the call gives
 * NSVC_E_BUFFER_TOO_SMALL. A null \p out with out_size 0 is the way to ask for the size alone
 * (the call then gives NSVC_E_BUFFER_TOO_SMALL and \p needed). A text of INT32_MAX bytes or more
 * fits no buffer: \p needed then holds INT32_MAX and the call gives NSVC_E_BUFFER_TOO_SMALL.
 *
 * Sizes and lengths. A negative size or length gives NSVC_E_ARGUMENT; a length, or a text of the
 * host's, that no library text can hold (more than INT32_MAX - 2 bytes) gives NSVC_E_NO_MEMORY
 * with the text unchanged. Both are checked before a byte is read or written.
 *
 * Library-owned texts. Unbounded results (HTTP bodies, file contents, messages) go into an
 * nsvc_text, made with nsvc_text_new and released with nsvc_text_free; its bytes are read with
 * nsvc_text_data and nsvc_text_length and stay valid until the text is next changed or freed.
 *
 * Null arguments. A null text pointer gives NSVC_E_ARGUMENT unless the call says how it reads
 * one (the comparison, search and field calls and the parsers keep their services' rules for
 * null texts). A null pointer to a value the call must fill gives NSVC_E_ARGUMENT.
 *
 * Versions. NSVC_C_ABI_VERSION is the interface a caller was compiled against and
 * nsvc_abi_version() the one the loaded library has; within one major version the interface
 * only grows (calls and constants are added, none changes), so a library of the same major and
 * an equal or higher minor serves the caller.
 */

/* ---------------------------------------------------------------------------------------------
 * Versions and the interface's own errors
 * ------------------------------------------------------------------------------------------- */

/** Major version of the C interface: changes only when a call or type changes incompatibly. */
#define NSVC_C_ABI_VERSION_MAJOR 1
/** Minor version: grows when calls or constants are added. */
#define NSVC_C_ABI_VERSION_MINOR 1
/** The two in one number: major * 65536 + minor. */
#define NSVC_C_ABI_VERSION ((NSVC_C_ABI_VERSION_MAJOR << 16) | NSVC_C_ABI_VERSION_MINOR)

/** A null or otherwise unusable argument (a null text, a style or size out of range). */
#define NSVC_E_ARGUMENT (-1900000001)
/** The caller's buffer cannot hold the result; it holds the empty text; see \p needed. */
#define NSVC_E_BUFFER_TOO_SMALL (-1900000002)
/** Memory ran out; the call changed nothing it reports on. */
#define NSVC_E_NO_MEMORY (-1900000003)
/** An unexpected failure inside the library was caught at the interface. */
#define NSVC_E_INTERNAL (-1900000004)
/** The HTTP session could not be opened (see nsvc_http_get). */
#define NSVC_E_HTTP_SESSION (-1900000005)
/** The lowest and highest values the interface keeps for its own errors. */
#define NSVC_E_FIRST (-1900000099)
#define NSVC_E_LAST (-1900000001)
/** true when \p code is one of the interface's own errors. */
#define NSVC_IS_INTERFACE_ERROR(code) ((code) >= NSVC_E_FIRST && (code) <= NSVC_E_LAST)

/// The loaded library's C interface version (NSVC_C_ABI_VERSION of its build).
///
///     if ((nsvc_abi_version() >> 16) != NSVC_C_ABI_VERSION_MAJOR) refuse();
NSVC_C_API int32_t nsvc_abi_version(void);
/// The loaded library's version, "major.minor.patch" (static, never null).
NSVC_C_API const char* nsvc_library_version(void);
/// The loaded library's version as major * 10000 + minor * 100 + patch.
NSVC_C_API int32_t nsvc_library_version_number(void);
/// A short name for one of the interface's errors ("NSVC_E_ARGUMENT"...), or null for any
/// other value (the services' results have their own meaning per call).
NSVC_C_API const char* nsvc_error_name(int32_t code);

/* ---------------------------------------------------------------------------------------------
 * Library-owned text
 * ------------------------------------------------------------------------------------------- */

/** A growable narrow text owned by the library. Opaque; one per caller at a time. */
typedef struct nsvc_text nsvc_text;

/// A new empty text, or null when memory runs out. Release it with nsvc_text_free.
NSVC_C_API nsvc_text* nsvc_text_new(void);
/// Releases \p text and its bytes; null is ignored.
NSVC_C_API void nsvc_text_free(nsvc_text* text);
/// The text's bytes, zero-terminated; "" for an empty or null text. Valid until the text is
/// next changed or freed.
NSVC_C_API const char* nsvc_text_data(const nsvc_text* text);
/// The text's length in bytes (a text may hold NUL bytes within it), or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_text_length(const nsvc_text* text);
/// The content becomes a copy of \p value (null: empty). \returns 0, NSVC_E_ARGUMENT (null
/// text) or NSVC_E_NO_MEMORY (content kept).
NSVC_C_API int32_t nsvc_text_assign(nsvc_text* text, const char* value);
/// The content becomes \p length bytes at \p bytes (which need not be terminated).
/// \returns 0, NSVC_E_ARGUMENT (null text, null bytes with a length above 0, negative
/// length) or NSVC_E_NO_MEMORY.
NSVC_C_API int32_t nsvc_text_assign_bytes(nsvc_text* text, const char* bytes, int32_t length);
/// Adds \p value at the end (null adds nothing). \returns 0 or an interface error
/// (NSVC_E_NO_MEMORY, content kept, when the sum would exceed INT32_MAX - 2 bytes).
NSVC_C_API int32_t nsvc_text_append(nsvc_text* text, const char* value);
/// Adds \p length bytes at \p bytes at the end. \returns 0 or an interface error.
NSVC_C_API int32_t nsvc_text_append_bytes(nsvc_text* text, const char* bytes, int32_t length);
/// Makes the text empty and releases its block. \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_text_clear(nsvc_text* text);
/// Every \p a becomes \p b. \returns the number of replacements.
NSVC_C_API int32_t nsvc_text_replace(nsvc_text* text, char a, char b);
/// Letters A to Z become a to z. \returns 0.
NSVC_C_API int32_t nsvc_text_make_lower(nsvc_text* text);
/// Every '/' becomes '\', a leading pair of backslashes stays, trailing backslashes go.
/// \returns 0.
NSVC_C_API int32_t nsvc_text_make_win_path(nsvc_text* text);
/// Removes every character found in \p set. \returns the new length, -1 for an empty text.
NSVC_C_API int32_t nsvc_text_remove_chars(nsvc_text* text, const char* set);
/// Removes every \p c. \returns the new length, -1 for an empty text.
NSVC_C_API int32_t nsvc_text_remove(nsvc_text* text, char c);
/// Removes leading and trailing runs of \p c. \returns the new length, 0 for an empty text.
NSVC_C_API int32_t nsvc_text_trim(nsvc_text* text, char c);
/// Reversible transformation of the printable characters (see nsvc_str_scramble).
/// \returns the length.
NSVC_C_API int32_t nsvc_text_scramble(nsvc_text* text, int32_t direction, int32_t key);
/// Writes the text's bytes to \p path, appending when \p append is 1. \returns the length, or
/// -1 with the message ("Missing filename", "Cannot open '%s' (%s)") as the text's content.
NSVC_C_API int32_t nsvc_text_save_to_file(nsvc_text* text, const char* path, int32_t append);
/// The content becomes the file's bytes. \returns the length, or -1 with the message as the
/// content ("Cannot open '%s' (%s)", "Cannot read the size of '%s'", "File too large '%s'").
NSVC_C_API int32_t nsvc_text_load_from_file(nsvc_text* text, const char* path);

/* ---------------------------------------------------------------------------------------------
 * Delimited fields
 * ------------------------------------------------------------------------------------------- */

/// Number of fields of \p record cut at \p separator (0 for a null, empty or all-blank record;
/// a separator at the very end closes the last field; a run of blanks counts once when the
/// separator is the blank).
///
///     nsvc_field_count("a,b,", ',') == 2
NSVC_C_API int32_t nsvc_field_count(const char* record, char separator);
/// Fields \p from to \p to (numbered from 1, negative from the end, -1 the last; \p to 0 means
/// \p from; 99 and -99 the last and first field) into \p out, without a separator that ends
/// the copied text. A null record has no fields. Any int32 is a field number: a \p from whose
/// magnitude exceeds the fields (INT32_MIN too) does not exist, a \p to beyond them is clamped
/// to the last or first field. \returns the length; -1 a reversed range; -2 the first field
/// does not exist (the result text is then empty); or an interface error.
///
///     char buf[16];
///     nsvc_field_get("a,b,c", ',', 2, 99, buf, sizeof buf, NULL) == 3;   // "b,c"
NSVC_C_API int32_t nsvc_field_get(const char* record, char separator, int32_t from, int32_t to,
                                  char* out, int32_t out_size, int32_t* needed);
/// As nsvc_field_get, into \p out (replaced whatever the outcome), at most 9,999 characters
/// (a longer field is cut there, as the service does).
NSVC_C_API int32_t nsvc_field_get_text(const char* record, char separator, int32_t from, int32_t to,
                                       nsvc_text* out);
/// Field \p field read as a decimal integer; 0 when missing or empty.
NSVC_C_API int32_t nsvc_field_get_int(const char* record, char separator, int32_t field);

/* ---------------------------------------------------------------------------------------------
 * Comparison and search of plain texts
 * ------------------------------------------------------------------------------------------- */

/// Compares ignoring the case of ASCII letters. Mode 1: whole-text equality; mode 2: does \p b
/// begin with \p a; mode 0 (and any other): does either begin with the other.
/// \returns 0 equal under the mode, 1 a character differs, 2 the lengths differ, 3 a null text.
NSVC_C_API int32_t nsvc_str_compare(const char* a, const char* b, int32_t mode);
/// Index of the first case-insensitive occurrence of \p sought in \p text, or -1 (also for a
/// null text, and for an occurrence beyond index INT32_MAX); an empty sought text is found at 0.
NSVC_C_API int32_t nsvc_str_find(const char* text, const char* sought);
/// Index of the first \p c in \p text, or -1 (also for the terminator and a null text).
NSVC_C_API int32_t nsvc_str_find_char(char c, const char* text);
/// Reversible transformation of the printable characters (32 to 126) of \p length bytes at
/// \p chars, in place; a key below 1 acts as 1; direction non-zero then 0 with the same key
/// restores the text. It obfuscates; it does not encrypt. \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_str_scramble(char* chars, int32_t length, int32_t direction, int32_t key);

/* ---------------------------------------------------------------------------------------------
 * File and environment chores
 * ------------------------------------------------------------------------------------------- */

/// 701 when the environment variable "OS" begins with "WINDOWS_NT" (case ignored), else 9501.
NSVC_C_API int32_t nsvc_env_os_family(void);
/// Creates every folder along \p path; with \p is_file 1 the last component is a file name.
/// \returns 0 when the last folder was made or exists, -1 otherwise.
NSVC_C_API int32_t nsvc_fs_make_dir_path(const char* path, int32_t is_file);
/// Deletes a file. \returns 0 deleted; 1 no such file; -1 the read-only attribute could not be
/// cleared (with \p clear_read_only 1); otherwise minus the Windows error code.
NSVC_C_API int32_t nsvc_fs_remove_file(const char* path, int32_t clear_read_only);
/// Size of the file in bytes, or -1 when its status cannot be read (or it exceeds 32 bits).
NSVC_C_API int32_t nsvc_fs_file_size(const char* path);
/// In place: backslashes become '/', then every '/' at the end is removed. \returns the new
/// length, or NSVC_E_ARGUMENT for null or a path longer than INT32_MAX (left unchanged).
NSVC_C_API int32_t nsvc_fs_normalize_folder(char* path);

/* ---------------------------------------------------------------------------------------------
 * Settings file beside the executable
 * ------------------------------------------------------------------------------------------- */

/// The running executable's program folder ('/' throughout, no trailing separator).
/// \returns its length, or an interface error.
NSVC_C_API int32_t nsvc_settings_program_folder(char* out, int32_t out_size, int32_t* needed);
/// The settings file's path ("%s/%s.ini"). \returns its length, or an interface error.
NSVC_C_API int32_t nsvc_settings_path(char* out, int32_t out_size, int32_t* needed);
/// The program folder the library would work out for the executable at \p exe_path (folder
/// lower-cased when \p lower_case_folder is non-zero, a last folder debug/release removed).
NSVC_C_API int32_t nsvc_settings_program_folder_of(const char* exe_path, int32_t lower_case_folder,
                                                   char* out, int32_t out_size, int32_t* needed);
/// The settings file's path for the executable at \p exe_path.
NSVC_C_API int32_t nsvc_settings_path_of(const char* exe_path, int32_t lower_case_folder, char* out,
                                         int32_t out_size, int32_t* needed);
/// Reads \p key of \p section (\p default_text when absent; null: empty) from \p file (null:
/// the settings file). \returns the characters of the value, or an interface error.
NSVC_C_API int32_t nsvc_settings_read(const char* section, const char* key,
                                      const char* default_text, const char* file, char* out,
                                      int32_t out_size, int32_t* needed);
/// Makes \p path the settings file from now on, for every call that names no file (as the
/// environment variable NATIVESVC_SETTINGS_FILE does at the first settings access); null or
/// empty returns to the default rule: NATIVESVC_SETTINGS_FILE when set, else the file beside
/// the running executable. \returns 0, or NSVC_E_ARGUMENT for a path of 520 bytes or more
/// (nothing changed).
NSVC_C_API int32_t nsvc_settings_use_file(const char* path);
/// Why this thread's last nsvc_settings_write or nsvc_settings_write_int that gave 0 failed:
/// the Windows code into \p code (ERROR_INVALID_PARAMETER when no file call failed: a section or
/// key the format cannot hold), its line ("rename 'C:/x/a.ini': Permission denied (5)") into
/// \p out. \returns the line's length, or an interface error (NSVC_E_ARGUMENT: null \p code).
NSVC_C_API int32_t nsvc_settings_write_failure(int32_t* code, char* out, int32_t out_size,
                                               int32_t* needed);
/// Writes a key, creating file, section and key as needed. \returns non-zero on success
/// (nsvc_settings_write_failure says why not).
NSVC_C_API int32_t nsvc_settings_write(const char* section, const char* key, const char* value,
                                       const char* file);
/// Writes an integer as "%d" prints it. \returns non-zero on success.
NSVC_C_API int32_t nsvc_settings_write_int(const char* section, const char* key, int32_t value,
                                           const char* file);
/// Reads an integer; a missing key stores the default, a non-canonical value is rewritten.
NSVC_C_API int32_t nsvc_settings_read_int(const char* section, const char* key,
                                          int32_t default_value, const char* file);
/// Reads a YES/NO switch: 1 when the value is "YES" in any case; a missing key stores the
/// default as "YES" or "NO".
NSVC_C_API int32_t nsvc_settings_read_bool(const char* section, const char* key,
                                           int32_t default_flag, const char* file);

/* ---------------------------------------------------------------------------------------------
 * Log writer
 * ------------------------------------------------------------------------------------------- */

/// Writes one line under \p tag at \p level, or carries out a command when \p tag begins with
/// '*' ("*OPENLOG" with the file path as \p text, "*FLUSH", "*CLOSE"). Line breaks in \p text
/// show as '+' (the caller's text is not changed). \returns 0 for a line; for "*OPENLOG" 1
/// opened, -1 a file was already open, -2 the file could not be opened; 0 for the others.
NSVC_C_API int32_t nsvc_log_write(const char* tag, const char* text, int32_t level);
/// Formats a message printf-style (at most 9,999 characters) and writes it as nsvc_log_write
/// does. \returns its result; 0 without writing for an empty message; negative when
/// formatting fails.
NSVC_C_API int32_t nsvc_log_trace(const char* tag, int32_t level, const char* format, ...)
    NSVC_C_PRINTF(3, 4);
/// The path of the file that "*OPENLOG" opened last. \returns its length (0 while none was
/// opened), or an interface error.
NSVC_C_API int32_t nsvc_log_file_name(char* out, int32_t out_size, int32_t* needed);

/* ---------------------------------------------------------------------------------------------
 * Date-time value
 * ------------------------------------------------------------------------------------------- */

/** A date and time of day to the second, without zone: six bytes in this order (the order they
    are stored in files). All zero is the empty value. Only years 1900..2155 fit. */
typedef struct nsvc_datetime {
    uint8_t year; /**< year - 1900 */
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
} nsvc_datetime;

/** The platform's broken-down time record: eight unsigned 16-bit fields in this order. */
typedef struct nsvc_systemtime {
    uint16_t year;
    uint16_t month;
    uint16_t day_of_week; /**< Sunday 0 */
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
} nsvc_systemtime;

/** The number of text styles: 0 .. NSVC_DATETIME_STYLE_COUNT - 1. */
#define NSVC_DATETIME_STYLE_COUNT 31
/** A buffer of this size holds the text of any style. */
#define NSVC_DATETIME_TEXT_MAX 32

/// 1 when 19000101 <= date <= 29991231 (a range test only), else 0.
NSVC_C_API int32_t nsvc_datetime_is_valid_date_int(int32_t date);
/// 1 when 0 <= time <= 240000 (a range test only), else 0.
NSVC_C_API int32_t nsvc_datetime_is_valid_time_int(int32_t time);
/// 28 to 31 by the Gregorian leap rule, or 0 when \p month is outside 1..12.
NSVC_C_API int32_t nsvc_datetime_days_in_month(int32_t year, int32_t month);
/// The month's name ("Jan".."Dec" when \p abbreviated is non-zero, else "January".."December"),
/// or "?%d" with a number outside 1..12. \returns its length, or an interface error.
NSVC_C_API int32_t nsvc_datetime_month_name(int32_t month, int32_t abbreviated, char* out,
                                            int32_t out_size, int32_t* needed);

/// Makes the value empty. \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_clear(nsvc_datetime* value);
/// 1 when all six fields are 0, else 0.
NSVC_C_API int32_t nsvc_datetime_is_empty(const nsvc_datetime* value);
/// 1 when month, day, hour, minute and second are in range, else 0.
NSVC_C_API int32_t nsvc_datetime_is_valid(const nsvc_datetime* value);
/// Year offset + 1900.
NSVC_C_API int32_t nsvc_datetime_year(const nsvc_datetime* value);
/// hour * 10000 + minute * 100 + second.
NSVC_C_API int32_t nsvc_datetime_time_as_int(const nsvc_datetime* value);
/// hour * 3600 + minute * 60 + second.
NSVC_C_API int32_t nsvc_datetime_seconds_of_day(const nsvc_datetime* value);
/// Form 0: yyyymmdd; 1: (year - 1900) * 10000 + mmdd; both 0 when invalid; -1 the short form
/// and -2 yyyymmdd unchecked.
NSVC_C_API int32_t nsvc_datetime_date_as_int(const nsvc_datetime* value, int32_t form);
/// yyyymmddhhmmss into \p out (the time alone when the value is invalid). \returns 0 or
/// NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_as_int64(const nsvc_datetime* value, uint64_t* out);
/// Stores a date integer (yyyymmdd) and a time integer (hhmmss), range-checked only.
/// \returns 0 done, -1 bad date (the new time is kept), -2 bad time (nothing changed).
NSVC_C_API int32_t nsvc_datetime_set(nsvc_datetime* value, int32_t date, int32_t time);
/// Replaces the date, keeps the time of day. \returns as nsvc_datetime_set.
NSVC_C_API int32_t nsvc_datetime_set_date(nsvc_datetime* value, int32_t date);
/// Takes year to second from \p st. \returns 0 when the stored value is valid, -1 when not or
/// when it cannot be held (then unchanged).
NSVC_C_API int32_t nsvc_datetime_from_system_time(nsvc_datetime* value, const nsvc_systemtime* st);
/// Fills \p st from the value (weekday set, milliseconds 0). \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_to_system_time(const nsvc_datetime* value, nsvc_systemtime* st);
/// The value becomes the current local time. \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_set_now(nsvc_datetime* value);
/// Moves the date by \p days (stops at 1900-01-01 and 2155-12-31). \returns 0 or
/// NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_add_days(nsvc_datetime* value, int32_t days);
/// Moves the value by \p seconds across days. \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_add_seconds(nsvc_datetime* value, int32_t seconds);
/// Day of the week: Sunday 0 .. Saturday 6, or with \p monday_first Monday 0 .. Sunday 6.
NSVC_C_API int32_t nsvc_datetime_weekday(const nsvc_datetime* value, int32_t monday_first);
/// Julian day number of the date (2000-01-01 is 2451545).
NSVC_C_API int32_t nsvc_datetime_julian_day(const nsvc_datetime* value);
/// Compares field by field, the first \p field_count fields (1..5; else all six); a null
/// \p other stands for the current local time. \returns -1 earlier, 0 equal, 1 later.
NSVC_C_API int32_t nsvc_datetime_compare(const nsvc_datetime* value, const nsvc_datetime* other,
                                         int32_t field_count);
/// Seconds from \p value to \p other (positive when other is later; null or empty \p other:
/// now) into \p out. \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_seconds_to(const nsvc_datetime* value, const nsvc_datetime* other,
                                            int64_t* out);
/// The same in days, single precision (12 hours is 0.5). \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_datetime_days_to(const nsvc_datetime* value, const nsvc_datetime* other,
                                         float* out);
/// The value written in text style \p style (0..30; style 0 is "20231231 09:30:05"), field by
/// field without correction. \returns the text's length; NSVC_E_ARGUMENT for a style above 30
/// (nothing written); or an interface error.
NSVC_C_API int32_t nsvc_datetime_to_text(const nsvc_datetime* value, int32_t style, char* out,
                                         int32_t out_size, int32_t* needed);

/* ---------------------------------------------------------------------------------------------
 * Date-time parsers (a null text reads as the empty text)
 * ------------------------------------------------------------------------------------------- */

/// A date as people type it (yyyymmdd, yymmdd, y-m-d, m/d[/y]). \returns the date integer, or
/// -1 bad year or not a date, -2 bad month, -3 bad day.
NSVC_C_API int32_t nsvc_datetime_parse_date(const char* text);
/// A time (h:m[:s] [PM], or h, hhmm, hhmmss). \returns the time integer, or -1 bad hour,
/// -2 bad minute, -3 bad second.
NSVC_C_API int32_t nsvc_datetime_parse_time(const char* text);
/// A date from fields \p year_field, \p month_field, \p day_field cut at \p separator (the
/// month may be a word). \returns the date integer, or 1 bad year, 2 bad month, 3 bad day.
NSVC_C_API int32_t nsvc_datetime_parse_date_fields(const char* text, int32_t year_field,
                                                   int32_t month_field, int32_t day_field,
                                                   char separator);
/// As nsvc_datetime_parse_time without "PM", with fractions of an hour ("9.5" is 93000).
NSVC_C_API int32_t nsvc_datetime_parse_time_decimal(const char* text);

/* ---------------------------------------------------------------------------------------------
 * HTTP GET
 * ------------------------------------------------------------------------------------------- */

/// Fetches \p url (an absolute http:// URL) with a GET and appends the body to \p text.
/// \returns 0 appended (also for a first answer 401); -1 first answer 404; -2 first answer 503
/// (text = its raw header block); 1 not a plain http URL; 2 any other failure (text unchanged
/// or one marker line "*ERR:..."); NSVC_E_HTTP_SESSION when the session could not be opened,
/// with the marker line "*ERR:%lu:%s\r\n" (internet error number and message) appended.
///
/// The text fetch: each piece of the body is appended up to its first NUL byte, so a body with
/// NULs (any binary file) arrives cut, with result 0. nsvc_http_get_to keeps every byte.
NSVC_C_API int32_t nsvc_http_get(const char* url, nsvc_text* text);
/// As nsvc_http_get, with the same results and text, and \p status the HTTP status of the first
/// answer (0 when none arrived: the server could not be reached, the URL was refused, the
/// session could not be opened), so that a 500 with its error page (result 0) is told apart
/// from a 200. A null \p status gives NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_http_get_status(const char* url, nsvc_text* text, int32_t* status);

/** nsvc_http_get_to: the sink stopped the transfer (begin or piece gave nonzero). */
#define NSVC_HTTP_STOPPED 3

/** Where nsvc_http_get_to hands the body, every byte of it, in pieces as they arrive. */
typedef struct nsvc_http_sink {
    void* context; /**< passed back to both callbacks as it is */
    /* once, before the first piece: the first answer's status and the announced length
       (Content-Length, -1 when none); nonzero stops the transfer */
    int32_t (*begin)(void* context, int32_t status, int64_t length);
    /* each piece of the body in order, every byte kept (NULs too); nonzero stops */
    int32_t (*piece)(void* context, const void* data, int32_t size);
} nsvc_http_sink;

/// Fetches \p url as nsvc_http_get does (the same redirect, bounds "MaxBodyBytes" and
/// "TransferTimeoutMs", results and log lines) and hands the body to \p sink unchanged, NULs
/// and all, in pieces of at most 20000 bytes, without holding it whole. \p status receives the
/// first answer's status (0 when none arrived).
/// begin is called once, before any piece, when the call goes on to deliver: with the body's
/// announced length (-1 when the answer names none; a length beyond MaxBodyBytes is refused
/// before begin), or, for a first answer 503, with the length of its raw header block, which is
/// then handed over as the pieces (as nsvc_http_get puts it into its text). It is not called
/// for a 404, a 401 or a failure before the body.
/// \returns 0 the whole body was handed over; -1 first answer 404; -2 first answer 503;
/// 1 not a plain http URL; 2 any other failure, also when pieces were already handed over (a
/// body cut off, beyond MaxBodyBytes, past the deadline; the reason is in the log, tag "HTTP");
/// NSVC_HTTP_STOPPED when begin or piece gave nonzero (nothing more is called);
/// NSVC_E_HTTP_SESSION when the session could not be opened; NSVC_E_ARGUMENT for a null
/// \p url, \p sink, callback or \p status (checked before anything is sent).
///
///     static int32_t to_file(void* f, const void* d, int32_t n) {
///         return fwrite(d, 1, (size_t)n, (FILE*)f) == (size_t)n ? 0 : 1;
///     }
///     nsvc_http_sink sink = {out, on_begin, to_file};
///     int32_t status = 0;
///     int32_t rc = nsvc_http_get_to("http://127.0.0.1:8080/file.bin", &sink, &status);
NSVC_C_API int32_t nsvc_http_get_to(const char* url, const nsvc_http_sink* sink, int32_t* status);
/// The redirect target in a raw header block (after the first line-starting "Location: ") into
/// \p location. \returns 1 found, 0 none (location unchanged), or an interface error.
NSVC_C_API int32_t nsvc_http_find_redirect_location(const char* raw_headers, nsvc_text* location);

/* ---------------------------------------------------------------------------------------------
 * Clock services
 * ------------------------------------------------------------------------------------------- */

/// Reads the time page's New York time (mode 1: waits for the page's clock to move on).
/// \returns 0 with \p value set and \p message the reading in style 0; -1, -2, -3 the
/// internet open, URL open and URL reading errors; -5 no reading accepted within the limit
/// (\p message: the last message).
NSVC_C_API int32_t nsvc_clock_sync_time(nsvc_datetime* value, nsvc_text* message, int32_t mode);
/// Scans one fetched page (\p length bytes at \p page) as nsvc_clock_sync_time does each page;
/// \p first is the remembered reading of mode 1. \returns 0 accepted, -5 none from this page.
NSVC_C_API int32_t nsvc_clock_scan_page(const char* page, int32_t length, nsvc_datetime* value,
                                        nsvc_datetime* first, nsvc_text* message, int32_t mode);
/// Sets \p value from \p text: "" clears, keywords "Now", "Today", "NowEST", "TodayEST",
/// "LIVE", or a written date and optional time, or a time alone. \returns 0; -1 bad date;
/// -2 bad time; -3 neither a keyword nor a number.
NSVC_C_API int32_t nsvc_clock_from_text(nsvc_datetime* value, const char* text);
/// Sets \p value to the current US Eastern time. \returns 0 or NSVC_E_ARGUMENT.
NSVC_C_API int32_t nsvc_clock_now_est(nsvc_datetime* value);
/// The Eastern offset from UTC in seconds: -14400 during daylight-saving time, else -18000.
NSVC_C_API int32_t nsvc_clock_est_offset(void);

/* ---------------------------------------------------------------------------------------------
 * Launching
 * ------------------------------------------------------------------------------------------- */

/// Starts what \p command names, with the prefixes "^" (editor), "<" (wait), "#", "~", "@",
/// "!" (command line). \returns 1 started; with "<" the program's exit code; -1 a missing
/// path; minus the platform's error code when the start is refused; the browser's 0 or -1.
NSVC_C_API int32_t nsvc_launch_file(const char* command, int32_t show_errors);
/// Opens \p target in the browser registered for http (\p wait 1: until it ends).
/// \returns 0 started, -1 refused.
NSVC_C_API int32_t nsvc_launch_view_in_browser(const char* target, int32_t wait);

/* ---------------------------------------------------------------------------------------------
 * Registry facade (codes are the Windows registry's: 0 ERROR_SUCCESS, 2, 3, 5, 6, 87, 234...)
 * ------------------------------------------------------------------------------------------- */

/** A registry key handle as a 64-bit value: a root below, or a handle a call gave back. */
typedef uint64_t nsvc_hkey;

/** The predefined roots, sign-extended 32-bit values as the platform's handles hold them. */
#define NSVC_HKEY_CLASSES_ROOT ((nsvc_hkey)0xFFFFFFFF80000000ULL)
#define NSVC_HKEY_CURRENT_USER ((nsvc_hkey)0xFFFFFFFF80000001ULL)
#define NSVC_HKEY_LOCAL_MACHINE ((nsvc_hkey)0xFFFFFFFF80000002ULL)
#define NSVC_HKEY_USERS ((nsvc_hkey)0xFFFFFFFF80000003ULL)
#define NSVC_HKEY_CURRENT_CONFIG ((nsvc_hkey)0xFFFFFFFF80000005ULL)

/** Value types, access rights and dispositions, with the platform's values. */
#define NSVC_REG_SZ 1
#define NSVC_REG_BINARY 3
#define NSVC_REG_DWORD 4
#define NSVC_KEY_READ 0x20019
#define NSVC_KEY_WRITE 0x20006
#define NSVC_KEY_ALL_ACCESS 0xF003F
/** Access flag of open and create: the 32-bit view of the registry. On Windows it is passed to
 * the registry; the POSIX stand-in has one view, and the store none, so there it is accepted
 * and has no effect. */
#define NSVC_KEY_WOW64_32KEY 0x0200
#define NSVC_REG_CREATED_NEW_KEY 1
#define NSVC_REG_OPENED_EXISTING_KEY 2

/// Opens \p sub_key below \p root into \p result (0 when it fails).
/// \returns the registry's code: 0, 2 or 3 not found, 5 access denied...
NSVC_C_API int32_t nsvc_reg_open_key(nsvc_hkey root, const char* sub_key, uint32_t options,
                                     uint32_t access, nsvc_hkey* result);
/// Opens or creates \p sub_key below \p root into \p result; \p disposition (may be null)
/// receives NSVC_REG_CREATED_NEW_KEY or NSVC_REG_OPENED_EXISTING_KEY. \p key_class may be null.
/// \returns the registry's code.
NSVC_C_API int32_t nsvc_reg_create_key(nsvc_hkey root, const char* sub_key, uint32_t reserved,
                                       char* key_class, uint32_t options, uint32_t access,
                                       nsvc_hkey* result, uint32_t* disposition);
/// Reads value \p name of \p key: the type into \p type (may be null), at most \p *length bytes
/// into \p data (null: type and length only). \returns 0; 234 (ERROR_MORE_DATA) with the length
/// needed in \p *length when it does not fit; 2 no such value; 6 a bad handle...
NSVC_C_API int32_t nsvc_reg_query_value(nsvc_hkey key, const char* name, uint32_t* reserved,
                                        uint32_t* type, uint8_t* data, uint32_t* length);
/// Writes value \p name of \p key: \p length bytes of \p data with the REG_* \p type (a REG_SZ
/// value's length counts its terminating zero). \returns the registry's code.
NSVC_C_API int32_t nsvc_reg_set_value(nsvc_hkey key, const char* name, uint32_t reserved,
                                      uint32_t type, const uint8_t* data, uint32_t length);
/// Deletes \p sub_key below \p root. \returns the registry's code (on the store, 0 also when
/// there is no such key).
NSVC_C_API int32_t nsvc_reg_delete_key(nsvc_hkey root, const char* sub_key);
/// Closes a handle that open or create gave back: a registry handle is closed, a store handle
/// needs no closing, a root is left alone. \returns 0, or 6 (ERROR_INVALID_HANDLE) for a
/// registry handle that is not open.
NSVC_C_API int32_t nsvc_reg_close_key(nsvc_hkey key);
/// The store's last diagnostic (of its last load or save), "" when none. \returns its length, or
/// an interface error.
NSVC_C_API int32_t nsvc_regstore_message(char* out, int32_t out_size, int32_t* needed);
/// Opens a group on the calling thread (groups nest): the registry calls it makes until the
/// matching nsvc_regstore_unlock run as one step for other threads and processes, and their
/// changes to the store are saved once, at the outermost unlock, not at each call. The store's
/// file stays locked for other processes while the group lasts: keep groups short.
/// \returns 0.
NSVC_C_API int32_t nsvc_regstore_lock(void);
/// Ends one nsvc_regstore_lock of the calling thread; the outermost saves the group's changes.
/// \returns 0; the save's error code (the platform's, as a change's save gives it, the reason
/// in nsvc_regstore_message) with the store then put back as its file holds it; or 158
/// (ERROR_NOT_LOCKED) when the calling thread holds no lock.
NSVC_C_API int32_t nsvc_regstore_unlock(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* NATIVESVC_NATIVESVC_H */
