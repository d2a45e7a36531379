/* A C program for the MSVC target (clang --target=x86_64-pc-windows-msvc, linked by lld-link
   against the package's nativesvc.lib; scripts/check-msvc-consumer.sh). It uses no C runtime:
   nativesvc.h, the compiler's own stddef.h and stdint.h and three kernel32 calls declared here.
   Exits 0 when the loaded nativesvc.dll is the headers' and its calls answer across the ABI. */
#include <stddef.h>
#include <stdint.h>

#include <nativesvc/nativesvc.h>
#include <nativesvc/version.h>

/* kernel32, as documented; the program's kernel32.lib is made from a .def of these three. */
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);

static int failures = 0;

static size_t length_of(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

static void say(const char* text) {
    unsigned long written = 0;
    WriteFile(GetStdHandle((unsigned long)-11), text, (unsigned long)length_of(text), &written,
              NULL);
}

static int same(const char* a, const char* b) {
    if (a == NULL || b == NULL) return 0;
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

static void expect(int ok, const char* what) {
    if (!ok) {
        say("FAIL ");
        say(what);
        say("\n");
        ++failures;
    }
}

static void check_versions(void) {
    expect(same(nsvc_library_version(), NATIVESVC_VERSION_STRING), "nsvc_library_version");
    expect(nsvc_library_version_number() == NATIVESVC_VERSION_NUMBER,
           "nsvc_library_version_number");
    expect((nsvc_abi_version() >> 16) == NSVC_C_ABI_VERSION_MAJOR, "nsvc_abi_version");
}

/* The library's heap stays the library's: text made, changed, read and freed through the DLL. */
static void check_text(void) {
    nsvc_text* text = nsvc_text_new();
    expect(text != NULL, "nsvc_text_new");
    if (text == NULL) return;
    nsvc_text_assign(text, "Program Files\\Vendor");
    nsvc_text_make_lower(text);
    expect(same(nsvc_text_data(text), "program files\\vendor"), "nsvc_text_make_lower");
    expect(nsvc_text_length(text) == 20, "nsvc_text_length");
    nsvc_text_free(text);
}

static void check_fields(void) {
    char field[16];
    field[0] = '\0';
    expect(nsvc_field_count("a;b;c", ';') == 3, "nsvc_field_count");
    int32_t length =
        nsvc_field_get("Software\\Vendor\\Tool", '\\', -1, -1, field, (int32_t)sizeof field, NULL);
    expect(length == 4 && same(field, "Tool"), "nsvc_field_get");
}

/* Records by pointer: their layout must be the same under MSVC's rules as under MinGW's. */
static void check_records(void) {
    nsvc_datetime value = {0, 0, 0, 0, 0, 0};
    nsvc_systemtime st = {0, 0, 0, 0, 0, 0, 0, 0};
    expect(sizeof value == 6 && sizeof st == 16, "record sizes");
    expect(nsvc_datetime_set(&value, 20261225, 193005) == 0, "nsvc_datetime_set");
    expect(value.year == 126 && value.month == 12 && value.day == 25 && value.second == 5,
           "nsvc_datetime fields");
    expect(nsvc_datetime_to_system_time(&value, &st) == 0, "nsvc_datetime_to_system_time result");
    expect(st.year == 2026 && st.month == 12 && st.day == 25 && st.day_of_week == 5 &&
               st.hour == 19 && st.minute == 30 && st.second == 5,
           "nsvc_datetime_to_system_time");
}

void __cdecl msvc_consumer_start(void) {
    check_versions();
    check_text();
    check_fields();
    check_records();
    say(failures == 0 ? "msvc consumer: all passed\n" : "msvc consumer: failures\n");
    ExitProcess(failures == 0 ? 0u : 1u);
}
