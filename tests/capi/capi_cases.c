/* The C interface from a plain C11 program that knows only nativesvc.h: a table of cases over
   every service, run natively, under the sanitizers and against the DLL under Wine. Small
   buffers, null arguments, 64-bit handles and texts that do not fit are the point.
   Usage: capi_cases SCRATCH_FOLDER | capi_cases --exit CODE (the child of the launch case) |
          capi_cases --store (the registry through the store, started with the store in use). */
#include <nativesvc/nativesvc.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Calls each service with fixed inputs and compares the answers with literal results. The CHECK
   macros print a mismatch and raise g_failures but let the case go on, so one run shows every
   failed check it reaches. main sets g_scratch and g_self before it walks kCases, because the
   file, log, settings, launch and registry cases build paths or commands from them. The store
   cases run in a mode of their own, one after another on the same store, and remove the keys they
   made. */
static int g_failures;
static const char* g_scratch;
static const char* g_self;

/* The do/while wrapper makes the macro one statement, so it can stand in an if/else without
   braces. A failure is counted, not fatal: code that cannot go on after it must return by itself,
   as the store cases do for a null file name. */
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
            ++g_failures;                                                            \
        }                                                                            \
    } while (0)
/* Both sides are copied once into long long, so a call passed as an argument runs a single time
   even when its value is printed, and signed and unsigned 32-bit results compare by value. The
   trailing underscores keep the locals apart from the caller's names. */
#define CHECK_EQ(got, want)                                                                       \
    do {                                                                                          \
        long long got_ = (long long)(got), want_ = (long long)(want);                             \
        if (got_ != want_) {                                                                      \
            fprintf(stderr, "%s:%d: %s is %lld, expected %lld\n", __FILE__, __LINE__, #got, got_, \
                    want_);                                                                       \
            ++g_failures;                                                                         \
        }                                                                                         \
    } while (0)
/* A null result counts as a failure and is printed as (null), since strcmp must not be given one.
   The expected text has no such guard and must not be null. */
#define CHECK_STR(got, want)                                                                    \
    do {                                                                                        \
        const char *got_ = (got), *want_ = (want);                                              \
        if (got_ == NULL || strcmp(got_, want_) != 0) {                                         \
            fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, #got, \
                    got_ ? got_ : "(null)", want_);                                             \
            ++g_failures;                                                                       \
        }                                                                                       \
    } while (0)

/* A path inside the scratch folder. */
static const char* scratch_path(char* out, size_t size, const char* name) {
    /* snprintf cuts a path that does not fit and still ends it with a zero, so the buffers must
       have room for the scratch folder plus the name. */
    snprintf(out, size, "%s/%s", g_scratch, name);
    return out;
}

/* true when the buffer holds the empty text and no byte of \p text anywhere: what a call leaves
   in a buffer that was too small (the fill byte may remain past the terminator). */
static int left_empty(const char* buffer, size_t size, const char* text, char fill) {
    if (size == 0) return 1;
    if (buffer[0] != '\0') return 0;
    /* Byte 0 is already known to be zero, so the scan starts at 1. The explicit '\0' test is
       needed because strchr also finds the terminator of text. With text "second" and fill 'X', a
       leftover 'e' fails while 'X' and zero pass. */
    for (size_t i = 1; i < size; ++i)
        if (buffer[i] != fill && buffer[i] != '\0' && strchr(text, buffer[i]) != NULL) return 0;
    return 1;
}

static void versions_and_error_names(void) {
    CHECK_EQ(nsvc_abi_version(), NSVC_C_ABI_VERSION);
    /* The major version sits above the low 16 bits of the ABI number, so the shift must give it
       alone. */
    CHECK_EQ(nsvc_abi_version() >> 16, NSVC_C_ABI_VERSION_MAJOR);
    CHECK(strlen(nsvc_library_version()) >= 5);
    CHECK(nsvc_library_version_number() >= 10000);
    CHECK_STR(nsvc_error_name(NSVC_E_BUFFER_TOO_SMALL), "NSVC_E_BUFFER_TOO_SMALL");
    /* Codes that are not the interface's own have no name; a caller has to test for NULL before
       printing one. */
    CHECK(nsvc_error_name(0) == NULL && nsvc_error_name(-1) == NULL);
    /* A service's own small negative result, such as -5, must stay distinguishable from an
       interface error. */
    CHECK(NSVC_IS_INTERFACE_ERROR(NSVC_E_INTERNAL) && !NSVC_IS_INTERFACE_ERROR(-5));
}

static void text_handle(void) {
    nsvc_text* t = nsvc_text_new();
    CHECK(t != NULL);
    CHECK_STR(nsvc_text_data(t), "");
    /* The ten characters shrink step by step: trimming blanks leaves "Ab/c//" (6), lower case and
       the Windows form give "ab\c" with the trailing separators gone. Replace answers with the
       number of changes (1), while both remove calls answer with the length left: "abc" is 3, "ac"
       is 2. */
    CHECK_EQ(nsvc_text_assign(t, "  Ab/c//  "), 0);
    CHECK_EQ(nsvc_text_trim(t, ' '), 6);
    CHECK_EQ(nsvc_text_make_lower(t), 0);
    CHECK_EQ(nsvc_text_make_win_path(t), 0);
    CHECK_STR(nsvc_text_data(t), "ab\\c");
    CHECK_EQ(nsvc_text_replace(t, '\\', '-'), 1);
    CHECK_EQ(nsvc_text_remove(t, '-'), 3);
    CHECK_EQ(nsvc_text_remove_chars(t, "b"), 2);
    CHECK_STR(nsvc_text_data(t), "ac");
    /* Bytes with a NUL inside keep their length. */
    CHECK_EQ(nsvc_text_append_bytes(t, "x\0y", 3), 0);
    /* The two characters "ac" and three appended bytes make 5; a length taken with strlen would
       stop at the inner zero and give 3. */
    CHECK_EQ(nsvc_text_length(t), 5);
    /* Six bytes are compared, one more than the length, so the terminator after the last byte is
       checked as well. */
    CHECK(memcmp(nsvc_text_data(t), "acx\0y", 6) == 0);
    /* Appending a null text succeeds and changes nothing, unlike append_bytes with a null pointer
       and a length of 2, which is refused below. */
    CHECK_EQ(nsvc_text_append(t, NULL), 0);
    CHECK_EQ(nsvc_text_length(t), 5);
    /* Scramble and back restores the text; it changed in between. */
    CHECK_EQ(nsvc_text_assign(t, "Secret text 42"), 0);
    /* The third argument must be the same number, 23, both ways; the second picks the direction, 1
       to scramble and 0 to restore. The result is the text's length, 14. */
    CHECK_EQ(nsvc_text_scramble(t, 1, 23), 14);
    CHECK(strcmp(nsvc_text_data(t), "Secret text 42") != 0);
    CHECK_EQ(nsvc_text_scramble(t, 0, 23), 14);
    CHECK_STR(nsvc_text_data(t), "Secret text 42");
    /* Null and negative arguments. */
    CHECK_EQ(nsvc_text_length(NULL), NSVC_E_ARGUMENT);
    /* A null handle reads as the empty text instead of a null pointer, so the result can go
       straight to a string function. */
    CHECK_STR(nsvc_text_data(NULL), "");
    CHECK_EQ(nsvc_text_assign(NULL, "x"), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_text_assign_bytes(t, "x", -1), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_text_append_bytes(t, NULL, 2), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_text_trim(NULL, ' '), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_text_clear(t), 0);
    CHECK_EQ(nsvc_text_length(t), 0);
    nsvc_text_free(t);
    nsvc_text_free(NULL);
}

