// Fuzz target: arbitrary sequences of calls into the C interface (nativesvc.h), the way a careless
// host makes them. The input picks each entry and its arguments: texts in heap blocks of exactly
// their size, caller buffers of exactly the size the call is told (ASan sees one byte too far),
// null where the call allows it, sizes and numbers at the ends of int32, handles of all kinds.
// Every service without network or launching is in: texts, fields, dates, clock texts, settings
// and log in a temporary root, the registry and its store in temporary files. The answers are
// held to the interface's own rules (results, the caller-buffer rule, terminated texts).
#include <nativesvc/nativesvc.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/field_oracle.h"

extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

// The settings, registry and store writers wait for the disk after every save; a campaign of
// millions of calls does not need the data on the disk, and waiting costs nine tenths of its
// time. The library linked into this program calls these instead of the C library's.
extern "C" int fsync(int) {
    return 0;
}
extern "C" int fdatasync(int) {
    return 0;
}

namespace {

std::string g_root; // the temporary root every path of the target lies in

/// A failed rule: stops the run with the rule's line, so that the artifact tells which.
#define RULE(cond)                                                                           \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "fuzz_capi: rule broken: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

/// The input, read as a stream of choices; past its end every choice is 0.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    /// A number: mostly small, often an end of int32 or a special field number.
    int32_t Int() {
        static constexpr int32_t kSpecial[] = {
            INT32_MIN,     INT32_MAX,     0,        -1,     1,  2, 3, 99, -99, 100,
            INT32_MIN + 1, INT32_MAX - 1, 19000101, 240000, -2, -3};
        uint8_t how = Byte();
        if (how < 96) return kSpecial[how % 16];
        if (how < 200) return static_cast<int32_t>(how % 16) - 4;
        return static_cast<int32_t>(U32());
    }
    char Char() {
        static constexpr char kChars[] = {',', ' ', '\\', '/', ':', '-', '\0', 'a', '.', '\t'};
        uint8_t c = Byte();
        return c < 160 ? kChars[c % 10] : static_cast<char>(c);
    }
    /// Up to 64 bytes of the input, with its zero bytes kept.
    std::string Bytes() {
        size_t n = Byte() % 65;
        std::string s;
        for (size_t i = 0; i < n && More(); ++i) s += static_cast<char>(Byte());
        return s;
    }
    /// A short name from a small alphabet, so that what the target writes stays bounded.
    std::string Name(const char* alphabet) {
        size_t n = Byte() % 4, k = std::strlen(alphabet);
        std::string s;
        for (size_t i = 0; i < n; ++i) s += alphabet[Byte() % k];
        return s;
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

/// A zero-terminated text in a heap block of exactly its size, or null.
class CText {
  public:
    explicit CText(const std::string& s, bool null = false) {
        if (null) return;
        m_block.reset(new char[s.size() + 1]);
        std::memcpy(m_block.get(), s.c_str(), s.size() + 1); // up to its first zero byte
    }
    char* Get() const { return m_block.get(); }

  private:
    std::unique_ptr<char[]> m_block;
};

/// A text from the input (null one time in sixteen when \p mayBeNull).
CText TextArg(Input& in, bool mayBeNull = true) {
    bool null = mayBeNull && in.Byte() % 16 == 0;
    return CText(in.Bytes(), null);
}

/// Bytes in a block of exactly their size, with the length the call is told: mostly theirs,
/// sometimes any number (one beyond the block is told as INT32_MAX, which must be refused
/// before a byte is read).
struct ByteArg {
    explicit ByteArg(Input& in) {
        std::string bytes = in.Bytes();
        length = in.Byte() % 8 == 0 ? in.Int() : static_cast<int32_t>(bytes.size());
        if (length > static_cast<int32_t>(bytes.size())) length = INT32_MAX;
        block.reset(new char[bytes.size() + 1]);
        std::memcpy(block.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<char[]> block;
    int32_t length;
};

/// A path inside the root made of a few letters and separators: never outside it.
CText PathArg(Input& in) {
    return CText(g_root + "/" + in.Name("ab/\\c") + in.Name("ab.ini"));
}

/// A caller buffer of exactly the size the call is told, and the needed count.
struct Buffer {
    explicit Buffer(Input& in) {
        uint8_t how = in.Byte();
        if (how < 16) {
            size = how < 8 ? INT32_MIN : -1 - how; // refused sizes, with or without a block
            if (how % 2 == 0) block.resize(8);
        } else if (how < 32) {
            size = 0;
        } else {
            size = how % 48;
            if (how >= 224) size = 600 + how;
            block.assign(static_cast<size_t>(size), '\x5a');
        }
        if (in.Byte() % 8 == 0) wantNeeded = false;
    }
    char* Out() { return block.empty() ? nullptr : block.data(); }
    int32_t* Needed() { return wantNeeded ? &needed : nullptr; }

    /// The caller-buffer rule for a call that gave \p result.
    void Check(int32_t result) const {
        if (size < 0 || (block.empty() && size > 0)) {
            RULE(result == NSVC_E_ARGUMENT);
            return;
        }
        RULE(result != NSVC_E_INTERNAL);
        if (result == NSVC_E_ARGUMENT || result == NSVC_E_NO_MEMORY) return;
        if (result == NSVC_E_BUFFER_TOO_SMALL) {
            RULE(size == 0 || block[0] == '\0');
            if (wantNeeded) RULE(needed > size);
            return;
        }
        if (wantNeeded) {
            RULE(needed >= 1 && needed <= size);
            RULE(block[static_cast<size_t>(needed) - 1] == '\0');
            RULE(std::strlen(block.data()) <= static_cast<size_t>(needed) - 1);
        }
    }

    std::vector<char> block;
    int32_t size = 0;
    int32_t needed = -12345;
    bool wantNeeded = true;
};

/// A library text's bytes obey its own rules: terminated at its length, never negative.
void CheckText(const nsvc_text* t) {
    int32_t length = nsvc_text_length(t);
    if (t == nullptr) {
        RULE(length == NSVC_E_ARGUMENT);
        return;
    }
    RULE(length >= 0);
    RULE(nsvc_text_data(t)[length] == '\0');
}

nsvc_datetime DateArg(Input& in) {
    nsvc_datetime d;
    uint8_t* p = reinterpret_cast<uint8_t*>(&d);
    for (size_t i = 0; i < sizeof d; ++i) p[i] = in.Byte() % 4 == 0 ? in.Byte() : in.Byte() % 60;
    return d;
}

/// The calls on texts, fields, comparison and the file chores.
void TextCall(Input& in, uint8_t op, nsvc_text** texts) {
    nsvc_text* t = texts[in.Byte() % 4]; // the fourth is null
    switch (op % 24) {
        case 0: {
            CText v = TextArg(in);
            int32_t r = nsvc_text_assign(t, v.Get());
            RULE(r == 0 || r == NSVC_E_ARGUMENT);
            if (r == 0) RULE(std::strcmp(nsvc_text_data(t), v.Get() ? v.Get() : "") == 0);
            break;
        }
        case 1: {
            ByteArg bytes(in);
            int32_t r = nsvc_text_assign_bytes(t, bytes.block.get(), bytes.length);
            if (bytes.length == INT32_MAX) RULE(r != 0);
            if (r == 0) RULE(nsvc_text_length(t) == bytes.length);
            break;
        }
        case 2: {
            CText v = TextArg(in);
            int32_t before = nsvc_text_length(t);
            int32_t r = nsvc_text_append(t, v.Get());
            if (r == 0 && v.Get() != nullptr)
                RULE(nsvc_text_length(t) == before + static_cast<int32_t>(std::strlen(v.Get())));
            break;
        }
        case 3: {
            ByteArg bytes(in);
            int32_t r = nsvc_text_append_bytes(t, bytes.block.get(), bytes.length);
            if (bytes.length == INT32_MAX || bytes.length < 0) RULE(r != 0);
            break;
        }
        case 4:
            RULE(nsvc_text_clear(t) == (t ? 0 : NSVC_E_ARGUMENT));
            break;
        case 5:
            nsvc_text_replace(t, in.Char(), in.Char());
            break;
        case 6:
            nsvc_text_make_lower(t);
            nsvc_text_make_win_path(t);
            break;
        case 7: {
            CText set = TextArg(in);
            nsvc_text_remove_chars(t, set.Get());
            break;
        }
        case 8:
            nsvc_text_remove(t, in.Char());
            nsvc_text_trim(t, in.Char());
            break;
        case 9: {
            int32_t direction = in.Int(), key = in.Int();
            std::string before = t ? std::string(nsvc_text_data(t), nsvc_text_length(t)) : "";
            nsvc_text_scramble(t, direction, key);
            nsvc_text_scramble(t, direction == 0 ? 1 : 0, key);
            if (t) RULE(std::string(nsvc_text_data(t), nsvc_text_length(t)) == before);
            break;
        }
        case 10: {
            CText path = PathArg(in);
            nsvc_text_save_to_file(t, in.Byte() % 8 == 0 ? nullptr : path.Get(), in.Int());
            break;
        }
        case 11: {
            CText path = PathArg(in);
            nsvc_text_load_from_file(t, in.Byte() % 8 == 0 ? nullptr : path.Get());
            break;
        }
        case 12: {
            CText record = TextArg(in);
            char separator = in.Char();
            int32_t from = in.Int(), to = in.Int();
            Buffer out(in);
            int32_t r = nsvc_field_get(record.Get(), separator, from, to, out.Out(), out.size,
                                       out.Needed());
            out.Check(r);
            if (out.size > 0 && !out.block.empty() && r != NSVC_E_BUFFER_TOO_SMALL) {
                std::vector<char> oracle(4096);
                int32_t expected = nsvc::test::OracleGetField(record.Get(), separator, from, to,
                                                              oracle.data(), 4096);
                RULE(r == expected);
                RULE(std::strcmp(out.block.data(), oracle.data()) == 0);
            }
            int32_t count = nsvc_field_count(record.Get(), separator);
            RULE(count == nsvc::test::OracleFieldCount(record.Get(), separator));
            break;
        }
        case 13: {
            CText record = TextArg(in);
            char separator = in.Char();
            int32_t from = in.Int(), to = in.Int();
            int32_t r = nsvc_field_get_text(record.Get(), separator, from, to, t);
            if (t == nullptr) RULE(r == NSVC_E_ARGUMENT);
            nsvc_field_get_int(record.Get(), separator, in.Int());
            break;
        }
        case 14: {
            CText a = TextArg(in), b = TextArg(in);
            int32_t r = nsvc_str_compare(a.Get(), b.Get(), in.Int());
            RULE(r >= 0 && r <= 3);
            int32_t at = nsvc_str_find(a.Get(), b.Get());
            RULE(at >= -1 &&
                 (a.Get() == nullptr || at <= static_cast<int32_t>(std::strlen(a.Get()))));
            nsvc_str_find_char(in.Char(), a.Get());
            break;
        }
        case 15: {
            std::string bytes = in.Bytes();
            int32_t direction = in.Int(), key = in.Int();
            std::unique_ptr<char[]> block(new char[bytes.size() + 1]);
            std::memcpy(block.get(), bytes.data(), bytes.size());
            int32_t length = static_cast<int32_t>(bytes.size());
            RULE(nsvc_str_scramble(block.get(), length, direction, key) == 0);
            RULE(nsvc_str_scramble(block.get(), length, direction == 0 ? 1 : 0, key) == 0);
            RULE(std::memcmp(block.get(), bytes.data(), bytes.size()) == 0);
            RULE(nsvc_str_scramble(nullptr, in.Int(), 0, 0) != NSVC_E_INTERNAL);
            break;
        }
        case 16:
            RULE(nsvc_env_os_family() == 701 || nsvc_env_os_family() == 9501);
            break;
        case 17: {
            CText path = PathArg(in);
            int32_t r = nsvc_fs_make_dir_path(path.Get(), in.Int());
            RULE(r == 0 || r == -1);
            break;
        }
        case 18: {
            CText path = PathArg(in);
            nsvc_fs_remove_file(path.Get(), in.Int());
            nsvc_fs_file_size(path.Get());
            break;
        }
        case 19: {
            CText path = TextArg(in);
            int32_t r = nsvc_fs_normalize_folder(path.Get());
            if (path.Get() != nullptr) RULE(r == static_cast<int32_t>(std::strlen(path.Get())));
            break;
        }
        case 20: {
            CText headers = TextArg(in);
            int32_t r = nsvc_http_find_redirect_location(headers.Get(), t);
            RULE(r == 0 || r == 1 || r == NSVC_E_ARGUMENT);
            break;
        }
        case 21: {
            RULE(nsvc_abi_version() == NSVC_C_ABI_VERSION);
            const char* name = nsvc_error_name(in.Int());
            if (name != nullptr) RULE(std::strncmp(name, "NSVC_E_", 7) == 0);
            RULE(nsvc_library_version() != nullptr);
            nsvc_library_version_number();
            break;
        }
        default: {
            // A text grown by many appends is started again, to keep a run's memory bounded.
            if (t != nullptr && nsvc_text_length(t) > (1 << 16)) nsvc_text_clear(t);
            break;
        }
    }
    CheckText(t);
}

/// The calls on date-time values, the parsers and the clock texts.
void DateCall(Input& in, uint8_t op, nsvc_text** texts) {
    nsvc_datetime a = DateArg(in), b = DateArg(in);
    nsvc_datetime* pa = in.Byte() % 16 == 0 ? nullptr : &a;
    switch (op % 12) {
        case 0:
            nsvc_datetime_is_valid_date_int(in.Int());
            nsvc_datetime_is_valid_time_int(in.Int());
            RULE(nsvc_datetime_days_in_month(in.Int(), in.Int()) <= 31);
            break;
        case 1: {
            Buffer out(in);
            out.Check(
                nsvc_datetime_month_name(in.Int(), in.Int(), out.Out(), out.size, out.Needed()));
            break;
        }
        case 2:
            nsvc_datetime_is_empty(pa);
            nsvc_datetime_is_valid(pa);
            nsvc_datetime_year(pa);
            nsvc_datetime_time_as_int(pa);
            nsvc_datetime_seconds_of_day(pa);
            nsvc_datetime_date_as_int(pa, in.Int());
            nsvc_datetime_weekday(pa, in.Int());
            nsvc_datetime_julian_day(pa);
            break;
        case 3: {
            uint64_t v = 0;
            nsvc_datetime_as_int64(pa, in.Byte() % 8 == 0 ? nullptr : &v);
            nsvc_datetime_set(pa, in.Int(), in.Int());
            nsvc_datetime_set_date(pa, in.Int());
            break;
        }
        case 4: {
            nsvc_systemtime st;
            uint8_t* p = reinterpret_cast<uint8_t*>(&st);
            for (size_t i = 0; i < sizeof st; ++i) p[i] = in.Byte();
            nsvc_datetime_from_system_time(pa, &st);
            nsvc_datetime_to_system_time(pa, in.Byte() % 8 == 0 ? nullptr : &st);
            break;
        }
        case 5:
            nsvc_datetime_add_days(pa, in.Int());
            nsvc_datetime_add_seconds(pa, in.Int());
            break;
        case 6: {
            int64_t seconds = 0;
            float days = 0;
            nsvc_datetime* pb = in.Byte() % 4 == 0 ? nullptr : &b;
            int32_t order = nsvc_datetime_compare(pa, pb, in.Int());
            RULE(pa == nullptr ? order == NSVC_E_ARGUMENT : order >= -1 && order <= 1);
            nsvc_datetime_seconds_to(pa, pb, &seconds);
            nsvc_datetime_days_to(pa, pb, &days);
            break;
        }
        case 7: {
            Buffer out(in);
            int32_t style = in.Int();
            int32_t r = nsvc_datetime_to_text(pa, style, out.Out(), out.size, out.Needed());
            if (pa != nullptr && (style < 0 || style >= NSVC_DATETIME_STYLE_COUNT))
                RULE(r == NSVC_E_ARGUMENT);
            else
                out.Check(r);
            break;
        }
        case 8: {
            CText text = TextArg(in);
            nsvc_datetime_parse_date(text.Get());
            nsvc_datetime_parse_time(text.Get());
            nsvc_datetime_parse_time_decimal(text.Get());
            nsvc_datetime_parse_date_fields(text.Get(), in.Int(), in.Int(), in.Int(), in.Char());
            break;
        }
        case 9: {
            CText text = TextArg(in);
            int32_t r = nsvc_clock_from_text(pa, text.Get());
            if (pa != nullptr && text.Get() != nullptr) RULE(r >= -3 && r <= 0);
            break;
        }
        case 10: {
            std::string page = in.Bytes();
            std::unique_ptr<char[]> block(new char[page.size() + 1]);
            std::memcpy(block.get(), page.data(), page.size());
            int32_t length = in.Byte() % 8 == 0 ? in.Int() : static_cast<int32_t>(page.size());
            if (length > static_cast<int32_t>(page.size()))
                length = static_cast<int32_t>(page.size());
            nsvc_text* message = texts[in.Byte() % 4];
            nsvc_clock_scan_page(block.get(), length, pa, &b, message, in.Int());
            CheckText(message);
            break;
        }
        default:
            nsvc_datetime_set_now(pa);
            nsvc_clock_now_est(pa);
            RULE(nsvc_clock_est_offset() == -14400 || nsvc_clock_est_offset() == -18000);
            nsvc_datetime_clear(pa);
            break;
    }
}

/// The calls on the settings files and the log, all inside the root.
void SettingsCall(Input& in, uint8_t op) {
    // Sections, keys and values from a few letters and the bytes that mean something to a
    // settings file; the files are written only in the root (a null file is read only).
    CText section(in.Name("ab[]=; \r\n")), key(in.Name("ab[]=; \r\n")), value(in.Bytes());
    CText file(g_root + "/s" + std::to_string(in.Byte() % 3) + ".ini");
    const char* readFile = in.Byte() % 4 == 0 ? nullptr : file.Get();
    const char* maybeSection = in.Byte() % 16 == 0 ? nullptr : section.Get();
    switch (op % 10) {
        case 0: {
            Buffer out(in);
            out.Check(nsvc_settings_program_folder(out.Out(), out.size, out.Needed()));
            break;
        }
        case 1: {
            Buffer out(in);
            out.Check(nsvc_settings_path(out.Out(), out.size, out.Needed()));
            break;
        }
        case 2: {
            CText exe = TextArg(in, false);
            Buffer out(in);
            out.Check(nsvc_settings_program_folder_of(exe.Get(), in.Int(), out.Out(), out.size,
                                                      out.Needed()));
            Buffer path(in);
            path.Check(
                nsvc_settings_path_of(exe.Get(), in.Int(), path.Out(), path.size, path.Needed()));
            break;
        }
        case 3: {
            Buffer out(in);
            CText fallback = TextArg(in);
            int32_t r = nsvc_settings_read(maybeSection, key.Get(), fallback.Get(), readFile,
                                           out.Out(), out.size, out.Needed());
            if (maybeSection == nullptr)
                RULE(r == NSVC_E_ARGUMENT);
            else
                out.Check(r);
            break;
        }
        case 4:
            nsvc_settings_write(maybeSection, key.Get(), value.Get(), file.Get());
            break;
        case 5:
            nsvc_settings_write_int(maybeSection, key.Get(), in.Int(), file.Get());
            break;
        case 6:
            nsvc_settings_read_int(maybeSection, key.Get(), in.Int(), file.Get());
            nsvc_settings_read_bool(maybeSection, key.Get(), in.Int(), file.Get());
            break;
        case 7: {
            static const char* const kTags[] = {"Test", "*FLUSH", "*CLOSE", "*OPENLOG", "", "*X"};
            const char* tag = kTags[in.Byte() % 6];
            CText logFile(g_root + "/l" + std::to_string(in.Byte() % 2) + ".log");
            CText text = TextArg(in);
            nsvc_log_write(in.Byte() % 16 == 0 ? nullptr : tag,
                           std::strcmp(tag, "*OPENLOG") == 0 ? logFile.Get() : text.Get(),
                           in.Int());
            break;
        }
        case 8: {
            CText text = TextArg(in, false);
            int32_t level = in.Int();
            switch (in.Byte() % 3) {
                case 0:
                    nsvc_log_trace("Test", level, "%s", text.Get());
                    break;
                case 1:
                    nsvc_log_trace("Test", level, "%d|%s|%c", level, text.Get(), 'x');
                    break;
                default:
                    nsvc_log_trace("Test", level, "%.*s", static_cast<int>(in.Byte()), text.Get());
                    break;
            }
            break;
        }
        default: {
            Buffer out(in);
            out.Check(nsvc_log_file_name(out.Out(), out.size, out.Needed()));
            break;
        }
    }
}

/// Keeps a handle a call gave for later calls, up to 16; one more is closed at once, so that no
/// run leaves an open handle behind it.
void Keep(std::vector<nsvc_hkey>& handles, int32_t result, nsvc_hkey key) {
    if (result != 0 || key == 0) return;
    if (handles.size() < 16)
        handles.push_back(key);
    else
        nsvc_reg_close_key(key);
}

/// The registry facade (the platform's registry, or the store) with keys of a few letters.
void RegistryCall(Input& in, uint8_t op, std::vector<nsvc_hkey>& handles) {
    static constexpr nsvc_hkey kRoots[] = {NSVC_HKEY_CURRENT_USER, NSVC_HKEY_LOCAL_MACHINE,
                                           NSVC_HKEY_CLASSES_ROOT, NSVC_HKEY_USERS,
                                           NSVC_HKEY_CURRENT_CONFIG};
    auto pick = [&]() -> nsvc_hkey {
        uint8_t how = in.Byte();
        if (how < 80) return kRoots[how % 5];
        if (how < 220 && !handles.empty()) return handles[how % handles.size()];
        if (how < 240) return 0;
        return static_cast<nsvc_hkey>(in.U32()) << (how % 2 ? 32 : 0) | in.U32();
    };
    // Few keys and value names: every registry call reads the whole registry file, so its size
    // sets the target's speed; these keep it near 10 KB.
    static const char* const kSubKeys[] = {"Fz", "Fz\\a", "Fz\\b", "Fz\\a\\b", "Fz\\", "Fz\\a\\"};
    static const char* const kNames[] = {"", "v", "w"};
    CText subKey(kSubKeys[in.Byte() % 6]), name(kNames[in.Byte() % 3]);
    switch (op % 6) {
        case 0: {
            nsvc_hkey key = 0;
            int32_t r =
                nsvc_reg_open_key(pick(), subKey.Get(), in.U32(), NSVC_KEY_ALL_ACCESS, &key);
            Keep(handles, r, key);
            break;
        }
        case 1: {
            nsvc_hkey key = 0;
            uint32_t disposition = 0;
            int32_t r =
                nsvc_reg_create_key(pick(), subKey.Get(), 0, nullptr, 0, NSVC_KEY_ALL_ACCESS, &key,
                                    in.Byte() % 2 ? &disposition : nullptr);
            Keep(handles, r, key);
            break;
        }
        case 2: {
            uint32_t length = in.Byte() % 80;
            std::vector<uint8_t> data(length);
            uint32_t type = 0;
            bool withData = in.Byte() % 4 != 0;
            bool withLength = in.Byte() % 8 != 0;
            uint32_t given = length;
            int32_t r = nsvc_reg_query_value(pick(), in.Byte() % 8 == 0 ? nullptr : name.Get(),
                                             nullptr, in.Byte() % 2 ? &type : nullptr,
                                             withData && length > 0 ? data.data() : nullptr,
                                             withLength ? &length : nullptr);
            if (r == 0 && withData && withLength && given > 0) RULE(length <= given);
            break;
        }
        case 3: {
            std::string bytes = in.Bytes();
            uint32_t type = in.Byte() % 5;
            std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() + 1]);
            std::memcpy(data.get(), bytes.data(), bytes.size());
            data[bytes.size()] = 0;
            // A REG_SZ's length counts its terminator; the host may also give less than that.
            uint32_t length = static_cast<uint32_t>(bytes.size()) + (in.Byte() % 2);
            nsvc_reg_set_value(pick(), in.Byte() % 8 == 0 ? nullptr : name.Get(), 0, type,
                               data.get(), length);
            break;
        }
        case 4:
            nsvc_reg_delete_key(pick(), subKey.Get());
            break;
        default: {
            nsvc_hkey key = pick();
            nsvc_reg_close_key(key);
            for (size_t i = 0; i < handles.size(); ++i)
                if (handles[i] == key) handles.erase(handles.begin() + static_cast<long>(i));
            Buffer out(in);
            out.Check(nsvc_regstore_message(out.Out(), out.size, out.Needed()));
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One temporary root for the whole campaign: logs, settings files, the registry and store.
    char pattern[] = "/tmp/fuzz_capi.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    g_root = made;
    setenv("NATIVESVC_LOG_ROOT", (g_root + "/logroot").c_str(), 1);
    setenv("NATIVESVC_STORE_FILE", (g_root + "/store/RDB.dat").c_str(), 1);
    setenv("NATIVESVC_REGISTRY_FILE", (g_root + "/registry.ini").c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_root, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    nsvc_text* texts[4] = {nsvc_text_new(), nsvc_text_new(), nsvc_text_new(), nullptr};
    std::vector<nsvc_hkey> handles;
    for (int calls = 0; calls < 64 && in.More(); ++calls) {
        uint8_t op = in.Byte();
        switch (op % 8) {
            case 0:
            case 1:
            case 2:
            case 3:
                TextCall(in, op / 8, texts);
                break;
            case 4:
            case 5:
                DateCall(in, op / 8, texts);
                break;
            case 6:
                SettingsCall(in, op / 8);
                break;
            default:
                RegistryCall(in, op / 8, handles);
                break;
        }
    }
    for (nsvc_hkey key : handles) nsvc_reg_close_key(key);
    for (nsvc_text* t : texts) nsvc_text_free(t);
    return 0;
}
