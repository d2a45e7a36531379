// The C interface at the ends of its numbers: field numbers at INT_MIN and INT_MAX, lengths and
// buffer sizes at the top of int32, and host texts longer than an int32 can count (real ones,
// support/hugetext.h). Every such call fails in its documented way or answers soundly: no wrap,
// no cut, no read or write outside what the caller gave.
#include <nativesvc/nativesvc.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "capi/guard.h"
#include "support/hugetext.h"

using nsvc::test::HugeText;

namespace {

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
constexpr uint64_t kBeyondInt = (uint64_t{1} << 31) + 16; // more than INT32_MAX bytes
constexpr uint64_t kBeyondUint = (uint64_t{1} << 32) + 4; // wraps to 4 as a 32-bit count

struct Text {
    Text() : t(nsvc_text_new()) {}
    ~Text() { nsvc_text_free(t); }
    std::string Str() const { return std::string(nsvc_text_data(t), nsvc_text_length(t)); }
    nsvc_text* t;
};

#define NEED_HUGE(h) \
    if (!(h).Ok()) GTEST_SKIP() << "texts of more than 2 GiB cannot be mapped cheaply here"

TEST(CapiFieldBounds, FieldNumbersAtTheEndsOfInt32) {
    struct {
        int32_t from, to;
        int32_t result;
        const char* text;
    } cases[] = {
        {kMin, kMax, -2, ""}, {kMin, kMin, -2, ""}, {kMin, 0, -2, ""},     {kMin, -1, -2, ""},
        {kMax, kMax, -2, ""}, {kMax, 0, -2, ""},    {1, kMax, 5, "a,b,c"}, {0, kMax, 5, "a,b,c"},
        {0, kMin, 1, "a"},    {-1, kMax, 1, "c"},   {1, kMin, -1, ""},     {kMax, kMin, -1, ""},
        {-kMax, -1, -2, ""},  {-1, 0, 1, "c"},      {0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "," + std::to_string(c.to));
        // An exact buffer for the result: ASan sees a byte written past it.
        size_t size = std::strlen(c.text) + 1;
        std::vector<char> out(size, 'x');
        int32_t needed = -7;
        EXPECT_EQ(nsvc_field_get("a,b,c", ',', c.from, c.to, out.data(), static_cast<int32_t>(size),
                                 &needed),
                  c.result);
        EXPECT_STREQ(out.data(), c.text);
        EXPECT_EQ(needed, static_cast<int32_t>(size));
        Text t;
        EXPECT_EQ(nsvc_field_get_text("a,b,c", ',', c.from, c.to, t.t), c.result);
        EXPECT_EQ(t.Str(), c.text);
    }
    EXPECT_EQ(nsvc_field_get_int("1,2,3", ',', kMin), 0);
    EXPECT_EQ(nsvc_field_get_int("1,2,3", ',', kMax), 0);
    EXPECT_EQ(nsvc_field_get_int("1,2,3", ',', -1), 3);
    // The date parser cuts its text with the same rules: a field number at an end of int32 is
    // a field the text does not have, as 9 is.
    EXPECT_EQ(nsvc_datetime_parse_date_fields("2024/1/5", kMin, 2, 3, '/'),
              nsvc_datetime_parse_date_fields("2024/1/5", 9, 2, 3, '/'));
    EXPECT_EQ(nsvc_datetime_parse_date_fields("2024/1/5", 1, kMax, kMin, '/'),
              nsvc_datetime_parse_date_fields("2024/1/5", 1, 9, 9, '/'));
    EXPECT_EQ(nsvc_datetime_parse_date_fields("2024/1/5", 1, 2, kMin, '/'), 3);
}

TEST(CapiFieldBounds, SizeQueriesAndTooSmallBuffersOfAField) {
    int32_t needed = 0;
    EXPECT_EQ(nsvc_field_get("ab,cd,ef", ',', 2, 3, nullptr, 0, &needed), NSVC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(needed, 6);
    std::vector<char> out(5, 'x');
    EXPECT_EQ(nsvc_field_get("ab,cd,ef", ',', 2, 3, out.data(), 5, &needed),
              NSVC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(needed, 6);
    for (char c : out) EXPECT_TRUE(c == '\0' || c == 'x') << "a cut text was left behind";
    // The range ends with a separator only in the cut: the whole text keeps its last character.
    std::vector<char> exact(6, 'x');
    EXPECT_EQ(nsvc_field_get("ab,cd,ef", ',', 2, 3, exact.data(), 6, &needed), 5);
    EXPECT_STREQ(exact.data(), "cd,ef");
    EXPECT_EQ(nsvc_field_get("a,b", ',', 1, 1, out.data(), -1, &needed), NSVC_E_ARGUMENT);
    EXPECT_EQ(nsvc_field_get("a,b", ',', 1, 1, nullptr, 4, &needed), NSVC_E_ARGUMENT);
    EXPECT_EQ(nsvc_field_get("a,b", ',', 1, 1, out.data(), kMin, &needed), NSVC_E_ARGUMENT);
}

// A record longer than an int32 can count: the fields near its end are found, and a field of
// more than 2 GiB is too long for any caller buffer (needed saturates, nothing is cut).
TEST(CapiFieldBounds, RecordsBeyondInt32Bytes) {
    HugeText record(kBeyondInt, 'a', ",bb,c");
    NEED_HUGE(record);
    char out[8];
    int32_t needed = 0;
    EXPECT_EQ(nsvc_field_get(record.Data(), ',', -1, -1, out, sizeof out, &needed), 1);
    EXPECT_STREQ(out, "c");
    EXPECT_EQ(nsvc_field_get(record.Data(), ',', -2, -2, out, sizeof out, &needed), 2);
    EXPECT_STREQ(out, "bb");
    EXPECT_EQ(nsvc_field_count(record.Data(), ','), 3);
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(nsvc_field_get(record.Data(), ',', 1, 1, out, sizeof out, &needed),
              NSVC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(needed, kMax);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(nsvc_field_get(record.Data(), ',', 0, kMax, nullptr, 0, &needed),
              NSVC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(needed, kMax);
    Text t;
    EXPECT_EQ(nsvc_field_get_text(record.Data(), ',', 1, 1, t.t), 9999);
    EXPECT_EQ(nsvc_field_get_int(record.Data(), ',', -2), 0);
}

// The caller-buffer rule at the top of int32: a text of INT32_MAX - 1 bytes just fits a buffer
// of INT32_MAX; a longer one fits none, and says so without touching more than the first byte.
TEST(CapiBufferBounds, TheRuleAtTheTopOfInt32) {
    const char text[] = "abc";
    char out[4] = {'x', 'x', 'x', 'x'};
    int32_t needed = 0;
    EXPECT_EQ(nsvc::capi::PutText(text, size_t{kMax} - 1, 7, out, 0, &needed),
              NSVC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(needed, kMax);
    for (size_t length : {size_t{kMax}, size_t{kMax} + 1, size_t{UINT32_MAX} + 2}) {
        SCOPED_TRACE(length);
        needed = 0;
        EXPECT_EQ(nsvc::capi::PutText(text, length, 7, out, sizeof out, &needed),
                  NSVC_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(needed, kMax);
        EXPECT_EQ(out[0], '\0');
        EXPECT_EQ(nsvc::capi::PutText(text, length, 7, out, 0, nullptr), NSVC_E_BUFFER_TOO_SMALL);
    }
}

TEST(CapiTextBounds, LengthsAtTheTopOfInt32AreRefusedBeforeAnyRead) {
    Text t;
    ASSERT_EQ(nsvc_text_assign(t.t, "ab"), 0);
    // Four real bytes, a length that claims far more: the call must refuse before it reads.
    std::vector<char> bytes(4, 'z');
    for (int32_t length : {kMax, kMax - 1, kMax - 2}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(nsvc_text_append_bytes(t.t, bytes.data(), length), NSVC_E_NO_MEMORY);
        EXPECT_EQ(t.Str(), "ab");
    }
    EXPECT_EQ(nsvc_text_assign_bytes(t.t, bytes.data(), kMax), NSVC_E_NO_MEMORY);
    EXPECT_EQ(nsvc_text_assign_bytes(t.t, bytes.data(), kMax - 1), NSVC_E_NO_MEMORY);
    EXPECT_EQ(t.Str(), "ab");
    EXPECT_EQ(nsvc_text_append_bytes(t.t, bytes.data(), kMin), NSVC_E_ARGUMENT);
    EXPECT_EQ(nsvc_text_assign_bytes(t.t, bytes.data(), -1), NSVC_E_ARGUMENT);
    EXPECT_EQ(nsvc_str_scramble(bytes.data(), kMin, 1, 1), NSVC_E_ARGUMENT);
    EXPECT_EQ(nsvc_clock_scan_page("x", kMin, nullptr, nullptr, nullptr, 0), NSVC_E_ARGUMENT);
    EXPECT_EQ(t.Str(), "ab");
}

// Host texts longer than an int32 can count: taken whole or refused, never cut to the low bits
// of their length.
TEST(CapiTextBounds, HostTextsBeyondInt32Bytes) {
    for (uint64_t length : {kBeyondInt, kBeyondUint}) {
        SCOPED_TRACE(length);
        HugeText huge(length, 'q', "tail");
        NEED_HUGE(huge);
        Text t;
        ASSERT_EQ(nsvc_text_assign(t.t, "ab"), 0);
        EXPECT_EQ(nsvc_text_append(t.t, huge.Data()), NSVC_E_NO_MEMORY);
        EXPECT_EQ(t.Str(), "ab");
        EXPECT_EQ(nsvc_text_assign(t.t, huge.Data()), NSVC_E_NO_MEMORY);
        EXPECT_EQ(t.Str(), "ab");
        EXPECT_EQ(nsvc_fs_normalize_folder(huge.Data()), NSVC_E_ARGUMENT);
        EXPECT_EQ(nsvc_str_find_char('t', huge.Data()), -1);
        EXPECT_EQ(nsvc_str_find_char('q', huge.Data()), 0);
        EXPECT_EQ(nsvc_field_count(huge.Data(), ','), 1);
        // The search walks 2^31 starts whatever the length beyond: once is enough.
        if (length != kBeyondInt) continue;
        EXPECT_EQ(nsvc_str_find(huge.Data(), "tail"), -1);
        EXPECT_EQ(nsvc_str_find(huge.Data(), "QQ"), 0);
    }
}

} // namespace