static void text_files(void) {
    char path[600], missing[600];
    scratch_path(path, sizeof path, "saved.txt");
    scratch_path(missing, sizeof missing, "no-such-file.txt");
    nsvc_text* t = nsvc_text_new();
    CHECK_EQ(nsvc_text_assign(t, "line 1\r\n"), 0);
    CHECK_EQ(nsvc_text_save_to_file(t, path, 0), 8);
    CHECK_EQ(nsvc_text_save_to_file(t, path, 1), 8);
    CHECK_EQ(nsvc_fs_file_size(path), 16);
    CHECK_EQ(nsvc_text_load_from_file(t, path), 16);
    CHECK_STR(nsvc_text_data(t), "line 1\r\nline 1\r\n");
    /* A failed load replaces the handle's text with a message, so what it held before is gone.
       Only the first 13 characters are compared, because the path that follows depends on the
       scratch folder. */
    CHECK_EQ(nsvc_text_load_from_file(t, missing), -1);
    CHECK(strncmp(nsvc_text_data(t), "Cannot open '", 13) == 0);
    /* The two calls treat a null path differently: save answers -1 and leaves a message in the
       text, load answers with the interface's argument error. */
    CHECK_EQ(nsvc_text_save_to_file(t, NULL, 0), -1);
    CHECK_STR(nsvc_text_data(t), "Missing filename");
    CHECK_EQ(nsvc_text_load_from_file(t, NULL), NSVC_E_ARGUMENT);
    nsvc_text_free(t);
}

/* A non-negative result is the length of the text. The rows cover a range end past the last field
   (99 gives "b,c"), counting from the end (-1), runs of blanks that act as one separator, a
   missing first field (-2), a reversed range (-1) and a null record, which behaves as one without
   fields. */
