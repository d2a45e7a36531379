// Text styles: every style on two values written out by hand, the 12-hour and odd-field
// cases, a differential check against snprintf of each style's format over random raw
// fields (into a text and into a buffer), untouched text for unknown styles, no block taken when
// the text has room, and the month names.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include <nativesvc/datetime.h>
#include "support/datetime_reference.h"

namespace {

using nsvc::test::Describe;
using nsvc::test::MakeDateTime;
using nsvc::test::ReferenceText;

// Each call writes into a new CTxt, so nothing left by an earlier style can reach the result. The
// std::string is a copy, needed because the CTxt and its characters are gone when the function
// returns.
std::string TextOf(const DateTime& t, unsigned style) {
    CTxt text;
    t.ToText(text, style);
    return text.Text();
}

// Both values have a one-digit month and day, so padded and unpadded styles differ: 3/5 against
// 03/05. Hour 14 shows that the 12-hour styles subtract 12, giving 02 with PM, and hour 0 shows
// that they keep 00 with AM instead of turning it into 12.
struct StyleCase {
    unsigned style;
    const char* afternoon; // 2024-03-05 14:07:09
    const char* midnight;  // 2009-01-02 00:05:06: single-digit fields at hour 0
};

const StyleCase kStyleCases[] = {
    {0, "20240305 14:07:09", "20090102 00:05:06"},
    {1, "20240305", "20090102"},
    {2, "14:07:09", "00:05:06"},
    {3, "3/5/24 14:07:09", "1/2/09 00:05:06"},
    {4, "3/5/24", "1/2/09"},
    {5, "14:07", "00:05"},
    {6, "3/5/2024", "1/2/2009"},
    {7, "02:07:09PM", "00:05:06AM"},
    {8, "02:07PM", "00:05AM"},
    {9, "3/5/2024 14:07:09", "1/2/2009 00:05:06"},
    {10, "20240305_140709", "20090102_000506"},
    {11, "140709", "000506"},
    {12, "03/05/2024", "01/02/2009"},
    {13, "03/05/2024 14:07", "01/02/2009 00:05"},
    {14, "03/05", "01/02"},
    {15, "03/05/2024 02:07PM", "01/02/2009 00:05AM"},
    {16, "03/05/2024 02:07:09PM", "01/02/2009 00:05:06AM"},
    {17, "03/05/2024 14:07:09", "01/02/2009 00:05:06"},
    {18, "3/5/2024,14:07:09", "1/2/2009,00:05:06"},
    {19, "03/05/2024|14:07:09", "01/02/2009|00:05:06"},
    {20, "3/2024", "1/2009"},
    {21, "2024-Q1", "2009-Q1"},
    {22, "Mar/2024", "Jan/2009"},
    {23, "Mar/24", "Jan/09"},
    {24, "03/05/2024,14:07:09", "01/02/2009,00:05:06"},
    {25, "03/05/2024,14:07", "01/02/2009,00:05"},
    {26, "3/5", "1/2"},
    {27, "3/5/2024 14:07", "1/2/2009 00:05"},
    {28, "Mar+5%2C+2024", "Jan+2%2C+2009"},
    {29, "Mar/5/2024 14:07:09", "Jan/2/2009 00:05:06"},
    {30, "2024/3/5", "2009/1/2"},
};

TEST(ToText, EveryStyleOnTwoValues) {
    const DateTime afternoon = MakeDateTime(2024, 3, 5, 14, 7, 9);
    const DateTime midnight = MakeDateTime(2009, 1, 2, 0, 5, 6);
    // Fails when a row is added or dropped without changing the count. It does not notice a style
    // number listed twice, so a new row needs its own number.
    ASSERT_EQ(std::size(kStyleCases), 31u);
    for (const StyleCase& c : kStyleCases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        EXPECT_EQ(TextOf(afternoon, c.style), c.afternoon);
        EXPECT_EQ(TextOf(midnight, c.style), c.midnight);
    }
}

// In the 12-hour styles only hours above 12 lose 12 and get PM; 0 and 12 are printed as they are
// with AM. The same rule holds for hours no clock has: 24 gives 12 PM and 255 gives 243 PM. The
// rows for styles 0 and 2 show that 24-hour styles print the stored hour unchanged.
TEST(ToText, TwelveHourClockAndOddFields) {
    struct {
        DateTime value;
        unsigned style;
        const char* text;
    } cases[] = {
        // Noon stays AM; 13 to 23 lose 12; 24 (invalid) is printed as 12 PM.
        {MakeDateTime(2024, 12, 25, 12, 30, 45), 7, "12:30:45AM"},
        {MakeDateTime(2024, 12, 25, 12, 30, 45), 16, "12/25/2024 12:30:45AM"},
        {MakeDateTime(2024, 12, 25, 13, 30, 45), 7, "01:30:45PM"},
        {MakeDateTime(2024, 12, 25, 13, 30, 45), 15, "12/25/2024 01:30PM"},
        {MakeDateTime(2024, 12, 25, 13, 30, 45), 0, "20241225 13:30:45"},
        {MakeDateTime(2024, 12, 25, 24, 30, 45), 7, "12:30:45PM"},
        {MakeDateTime(2024, 12, 25, 24, 30, 45), 8, "12:30PM"},
        {MakeDateTime(2024, 12, 25, 24, 30, 45), 2, "24:30:45"},
        {MakeDateTime(2024, 12, 25, 12, 0, 0), 8, "12:00AM"},
        {MakeDateTime(2024, 12, 25, 23, 59, 0), 8, "11:59PM"},
        {MakeDateTime(2024, 12, 25, 0, 0, 0), 7, "00:00:00AM"},
        // Quarters, two-digit years, the web form.
        {MakeDateTime(2024, 3, 1), 21, "2024-Q1"},
        {MakeDateTime(2024, 4, 1), 21, "2024-Q2"},
        {MakeDateTime(2024, 12, 1), 21, "2024-Q4"},
        {MakeDateTime(2000, 7, 1), 23, "Jul/00"},
        {MakeDateTime(2009, 11, 30, 8, 0, 0), 3, "11/30/09 08:00:00"},
        {MakeDateTime(2024, 12, 25), 28, "Dec+25%2C+2024"},
        // Invalid values are printed field by field.
        {DateTime(), 0, "19000000 00:00:00"},
        {MakeDateTime(2024, 13, 1), 22, "?13/2024"},
        {MakeDateTime(2024, 0, 1), 29, "?0/1/2024 00:00:00"},
        {MakeDateTime(2155, 255, 255, 255, 255, 255), 0, "2155255255 255:255:255"},
        {MakeDateTime(2155, 255, 255, 255, 255, 255), 16, "255/255/2155 243:255:255PM"},
        {MakeDateTime(2155, 255, 255, 255, 255, 255), 26, "255/255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.value) + " style " + std::to_string(c.style));
        EXPECT_EQ(TextOf(c.value, c.style), c.text);
    }
}

// Any six bytes, every style: the text is exactly what the style's printf format gives.
TEST(ToText, MatchesSnprintfOfTheFormatsForAnyFields) {
    // The fixed seed makes a failure repeatable with the same build. Another standard library may
    // map the engine's numbers to bytes differently, and the order in which the arguments of
    // MakeDateTime are drawn is up to the compiler, so the values can differ between platforms.
    std::mt19937 rng(20240305);
    std::uniform_int_distribution<int> byte(0, 255);
    CTxt text;
    for (int i = 0; i < 4000; ++i) {
        DateTime t =
            MakeDateTime(1900 + byte(rng), byte(rng), byte(rng), byte(rng), byte(rng), byte(rng));
        if (i % 2 == 0) { // half of them in the usual ranges, where padding matters most
            // The remainders keep the edges just outside a valid value: month and day can still be
            // 0, and the hour can be 24. The year stays as drawn, from 1900 to 2155.
            t.m_month = static_cast<BYTE>(byte(rng) % 13);
            t.m_day = static_cast<BYTE>(byte(rng) % 32);
            t.m_hour = static_cast<BYTE>(byte(rng) % 25);
            t.m_minute = static_cast<BYTE>(byte(rng) % 60);
            t.m_second = static_cast<BYTE>(byte(rng) % 60);
        }
        for (unsigned style = 0; style <= 30; ++style) {
            t.ToText(text, style);
            // The extra byte holds the terminating null; the returned length does not count it.
            char buffer[DateTime::kMaxTextLength + 1];
            int length = t.ToText(buffer, style);
            std::string expected = ReferenceText(t, style);
            // Both overloads must agree with the same reference. The CTxt is shared by all rounds,
            // so characters left over from a longer style would show up here as well.
            if (expected != text.Text() || expected != buffer ||
                length != static_cast<int>(expected.size())) {
                ADD_FAILURE() << Describe(t) << " style " << style << ": " << text.Text()
                              << " and '" << buffer << "' (" << length << ") instead of "
                              << expected;
                // Stops at the first mismatch, since one wrong format could otherwise report
                // thousands of failures out of 4000 values times 31 styles.
                return;
            }
        }
    }
}

TEST(ToText, UnknownStyleLeavesTheTextAlone) {
    const DateTime t = MakeDateTime(2024, 3, 5, 14, 7, 9);
    // 31 is the first number past the last style. The two largest would be -1 and -31 as signed
    // numbers, so a signed check of the upper limit alone would let them through, and UINT_MAX -
    // 30 plus 31 wraps round to 0.
    for (unsigned style : {31u, 100u, static_cast<unsigned>(-1), UINT_MAX - 30}) {
        SCOPED_TRACE(style);
        CTxt text("before");
        t.ToText(text, style);
        EXPECT_STREQ(text.Text(), "before");
        CTxt none;
        t.ToText(none, style);
        // A text that never held anything must still have no block, so the style has to be
        // rejected before any memory is taken.
        EXPECT_EQ(none.RawText(), nullptr);
        char buffer[DateTime::kMaxTextLength + 1] = "before";
        EXPECT_EQ(t.ToText(buffer, style), -1);
        EXPECT_STREQ(buffer, "before");
    }
}

TEST(ToText, ReusesTheTextsBlockWhenItHasRoom) {
    const DateTime t = MakeDateTime(2024, 3, 5, 14, 7, 9);
    CTxt text;
    ASSERT_EQ(text.Reserve(40), 0);
    // The pointer and capacity must be read after Reserve, which may itself replace the block. The
    // longest text written below has 21 characters, well within the 40 reserved.
    const char* block = text.RawText();
    const int capacity = text.Capacity();
    for (unsigned style = 0; style <= 30; ++style) {
        t.ToText(text, style);
        EXPECT_EQ(text.RawText(), block) << "style " << style;
        EXPECT_EQ(text.Capacity(), capacity);
        EXPECT_EQ(text.Length(), static_cast<int>(ReferenceText(t, style).size()));
    }
    // A longer earlier content is replaced, not appended to.
    text.Assign("a text longer than any style writes");
    t.ToText(text, 14);
    EXPECT_STREQ(text.Text(), "03/05");
    // A small block is kept for every text that fits it.
    CTxt small("0123456789");
    // From here on the pointer refers to the block of the second text. It holds ten characters,
    // and the styles in the loop write at most eight.
    block = small.RawText();
    for (unsigned style : {1u, 2u, 14u, 21u, 26u}) {
        t.ToText(small, style);
        EXPECT_EQ(small.RawText(), block) << "style " << style;
        EXPECT_EQ(ReferenceText(t, style), small.Text());
    }
    // This style needs 21 characters, more than the ten the text started with, so the block may
    // move and only the content is compared.
    t.ToText(small, 16);
    EXPECT_STREQ(small.Text(), "03/05/2024 02:07:09PM");
}

// Any nonzero flag picks the short names, as the row with 7 shows. A month outside 1 to 12 becomes
// a question mark and its number under either flag; INT_MIN is included because its sign cannot be
// flipped within an int.
TEST(MonthName, BothListsAndNumbersOutsideTheYear) {
    struct {
        int month, abbreviated;
        const char* name;
    } cases[] = {
        {1, 1, "Jan"},       {1, 0, "January"}, {5, 0, "May"},       {5, 1, "May"},
        {9, 0, "September"}, {9, 7, "Sep"},     {12, 0, "December"}, {12, 1, "Dec"},
        {0, 1, "?0"},        {13, 0, "?13"},    {-4, 1, "?-4"},      {INT_MIN, 0, "?-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        // Starting from a filled text shows that the name replaces the content and is not appended
        // to it.
        CTxt text("old");
        MonthName(c.month, text, c.abbreviated);
        EXPECT_STREQ(text.Text(), c.name);
    }
}

} // namespace