static void fields(void) {
    static const struct {
        const char* record;
        char separator;
        int from, to;
        int result;
        const char* text;
    } cases[] = {
        {"a,b,c", ',', 2, 99, 3, "b,c"},
        {"a,b,c", ',', -1, -1, 1, "c"},
        {"Software\\Vendor\\Tool", '\\', -1, -1, 4, "Tool"},
        {"  one   two", ' ', 2, 0, 3, "two"},
        {"a,b", ',', 3, 3, -2, ""},
        {"a,b", ',', 2, 1, -1, ""},
        {NULL, ',', 1, 1, -2, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char out[32];
        int32_t needed = 0;
        int32_t r = nsvc_field_get(cases[i].record, cases[i].separator, cases[i].from, cases[i].to,
                                   out, sizeof out, &needed);
        /* Rows that fail are held to the same rule as the others: the buffer must contain the
           empty text and needed must be 1, the room for its terminator. */
        if (r != cases[i].result || strcmp(out, cases[i].text) != 0 ||
            needed != (int32_t)strlen(cases[i].text) + 1) {
            fprintf(stderr, "field case %u: %d \"%s\" (needed %d)\n", (unsigned)i, r, out, needed);
            ++g_failures;
        }
    }
    /* One byte short: nothing written, the size needed reported; exact fit: written whole. */
    char small[4];
    int32_t needed = 0;
    memset(small, 'X', sizeof small);
    CHECK_EQ(nsvc_field_get("first,second", ',', 2, 2, small, sizeof small, &needed),
             NSVC_E_BUFFER_TOO_SMALL);
    /* "second" has 6 characters and needs a seventh byte for the terminator; needed counts it, the
       length returned for an exact fit does not. */
    CHECK_EQ(needed, 7);
    CHECK(left_empty(small, sizeof small, "second", 'X'));
    char exact[7];
    CHECK_EQ(nsvc_field_get("first,second", ',', 2, 2, exact, sizeof exact, &needed), 6);
    CHECK_STR(exact, "second");
    /* Asking for the size alone, and an unusable buffer. */
    CHECK_EQ(nsvc_field_get("first,second", ',', 1, 1, NULL, 0, &needed), NSVC_E_BUFFER_TOO_SMALL);
    CHECK_EQ(needed, 6);
    /* A null buffer is a size query only together with size 0; with a size of 8 it is an argument
       error. */
    CHECK_EQ(nsvc_field_get("a", ',', 1, 1, NULL, 8, &needed), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_field_get("a", ',', 1, 1, small, -1, NULL), NSVC_E_ARGUMENT);

    /* A separator at the very end opens no further field, so "a,b," has 2 fields, not 3. */
    CHECK_EQ(nsvc_field_count("a,b,", ','), 2);
    CHECK_EQ(nsvc_field_count(NULL, ','), 0);
    CHECK_EQ(nsvc_field_get_int("x;-42;y", ';', 2), -42);
    /* A missing field reads as 0, the same answer as a field that holds "0"; a caller who must
       tell them apart has to ask for the text. */
    CHECK_EQ(nsvc_field_get_int("x", ';', 5), 0);
    nsvc_text* t = nsvc_text_new();
    CHECK_EQ(nsvc_field_get_text("a|bb|c", '|', 2, 2, t), 2);
    CHECK_STR(nsvc_text_data(t), "bb");
    CHECK_EQ(nsvc_field_get_text("a", '|', 1, 1, NULL), NSVC_E_ARGUMENT);
    nsvc_text_free(t);
}

static void comparison_and_search(void) {
    /* The last argument picks the rule: 1 ignores case, 0 does not, and 2 lets "AB" match the
       start of "abc". Under rule 1 a text that ends early gives 2 and a null first text gives 3,
       so a nonzero result is a kind of difference, not an order. */
    CHECK_EQ(nsvc_str_compare("ABC", "abc", 1), 0);
    CHECK_EQ(nsvc_str_compare("ab", "abc", 1), 2);
    CHECK_EQ(nsvc_str_compare("AB", "abc", 2), 0);
    CHECK_EQ(nsvc_str_compare("abd", "abc", 0), 1);
    CHECK_EQ(nsvc_str_compare(NULL, "abc", 1), 3);
    /* Positions count from 0 and case is ignored, so "WORLD" is found at 6 in "Hello World". An
       empty search text is found at 0, while a null text to search gives -1. */
    CHECK_EQ(nsvc_str_find("Hello World", "WORLD"), 6);
    CHECK_EQ(nsvc_str_find("Hello", ""), 0);
    CHECK_EQ(nsvc_str_find(NULL, "x"), -1);
    CHECK_EQ(nsvc_str_find_char('l', "Hello"), 2);
    /* The terminator is not part of the searched text, so looking for a zero character fails. */
    CHECK_EQ(nsvc_str_find_char('\0', "Hello"), -1);
    /* The text is scrambled in place, so it must be a writable array and not a string literal. The
       11 passed below is its length without the terminator, which therefore survives. */
    char chars[] = "Plain words";
    CHECK_EQ(nsvc_str_scramble(chars, 11, 1, 5), 0);
    CHECK(strcmp(chars, "Plain words") != 0);
    CHECK_EQ(nsvc_str_scramble(chars, 11, 0, 5), 0);
    CHECK_STR(chars, "Plain words");
    CHECK_EQ(nsvc_str_scramble(NULL, 3, 1, 5), NSVC_E_ARGUMENT);
}

/* The "OS" variable read the way the library documents it. */
static int expected_os_family(void) {
    const char* os = getenv("OS");
    const char* nt = "WINDOWS_NT";
    if (os == NULL) return 9501;
    /* The loop runs over the ten characters of nt, not over os: a shorter value fails at its own
       terminator before anything beyond it is read, and a longer one that starts with the same ten
       characters still gives 701. GetOsFamily compares the same ten. */
    for (size_t i = 0; nt[i] != '\0'; ++i) {
        char c = os[i];
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        if (c != nt[i]) return 9501;
    }
    return 701;
}

static void file_and_environment_chores(void) {
    char folder[600], file[600];
    scratch_path(folder, sizeof folder, "made/deeper/still");
    scratch_path(file, sizeof file, "made/deeper/file.txt");
    /* None of the three nested folders has to exist beforehand; the call makes the missing parents
       as well. */
    CHECK_EQ(nsvc_fs_make_dir_path(folder, 0), 0);
    /* With the file flag set the last part is not created. Otherwise a folder named file.txt would
       stand in the way of the save below. */
    CHECK_EQ(nsvc_fs_make_dir_path(file, 1), 0);
    nsvc_text* t = nsvc_text_new();
    nsvc_text_assign(t, "12345");
    CHECK_EQ(nsvc_text_save_to_file(t, file, 0), 5);
    CHECK_EQ(nsvc_fs_file_size(file), 5);
    CHECK_EQ(nsvc_fs_remove_file(file, 1), 0);
    /* The second removal finds nothing and answers 1, so a file that is already gone can be told
       from one that could not be deleted. */
    CHECK_EQ(nsvc_fs_remove_file(file, 1), 1);
    CHECK_EQ(nsvc_fs_file_size(file), -1);
    CHECK_EQ(nsvc_fs_remove_file(NULL, 0), NSVC_E_ARGUMENT);
    nsvc_text_free(t);
    /* An array, because the path is rewritten in place. Its 14 characters lose the two trailing
       separators, and the result is the new length, 12. */
    char path[] = "C:\\Data\\Logs\\\\";
    CHECK_EQ(nsvc_fs_normalize_folder(path), 12);
    CHECK_STR(path, "C:/Data/Logs");
    CHECK_EQ(nsvc_fs_normalize_folder(NULL), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_env_os_family(), expected_os_family());
}

static void settings(void) {
    char out[600], file[600];
    int32_t needed = 0;
    /* The running program's own folder and settings path differ from machine to machine, so only
       their form is checked. The two calls after them take a program path as input and can be
       compared exactly. */
    CHECK(nsvc_settings_program_folder(out, sizeof out, &needed) > 0);
    CHECK_EQ(needed, (int32_t)strlen(out) + 1);
    CHECK(nsvc_settings_path(out, sizeof out, &needed) > 0);
    CHECK(strstr(out, ".ini") != NULL);
    /* The Release folder is dropped and the folders below the drive come back in lower case:
       "C:/tools/ledger" is 15 characters. */
    CHECK_EQ(nsvc_settings_program_folder_of("C:\\Tools\\Ledger\\Release\\L.exe", 1, out,
                                             sizeof out, NULL),
             15);
    CHECK_STR(out, "C:/tools/ledger");
    /* The Debug ending is dropped from the program's name, which keeps its case while the folder
       does not: "C:/tools/Ledger.ini" is 19 characters. */
    CHECK_EQ(nsvc_settings_path_of("C:\\Tools\\LedgerDebug.exe", 1, out, sizeof out, NULL), 19);
    CHECK_STR(out, "C:/tools/Ledger.ini");

    scratch_path(file, sizeof file, "named.ini");
    nsvc_fs_remove_file(file, 1); /* from an earlier run */
    /* Success is a nonzero result here, unlike the calls that return 0 for it. */
    CHECK(nsvc_settings_write("Main", "Colour", "dark blue", file) != 0);
    /* Section and key are found whatever their case: they were written as "Main" and "Colour". */
    CHECK_EQ(nsvc_settings_read("MAIN", "colour", "none", file, out, sizeof out, &needed), 9);
    CHECK_STR(out, "dark blue");
    /* A null default stands for the empty text, so the missing key gives length 0 and not an
       argument error. */
    CHECK_EQ(nsvc_settings_read("Main", "Missing", NULL, file, out, sizeof out, &needed), 0);
    CHECK_STR(out, "");
    /* A value longer than the buffer: nothing written, the whole size reported. */
    char small[5];
    memset(small, 'X', sizeof small);
    CHECK_EQ(nsvc_settings_read("Main", "Colour", "", file, small, sizeof small, &needed),
             NSVC_E_BUFFER_TOO_SMALL);
    CHECK_EQ(needed, 10);
    CHECK(left_empty(small, sizeof small, "dark blue", 'X'));
    /* A value far longer than any first guess comes back whole. */
    static char longValue[3000];
    static char longOut[3001];
    /* The static array starts as zeros, so filling all but its last byte leaves a text of 2999
       characters with its terminator. With that byte, needed must be 3000. */
    memset(longValue, 'v', sizeof longValue - 1);
    CHECK(nsvc_settings_write("Main", "Long", longValue, file) != 0);
    CHECK_EQ(nsvc_settings_read("Main", "Long", "", file, longOut, sizeof longOut, &needed), 2999);
    CHECK_EQ(needed, 3000);

    CHECK(nsvc_settings_write_int("Main", "Count", -7, file) != 0);
    CHECK_EQ(nsvc_settings_read_int("Main", "Count", 0, file), -7);
    /* Reading a missing number also stores its default: the next read, which passes an empty
       default, finds "12" in the file. A read can therefore change the settings file. */
    CHECK_EQ(nsvc_settings_read_int("Main", "Fresh", 12, file), 12);
    CHECK_EQ(nsvc_settings_read("Main", "Fresh", "", file, out, sizeof out, NULL), 2);
    CHECK_STR(out, "12");
    CHECK_EQ(nsvc_settings_read_bool("Main", "Switch", 1, file), 1);
    CHECK(nsvc_settings_write("Main", "Switch", "no", file) != 0);
    /* The stored "no" wins over the default of 1, which applied only while the key was missing. */
    CHECK_EQ(nsvc_settings_read_bool("Main", "Switch", 1, file), 0);
    CHECK_EQ(nsvc_settings_read(NULL, "k", "", file, out, sizeof out, NULL), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_settings_write("Main", NULL, "v", file), NSVC_E_ARGUMENT);
}

static void log_writer(void) {
    char log[600], name[600];
    scratch_path(log, sizeof log, "capi.log");
    /* Closes a log that may still be open, so that the open below starts from a known state. The
       result is not checked because there may be none. */
    nsvc_log_write("*CLOSE", NULL, 0);
    /* Opening answers 1, whereas an ordinary entry and the close after it answer 0. */
    CHECK_EQ(nsvc_log_write("*OPENLOG", log, 1), 1);
    int32_t needed = 0;
    CHECK_EQ(nsvc_log_file_name(name, sizeof name, &needed), (int32_t)strlen(log));
    CHECK_STR(name, log);
    char small[4];
    CHECK_EQ(nsvc_log_file_name(small, sizeof small, &needed), NSVC_E_BUFFER_TOO_SMALL);
    CHECK_EQ(needed, (int32_t)strlen(log) + 1);
    const char* text = "two\nlines";
    CHECK_EQ(nsvc_log_write("CAPI", text, 1), 0);
    /* The line break becomes '+' in the file, as the search for "two+lines" shows, but the
       caller's own text must stay as it was. */
    CHECK_STR(text, "two\nlines");
    CHECK_EQ(nsvc_log_trace("CAPI", 1, "traced %d %s", 42, "here"), 0);
    /* A format that expands to nothing is still a valid entry. */
    CHECK_EQ(nsvc_log_trace("CAPI", 1, "%s", ""), 0);
    CHECK_EQ(nsvc_log_write(NULL, "x", 1), NSVC_E_ARGUMENT);
    /* The log is closed before it is loaded, so the checks below look at a finished file. */
    CHECK_EQ(nsvc_log_write("*CLOSE", NULL, 0), 0);
    nsvc_text* t = nsvc_text_new();
    CHECK(nsvc_text_load_from_file(t, log) > 0);
    CHECK(strstr(nsvc_text_data(t), "two+lines\r\n") != NULL);
    CHECK(strstr(nsvc_text_data(t), "traced 42 here\r\n") != NULL);
    /* The name is padded with blanks up to the bar, which keeps the columns of different callers
       aligned. */
    CHECK(strstr(nsvc_text_data(t), "CAPI            |") != NULL);
    nsvc_text_free(t);
}

static void datetime_value(void) {
    nsvc_datetime d;
    /* The value is six single bytes without padding; a change of size would break every host that
       passes the structure. */
    CHECK_EQ(sizeof d, 6);
    CHECK_EQ(nsvc_datetime_clear(&d), 0);
    CHECK_EQ(nsvc_datetime_is_empty(&d), 1);
    CHECK_EQ(nsvc_datetime_set(&d, 20240105, 93005), 0);
    /* The year byte counts from 1900, so 2024 is held as 124. The time 93005 reads as 09:30:05:
       the leading zero of the hour is lost in a number. */
    CHECK(d.year == 124 && d.month == 1 && d.day == 5 && d.hour == 9 && d.minute == 30 &&
          d.second == 5);
    /* Five days back from 5 January crosses both month and year, to 31 December 2023. */
    CHECK_EQ(nsvc_datetime_add_days(&d, -5), 0);
    char text[NSVC_DATETIME_TEXT_MAX];
    int32_t needed = 0;
    CHECK_EQ(nsvc_datetime_to_text(&d, 0, text, sizeof text, &needed), 17);
    CHECK_STR(text, "20231231 09:30:05");
    CHECK_EQ(needed, 18);
    CHECK_EQ(nsvc_datetime_date_as_int(&d, 0), 20231231);
    /* Form 1 keeps the year as the value stores it: 123 followed by 1231 gives 1231231. */
    CHECK_EQ(nsvc_datetime_date_as_int(&d, 1), 1231231);
    CHECK_EQ(nsvc_datetime_time_as_int(&d), 93005);
    CHECK_EQ(nsvc_datetime_seconds_of_day(&d), 9 * 3600 + 30 * 60 + 5);
    CHECK_EQ(nsvc_datetime_year(&d), 2023);
    /* With 0 the week starts at Sunday = 0, with 1 at Monday = 0, so the same Sunday is 0 and then
       6. */
    CHECK_EQ(nsvc_datetime_weekday(&d, 0), 0); /* a Sunday */
    CHECK_EQ(nsvc_datetime_weekday(&d, 1), 6);
    uint64_t whole = 0;
    CHECK_EQ(nsvc_datetime_as_int64(&d, &whole), 0);
    /* Date and time are joined as decimal digits, date * 1000000 + time, which needs 64 bits. */
    CHECK(whole == 20231231093005ULL);
    /* One day less 5 seconds takes 09:30:05 on 31 December to 09:30:00 on 1 January, so the
       addition has to carry through the day into the year. */
    CHECK_EQ(nsvc_datetime_add_seconds(&d, 86400 - 5), 0);
    CHECK_EQ(nsvc_datetime_date_as_int(&d, 0), 20240101);
    nsvc_datetime epoch;
    nsvc_datetime_set(&epoch, 20000101, 0);
    CHECK_EQ(nsvc_datetime_julian_day(&epoch), 2451545);
    CHECK_EQ(nsvc_datetime_compare(&epoch, &d, 6), -1);
    CHECK_EQ(nsvc_datetime_compare(&d, &epoch, 1), 1);
    nsvc_datetime later = epoch;
    /* 43200 seconds are half a day, and 0.5 is exact in a float, so the comparison with == below
       holds. */
    nsvc_datetime_add_seconds(&later, 43200);
    int64_t seconds = 0;
    float days = 0;
    CHECK_EQ(nsvc_datetime_seconds_to(&epoch, &later, &seconds), 0);
    CHECK_EQ(seconds, 43200);
    CHECK_EQ(nsvc_datetime_days_to(&epoch, &later, &days), 0);
    CHECK(days == 0.5f);
    /* Invalid input, as the value's own rules say. */
    CHECK_EQ(nsvc_datetime_set(&d, 20240105, 250000), -2);
    CHECK_EQ(nsvc_datetime_set(&d, 18000101, 120000), -1);
    /* The rejected date did not stop the time from being stored: after the failed call the value
       holds 120000. A caller must not assume that a failed set leaves the value untouched. */
    CHECK_EQ(nsvc_datetime_time_as_int(&d), 120000);
    CHECK_EQ(nsvc_datetime_set_date(&d, 20240229), 0);
    /* Setting 31 February is not what is judged here, so the result is ignored;
       nsvc_datetime_is_valid is the call that checks the day against its month. */
    nsvc_datetime_set(&d, 20240231, 0);
    CHECK_EQ(nsvc_datetime_is_valid(&d), 0);
    /* System time both ways. */
    nsvc_systemtime st;
    nsvc_datetime_set(&d, 20240105, 93005);
    CHECK_EQ(nsvc_datetime_to_system_time(&d, &st), 0);
    CHECK(st.year == 2024 && st.month == 1 && st.day == 5 && st.day_of_week == 5 && st.hour == 9 &&
          st.minute == 30 && st.second == 5 && st.milliseconds == 0);
    /* Only the year is changed, so day_of_week still says 5 although 5 January 2030 is a Saturday.
       The conversion succeeds all the same and takes the date from year, month and day. */
    st.year = 2030;
    CHECK_EQ(nsvc_datetime_from_system_time(&d, &st), 0);
    CHECK_EQ(nsvc_datetime_date_as_int(&d, 0), 20300105);
    st.year = 1800;
    CHECK_EQ(nsvc_datetime_from_system_time(&d, &st), -1);
    /* Unlike set, a failed conversion from system time leaves the old date in place. */
    CHECK_EQ(nsvc_datetime_date_as_int(&d, 0), 20300105);
    CHECK_EQ(nsvc_datetime_set_now(&d), 0);
    CHECK_EQ(nsvc_datetime_is_valid(&d), 1);
    /* A null operand compares as 0, so this result alone does not prove that two values are equal. */
    CHECK_EQ(nsvc_datetime_compare(&d, NULL, 3), 0);
    /* Null values. */
    CHECK_EQ(nsvc_datetime_is_valid(NULL), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_datetime_set(NULL, 20240101, 0), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_datetime_as_int64(&d, NULL), NSVC_E_ARGUMENT);
}

static void datetime_texts(void) {
    nsvc_datetime d;
    nsvc_datetime_set(&d, 20240105, 143005);
    /* Every style fits the documented maximum; none writes into a buffer too small for it. */
    for (int32_t style = 0; style < NSVC_DATETIME_STYLE_COUNT; ++style) {
        char text[NSVC_DATETIME_TEXT_MAX];
        int32_t needed = 0;
        int32_t length = nsvc_datetime_to_text(&d, style, text, sizeof text, &needed);
        CHECK(length > 0 && length < NSVC_DATETIME_TEXT_MAX && needed == length + 1);
        char small[NSVC_DATETIME_TEXT_MAX];
        memset(small, 'X', sizeof small);
        /* A buffer of exactly length bytes lacks room for the terminator and must be refused; one
           byte more, two lines down, must take the whole text. */
        CHECK_EQ(nsvc_datetime_to_text(&d, style, small, length, &needed), NSVC_E_BUFFER_TOO_SMALL);
        CHECK(left_empty(small, sizeof small, text, 'X'));
        CHECK_EQ(nsvc_datetime_to_text(&d, style, small, length + 1, NULL), length);
        CHECK_STR(small, text);
    }
    /* The largest six bytes: the longest text of all fits the maximum too. */
    nsvc_datetime most = {255, 255, 255, 255, 255, 255};
    char text[NSVC_DATETIME_TEXT_MAX];
    for (int32_t style = 0; style < NSVC_DATETIME_STYLE_COUNT; ++style)
        CHECK(nsvc_datetime_to_text(&most, style, text, sizeof text, NULL) <
              NSVC_DATETIME_TEXT_MAX);
    /* Styles are numbered from 0, so the count itself is the first invalid one. */
    CHECK_EQ(nsvc_datetime_to_text(&d, NSVC_DATETIME_STYLE_COUNT, text, sizeof text, NULL),
             NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_datetime_to_text(&d, -1, text, sizeof text, NULL), NSVC_E_ARGUMENT);

    static const struct {
        int year, month, days;
    } months[] = {{2024, 2, 29}, {2023, 2, 28},  {1900, 2, 28}, {2000, 2, 29},
                  {2024, 4, 30}, {2024, 12, 31}, {2024, 13, 0}, {2024, 0, 0}};
    /* 1900 is no leap year although it divides by 4, because it divides by 100 and not by 400;
       2000 divides by 400 and is one. Months 0 and 13 give 0 days instead of an error code. */
    for (size_t i = 0; i < sizeof months / sizeof months[0]; ++i)
        CHECK_EQ(nsvc_datetime_days_in_month(months[i].year, months[i].month), months[i].days);
    char name[16];
    CHECK_EQ(nsvc_datetime_month_name(9, 0, name, sizeof name, NULL), 9);
    CHECK_STR(name, "September");
    /* A month outside the year is not refused: it comes back as a question mark and its number,
       three characters for 13. */
    CHECK_EQ(nsvc_datetime_month_name(13, 1, name, sizeof name, NULL), 3);
    CHECK_STR(name, "?13");
    int32_t needed = 0;
    /* The array has 16 bytes but the call is told 9, which is one short of "September" with its
       terminator. */
    CHECK_EQ(nsvc_datetime_month_name(9, 0, name, 9, &needed), NSVC_E_BUFFER_TOO_SMALL);
    CHECK_EQ(needed, 10);
    /* This check looks at ranges and not at the calendar, so 31 February passes;
       nsvc_datetime_is_valid rejects such a day. The end of the day, 240000, is accepted below as
       well. */
    CHECK_EQ(nsvc_datetime_is_valid_date_int(20230231), 1);
    CHECK_EQ(nsvc_datetime_is_valid_date_int(30000101), 0);
    CHECK_EQ(nsvc_datetime_is_valid_time_int(240000), 1);
    CHECK_EQ(nsvc_datetime_is_valid_time_int(-1), 0);
}

static void parsers(void) {
    /* Negative codes tell which part failed: a date gives -2 for month 13 and -3 for 30 February.
       The fields parser uses positive codes instead, 2 for the month and 3 for the day, so its
       callers cannot test for a negative result. Decimal times turn the fraction into minutes:
       14.25 is 14 hours and 0.25 * 60 = 15 minutes, 141500. */
    static const struct {
        int kind; /* 0 date, 1 time, 2 date fields, 3 decimal time */
        const char* text;
        int result;
    } cases[] = {
        {0, "24-02-29", 20240229}, {0, "1/5/24", 20240105},
        {0, "2024-13-01", -2},     {0, "2024-02-30", -3},
        {0, "words", -1},          {1, "2:30:15 PM", 143015},
        {1, "930", 93000},         {1, "25:00", -1},
        {1, "10:61", -2},          {2, "January/5/2024", 20240105},
        {2, "13/5/2024", 2},       {2, "January/32/2024", 3},
        {3, "9.5", 93000},         {3, "14.25", 141500},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* The numbers 3, 1, 2 say where year, month and day stand, so "January/5/2024" is read as
           month, day, year. */
        int32_t r = cases[i].kind == 0   ? nsvc_datetime_parse_date(cases[i].text)
                    : cases[i].kind == 1 ? nsvc_datetime_parse_time(cases[i].text)
                    : cases[i].kind == 2
                        ? nsvc_datetime_parse_date_fields(cases[i].text, 3, 1, 2, '/')
                        : nsvc_datetime_parse_time_decimal(cases[i].text);
        if (r != cases[i].result) {
            fprintf(stderr, "parser case %u \"%s\": %d, expected %d\n", (unsigned)i, cases[i].text,
                    r, cases[i].result);
            ++g_failures;
        }
    }
    /* Null and the empty text must give the same answer, whatever its value. */
    CHECK_EQ(nsvc_datetime_parse_date(NULL), nsvc_datetime_parse_date(""));
}

static void clock_services(void) {
    nsvc_datetime d, first;
    CHECK_EQ(nsvc_clock_from_text(&d, "2024-01-05 10:30"), 0);
    CHECK_EQ(nsvc_datetime_date_as_int(&d, 0), 20240105);
    CHECK_EQ(nsvc_datetime_time_as_int(&d), 103000);
    CHECK_EQ(nsvc_clock_from_text(&d, "1/5/2024 2:30 PM"), 0);
    CHECK_EQ(nsvc_datetime_time_as_int(&d), 143000);
    CHECK_EQ(nsvc_clock_from_text(&d, "xyz"), -3);
    /* An empty text is not an error: the call succeeds and clears the value, replacing the time
       left by the line before. A null text is refused. */
    CHECK_EQ(nsvc_clock_from_text(&d, ""), 0);
    CHECK_EQ(nsvc_datetime_is_empty(&d), 1);
    CHECK_EQ(nsvc_clock_from_text(&d, NULL), NSVC_E_ARGUMENT);
    int32_t offset = nsvc_clock_est_offset();
    /* Four or five hours behind UTC, in seconds. Either is right, since daylight saving time
       depends on the day the test runs. */
    CHECK(offset == -14400 || offset == -18000);
    CHECK_EQ(nsvc_clock_now_est(&d), 0);
    CHECK_EQ(nsvc_datetime_is_valid(&d), 1);

    const char* page =
        "<html><body><table><tr>\r\n"
        "<td><div id=\"twd\">10:42:07</div> <a href=\"/cal\" title=\"Click for calendar\">"
        "Monday, January 5, 2024</a></td>\r\n</tr></table></body></html>\r\n";
    nsvc_text* message = nsvc_text_new();
    nsvc_datetime_clear(&d);
    nsvc_datetime_clear(&first);
    /* The time comes from the div and the date from the calendar link's text, and the message
       joins them as "20240105 10:42:07". Both values are cleared first so that they hold known
       bytes before the call. */
    CHECK_EQ(nsvc_clock_scan_page(page, (int32_t)strlen(page), &d, &first, message, 0), 0);
    CHECK_STR(nsvc_text_data(message), "20240105 10:42:07");
    CHECK_EQ(nsvc_datetime_time_as_int(&d), 104207);
    const char* blank = "<html>nothing</html>";
    CHECK_EQ(nsvc_clock_scan_page(blank, (int32_t)strlen(blank), &d, &first, message, 0), -5);
    CHECK_STR(nsvc_text_data(message), "SetGMT:  Clould not find Universal time");
    /* The null in place of the first time is what is refused here; the length of 10 lies within
       the page. */
    CHECK_EQ(nsvc_clock_scan_page(page, 10, &d, NULL, message, 0), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_clock_sync_time(NULL, message, 0), NSVC_E_ARGUMENT);
    nsvc_text_free(message);
}

static void http_without_a_server(void) {
    nsvc_text* body = nsvc_text_new();
    nsvc_text_assign(body, "kept");
    /* Another scheme than http is turned down with 1 and the body keeps its text, so the case
       needs no server. */
    CHECK_EQ(nsvc_http_get("ftp://127.0.0.1/file", body), 1);
    CHECK_STR(nsvc_text_data(body), "kept");
    CHECK_EQ(nsvc_http_get(NULL, body), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_http_get("http://127.0.0.1/", NULL), NSVC_E_ARGUMENT);
    nsvc_text* where = nsvc_text_new();
    CHECK_EQ(
        nsvc_http_find_redirect_location("HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", where),
        1);
    CHECK_STR(nsvc_text_data(where), "/next");
    /* A response without a redirect gives 0, and where still holds "/next" from the call before
       unless the function clears it; callers should go by the result and not by the text. */
    CHECK_EQ(nsvc_http_find_redirect_location("HTTP/1.1 200 OK\r\n\r\n", where), 0);
    nsvc_text_free(where);
    nsvc_text_free(body);
}

static void launching(void) {
    /* This program itself is the child: it exits with the code it is given. */
    char command[1200];
    /* The inner quotes keep a program path with blanks together as one argument. main answers
       --exit 7 by returning 7, so getting 7 back shows that the call waited for the child and
       passed on its exit code. */
    snprintf(command, sizeof command, "<!\"%s\" --exit 7", g_self);
    CHECK_EQ(nsvc_launch_file(command, 0), 7);
    CHECK_EQ(nsvc_launch_file(NULL, 0), NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_launch_view_in_browser(NULL, 0), NSVC_E_ARGUMENT);
}

/* A key path of its own under HKEY_CURRENT_USER, made from the scratch folder's name. */
static void test_key(char* out, size_t size) {
    unsigned hash = 5381;
    /* Unsigned arithmetic wraps by definition, and the cast gives the same hash whether char is
       signed or not. A folder named "a" gives 5381 * 33 + 97 = 177670, so the key ends in
       capi-0002b606; the same folder leads to the same key in each run. */
    for (const char* p = g_scratch; *p != '\0'; ++p) hash = hash * 33u + (unsigned char)*p;
    snprintf(out, size, "Software\\nsvc-test\\capi-%08x", hash);
}

static void registry(void) {
    char path[200];
    test_key(path, sizeof path);
    /* Removes a key left by a run that stopped early; otherwise the create below would report an
       existing key. The result is ignored because there is usually nothing to delete. */
    nsvc_reg_delete_key(NSVC_HKEY_CURRENT_USER, path);
    nsvc_hkey key = 0;
    uint32_t disposition = 0;
    CHECK_EQ(nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, path, 0, NULL, 0, NSVC_KEY_ALL_ACCESS,
                                 &key, &disposition),
             0);
    CHECK(key != 0);
    CHECK_EQ(disposition, NSVC_REG_CREATED_NEW_KEY);
    const char* value = "a value";
    CHECK_EQ(nsvc_reg_set_value(key, "Name", 0, NSVC_REG_SZ, (const uint8_t*)value, 8), 0);
    /* Too short: the registry's ERROR_MORE_DATA with the length needed, nothing written. */
    uint8_t data[16];
    uint32_t type = 0, length = 4;
    memset(data, 'X', sizeof data);
    /* length goes in as the buffer's size and comes out as the size needed: 4 is too little for "a
       value" and its terminator, 8 bytes. */
    CHECK_EQ(nsvc_reg_query_value(key, "Name", NULL, &type, data, &length), 234);
    CHECK_EQ(length, 8);
    /* The last call overwrote length, so it has to be set to the buffer's size again before each
       query. */
    length = sizeof data;
    CHECK_EQ(nsvc_reg_query_value(key, "Name", NULL, &type, data, &length), 0);
    CHECK_EQ(type, NSVC_REG_SZ);
    CHECK_EQ(length, 8);
    CHECK_STR((const char*)data, "a value");
    CHECK_EQ(nsvc_reg_close_key(key), 0);

    nsvc_hkey again = 0;
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, path, 0, NSVC_KEY_READ, &again), 0);
    CHECK_EQ(nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, path, 0, NULL, 0, NSVC_KEY_ALL_ACCESS,
                                 &key, &disposition),
             0);
    /* Creating a key that exists opens it, and only disposition tells the two apart. */
    CHECK_EQ(disposition, NSVC_REG_OPENED_EXISTING_KEY);
    CHECK_EQ(nsvc_reg_close_key(key), 0);
    CHECK_EQ(nsvc_reg_close_key(again), 0);
    /* The 32-bit view's flag is taken by open and create (the POSIX stand-in has one view). */
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, path, 0,
                               NSVC_KEY_READ | NSVC_KEY_WOW64_32KEY, &again),
             0);
    CHECK_EQ(nsvc_reg_close_key(again), 0);
    CHECK_EQ(nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, path, 0, NULL, 0,
                                 NSVC_KEY_ALL_ACCESS | NSVC_KEY_WOW64_32KEY, &key, &disposition),
             0);
    CHECK_EQ(disposition, NSVC_REG_OPENED_EXISTING_KEY);
    CHECK_EQ(nsvc_reg_close_key(key), 0);
    /* The handles opened above are closed by now, so the deletion is not tested against a key in
       use. */
    CHECK_EQ(nsvc_reg_delete_key(NSVC_HKEY_CURRENT_USER, path), 0);
    /* 2 is the Windows code for a file or key that was not found. */
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, path, 0, NSVC_KEY_READ, &again), 2);

    /* 64-bit handle values cross whole: a stale store handle (top byte set) is no key, and
       needs no closing; a root is left alone. */
    nsvc_hkey stale = 0x5D00000000001234ULL;
    length = sizeof data;
    /* 6 is the Windows code for an invalid handle. Closing the same stale handle still succeeds,
       so a host can close what it holds without asking first. */
    CHECK_EQ(nsvc_reg_query_value(stale, "Name", NULL, &type, data, &length), 6);
    CHECK_EQ(nsvc_reg_close_key(stale), 0);
    CHECK_EQ(nsvc_reg_close_key(NSVC_HKEY_LOCAL_MACHINE), 0);
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, NULL, 0, NSVC_KEY_READ, &again),
             NSVC_E_ARGUMENT);
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, path, 0, NSVC_KEY_READ, NULL),
             NSVC_E_ARGUMENT);

    char message[256];
    int32_t needed = 0;
    int32_t r = nsvc_regstore_message(message, sizeof message, &needed);
    CHECK(r >= 0 && needed == r + 1);
    /* Even an empty message needs one byte for its terminator, so a size query ends with this code
       whatever the message is. */
    CHECK_EQ(nsvc_regstore_message(NULL, 0, &needed), NSVC_E_BUFFER_TOO_SMALL);
}

/* With the store in use: its handles carry their tag in the top byte, so a handle cut to 32
   bits anywhere between the host and the store would name no record. */
static void registry_store(void) {
    const char* path = "Software\\nsvc-capi\\Stored";
    nsvc_hkey key = 0, again = 0;
    uint32_t disposition = 0;
    CHECK_EQ(nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, path, 0, NULL, 0, NSVC_KEY_ALL_ACCESS,
                                 &key, &disposition),
             0);
    CHECK_EQ(disposition, NSVC_REG_CREATED_NEW_KEY);
    /* The shift leaves the top byte of the 64-bit handle, which a handle cut to 32 bits would have
       lost. */
    CHECK((key >> 56) == 0x5D);
    const char* value = "kept in the store";
    CHECK_EQ(nsvc_reg_set_value(key, "Name", 0, NSVC_REG_SZ, (const uint8_t*)value, 18), 0);
    uint8_t data[32];
    uint32_t type = 0, length = 5;
    /* The value was set as "Name" but is asked for as "Any", and later with an empty name: the
       store answers with the key's value whichever name is given. 17 characters and the terminator
       make the 18 bytes. */
    CHECK_EQ(nsvc_reg_query_value(key, "Any", NULL, &type, data, &length), 234);
    CHECK_EQ(length, 18);
    length = sizeof data;
    CHECK_EQ(nsvc_reg_query_value(key, "Any", NULL, &type, data, &length), 0);
    CHECK_EQ(type, NSVC_REG_SZ);
    CHECK_STR((const char*)data, value);
    /* Opening reloads the list: a new handle; the old one now names no record. */
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, "software\\NSVC-CAPI\\stored", 0,
                               NSVC_KEY_READ, &again),
             0);
    /* The path was opened in other letter case and still led to the stored key, under a handle
       with the same tag. */
    CHECK(again != key && (again >> 56) == 0x5D);
    length = sizeof data;
    CHECK_EQ(nsvc_reg_query_value(again, "", NULL, &type, data, &length), 0);
    CHECK_STR((const char*)data, value);
    length = sizeof data;
    CHECK_EQ(nsvc_reg_query_value(key, "", NULL, &type, data, &length), 6);
    CHECK_EQ(nsvc_reg_close_key(again), 0);
    CHECK_EQ(nsvc_reg_delete_key(NSVC_HKEY_CURRENT_USER, path), 0);
    /* The store reports a missing key as 3, the Windows code for a path that was not found, where
       the registry case above gets 2. The failed open also resets again to 0, which held a handle
       until then. */
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, path, 0, NSVC_KEY_READ, &again), 3);
    CHECK(again == 0);
    char message[256];
    int32_t needed = 0;
    CHECK(nsvc_regstore_message(message, sizeof message, &needed) >= 0);
}

/* A group's changes reach the store file once, at the outermost unlock; a thread that holds
   no group gives none back. The store's file is the one NATIVESVC_STORE_FILE names. */
static void registry_store_group(void) {
    const char* file = getenv("NATIVESVC_STORE_FILE");
    CHECK(file != NULL);
    if (file == NULL) return;
    /* 158 is the Windows code for something not locked: this thread holds no group yet. */
    CHECK_EQ(nsvc_regstore_unlock(), 158);
    nsvc_hkey key = 0;
    uint32_t disposition = 0;
    /* Made outside a group, so it is saved at once and gives the store file a size to compare with
       later. */
    CHECK_EQ(nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, "Software\\nsvc-capi\\First", 0, NULL, 0,
                                 NSVC_KEY_ALL_ACCESS | NSVC_KEY_WOW64_32KEY, &key, &disposition),
             0);
    int32_t before = nsvc_fs_file_size(file);
    CHECK(before > 0);
    CHECK_EQ(nsvc_regstore_lock(), 0);
    /* A second lock by the same thread nests instead of blocking, so two unlocks are needed to end
       the group. */
    CHECK_EQ(nsvc_regstore_lock(), 0);
    const char* paths[] = {"Software\\nsvc-capi\\G1", "Software\\nsvc-capi\\G2"};
    for (int i = 0; i < 2; ++i) {
        CHECK_EQ(nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, paths[i], 0, NULL, 0,
                                     NSVC_KEY_ALL_ACCESS, &key, &disposition),
                 0);
        CHECK_EQ(nsvc_reg_set_value(key, "Name", 0, NSVC_REG_SZ, (const uint8_t*)"grouped", 8), 0);
    }
    CHECK_EQ(nsvc_regstore_unlock(), 0);
    CHECK_EQ(nsvc_fs_file_size(file), before); /* the inner unlock saves nothing */
    CHECK_EQ(nsvc_regstore_unlock(), 0);
    /* The two keys reach the file at the outer unlock, so it must have grown; the next unlock
       finds no group left and gets 158 again. */
    CHECK(nsvc_fs_file_size(file) > before);
    CHECK_EQ(nsvc_regstore_unlock(), 158);
    nsvc_hkey again = 0;
    /* Reads the second key back through a fresh handle, and with the 32-bit view's flag although
       it was created without it. */
    CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, paths[1], 0,
                               NSVC_KEY_READ | NSVC_KEY_WOW64_32KEY, &again),
             0);
    uint8_t data[16];
    uint32_t type = 0, length = sizeof data;
    CHECK_EQ(nsvc_reg_query_value(again, "", NULL, &type, data, &length), 0);
    CHECK_STR((const char*)data, "grouped");
    for (int i = 0; i < 2; ++i) CHECK_EQ(nsvc_reg_delete_key(NSVC_HKEY_CURRENT_USER, paths[i]), 0);
    CHECK_EQ(nsvc_reg_delete_key(NSVC_HKEY_CURRENT_USER, "Software\\nsvc-capi\\First"), 0);
}

/* The whole content of \p path into \p out (at most \p size - 1 bytes, then a zero); its
   length, or -1 when it cannot be read. */
static long read_whole(const char* path, char* out, size_t size) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return -1;
    /* One byte is kept back for the terminator, so size must be at least 1, and a longer file is
       reported as size - 1. Binary mode keeps the count equal to the bytes on disk on Windows too. */
    size_t n = fread(out, 1, size - 1, file);
    fclose(file);
    out[n] = '\0';
    return (long)n;
}

/* Another program leaves the store's lock file as it likes between the host's calls: each
   change is still saved and read back, a lock file of a writer's count (8 bytes) is given one,
   and one that holds more is some other file, never written. */
static void registry_store_lock_file(void) {
    const char* file = getenv("NATIVESVC_STORE_FILE");
    CHECK(file != NULL);
    if (file == NULL) return;
    char lock[1024];
    snprintf(lock, sizeof lock, "%s.lock", file);
    static const struct {
        const char* bytes;
        long after; /* the lock file's size after a change; -1: its bytes as they were */
    } cases[] = {{"", 8}, {"x", 8}, {"1234567", 8}, {"a text longer than a count\n", -1}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        FILE* out = fopen(lock, "wb");
        CHECK(out != NULL);
        if (out == NULL) return;
        /* fputs stops at the terminator, so the first row leaves an empty file and the others
           lengths of 1, 7 and 27 bytes around the count's 8. */
        fputs(cases[i].bytes, out);
        fclose(out);
        nsvc_hkey key = 0, again = 0;
        uint32_t disposition = 0;
        CHECK_EQ(nsvc_reg_create_key(NSVC_HKEY_CURRENT_USER, "Software\\nsvc-capi\\Lock", 0, NULL,
                                     0, NSVC_KEY_ALL_ACCESS, &key, &disposition),
                 0);
        char value[8];
        /* Each pass writes another value, "v0" to "v3", so one left from the pass before cannot
           satisfy the check. */
        snprintf(value, sizeof value, "v%u", (unsigned)i);
        CHECK_EQ(nsvc_reg_set_value(key, "Name", 0, NSVC_REG_SZ, (const uint8_t*)value,
                                    (uint32_t)strlen(value) + 1),
                 0);
        CHECK_EQ(nsvc_reg_open_key(NSVC_HKEY_CURRENT_USER, "Software\\nsvc-capi\\Lock", 0,
                                   NSVC_KEY_READ, &again),
                 0);
        /* The value is read through the newly opened handle, because opening reloads the list and
           the handle from the create no longer names a record. */
        uint8_t data[16] = {0};
        uint32_t type = 0, length = sizeof data;
        CHECK_EQ(nsvc_reg_query_value(again, "", NULL, &type, data, &length), 0);
        CHECK_STR((const char*)data, value);
        char now[64];
        /* The buffer of 64 bytes holds the longest row whole, so size and text are those of the
           complete lock file. */
        long size = read_whole(lock, now, sizeof now);
        if (cases[i].after >= 0)
            CHECK_EQ(size, cases[i].after);
        else
            CHECK_STR(now, cases[i].bytes);
    }
    /* The last pass leaves a lock file with foreign text, which has to go before the key is
       deleted and the program ends. */
    CHECK_EQ(nsvc_fs_remove_file(lock, 0), 0); /* a writer makes it anew */
    CHECK_EQ(nsvc_reg_delete_key(NSVC_HKEY_CURRENT_USER, "Software\\nsvc-capi\\Lock"), 0);
}

/* Cases run in this order. The store cases are not listed, because they need a process that was
   started with the store in use. */
static const struct {
    const char* name;
    void (*run)(void);
} kCases[] = {
    {"versions and error names", versions_and_error_names},
    {"text handle", text_handle},
    {"text files", text_files},
    {"fields", fields},
    {"comparison and search", comparison_and_search},
    {"file and environment chores", file_and_environment_chores},
    {"settings", settings},
    {"log writer", log_writer},
    {"date-time value", datetime_value},
    {"date-time texts", datetime_texts},
    {"parsers", parsers},
    {"clock services", clock_services},
    {"http without a server", http_without_a_server},
    {"launching", launching},
    {"registry", registry},
};

int main(int argc, char** argv) {
    /* Tested first, so that the child of the launch case does nothing but return its code. */
    if (argc == 3 && strcmp(argv[1], "--exit") == 0) return atoi(argv[2]);
    if (argc == 2 && strcmp(argv[1], "--store") == 0) {
        registry_store();
        registry_store_group();
        registry_store_lock_file();
        printf("store cases: %d failed checks\n", g_failures);
        return g_failures == 0 ? 0 : 1;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCRATCH_FOLDER\n", argv[0]);
        return 2;
    }
    /* Both must be set before the first case runs: scratch_path and test_key read g_scratch, and
       launching starts g_self. */
    g_scratch = argv[1];
    g_self = argv[0];
    /* The library itself makes the scratch folder, so if that call fails no case runs and the exit
       code is 2, apart from the 1 for failed checks. */
    if (nsvc_fs_make_dir_path(g_scratch, 0) != 0) {
        fprintf(stderr, "cannot make %s\n", g_scratch);
        return 2;
    }
    int failed = 0;
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        int before = g_failures;
        kCases[i].run();
        /* A case counts once however many of its checks fail: if g_failures goes from 3 to 5,
           failed rises by 1. */
        int bad = g_failures != before;
        failed += bad;
        printf("[%s] %s\n", bad ? "FAILED" : "    OK", kCases[i].name);
    }
    printf("%d of %u cases failed\n", failed, (unsigned)(sizeof kCases / sizeof kCases[0]));
    return failed == 0 ? 0 : 1;
}
