// Delimited fields: the documented cases, then a table, and differential tests (every short
// record, then random ones; the copy and the uncopied span) against an independent reading of
// the rules (support/field_oracle.h).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "support/field_oracle.h"
#include <nativesvc/fields.h>

namespace {

using nsvc::test::OracleFieldCount;
using nsvc::test::OracleGetField;

// Checks the field functions against fixed answers and against a second implementation, the
// oracle. Rows of FieldCase go through ExpectFieldCase, which puts the same question to GetField,
// the oracle and GetFieldTxt, so the oracle is held to the documented answers too. Disagreement
// then compares library and oracle on generated records, adding FieldCount and the uncopied
// FieldSpan. Results are the length of the copied text, -1 for a reversed range and -2 for a field
// that is not there.
struct FieldCase {
    const char* record;
    char separator;
    int from, to;
    int result;
    const char* text;
};

// Negative numbers count from the end, and a zero "to" after a nonzero "from" means that one
// field. On three fields, 99 stands for the last and -99 for the first. With a blank as separator
// a run of blanks separates once, and all but the last blank of the run stay with the field before
// it: "  one   two" gives "one  ". A separator at the end, or one followed only by blanks, opens
// no further field.
const FieldCase kFieldCases[] = {
    {"a,b,c", ',', -1, -1, 1, "c"},
    {"a,b,c", ',', 2, 99, 3, "b,c"},
    {"a,b,c", ',', 3, 2, -1, ""},
    {"a,b,c", ',', 4, 4, -2, ""},
    {"a,b,c,d", ',', 2, 3, 3, "b,c"},
    {"Software\\Vendor\\Tool", '\\', -1, -1, 4, "Tool"},
    {"1,2,3,4,5", ',', -3, -1, 5, "3,4,5"},
    {"1,2,3,4,5,", ',', 0, -1, 9, "1,2,3,4,5"},
    {"  one   two", ' ', 1, 1, 5, "one  "},
    {"  one   two", ' ', 2, 2, 3, "two"},
    {"a  b", ' ', 1, 1, 2, "a "},
    {"a b  ", ' ', 2, 2, 2, "b "},
    {"a,,b", ',', 2, 2, 0, ""},
    {"a,b  ", ',', 2, 2, 3, "b  "},
    {"a,b,   ", ',', -1, -1, 1, "b"},
    {"", ',', 1, 1, -2, ""},
    {"   ", ' ', 1, 1, -2, ""},
    {"   ", ',', -1, -1, -2, ""},
    {"a,b,c,d,e,f", ',', -2, 3, 0, ""},
    {"a,b,c", ',', 0, 0, 0, ""},
    {"a,b,c", ',', 4, 99, -2, ""},
    {"a,b,c", ',', 99, 99, 1, "c"},
    {"a,b,c", ',', -99, -99, 1, "a"},
    {"a,b,c", ',', -99, 1, 1, "a"},
    {"a,b,c", ',', -1, -3, -1, ""},
    {"a,b,c", ',', 4, 0, -2, ""},
    {"a,b,c", ',', 2, 0, 1, "b"},
    {"a,b,c", ',', 1, 7, 5, "a,b,c"},
    {"a,b,c", ',', -5, -1, -2, ""},
    {"a,b,c", ',', -3, -5, -1, ""},
    {"01/05/2024", '/', 3, 3, 4, "2024"},
    {",", ',', 1, 1, 0, ""},
    {",", ',', 2, 2, -2, ""},
    {"abc", '\0', 1, 1, 3, "abc"},
    {"abc", '\0', 2, 2, -2, ""},
};

/// One case through GetField, the oracle and GetFieldTxt.
void ExpectFieldCase(const FieldCase& c) {
    SCOPED_TRACE(std::string("'") + c.record + "' sep '" + c.separator + "' (" +
                 std::to_string(c.from) + "," + std::to_string(c.to) + ")");
    char out[64];
    EXPECT_EQ(GetField(c.record, c.separator, c.from, c.to, out, sizeof out), c.result);
    EXPECT_STREQ(out, c.text);
    char oracle[64];
    EXPECT_EQ(OracleGetField(c.record, c.separator, c.from, c.to, oracle, sizeof oracle), c.result);
    EXPECT_STREQ(oracle, c.text);
    // Old content shows whether the call really assigns, above all in the rows that expect an
    // empty text.
    CTxt text("old");
    EXPECT_EQ(GetFieldTxt(c.record, c.separator, c.from, c.to, text), c.result);
    EXPECT_STREQ(text.Text(), c.text);
}

TEST(GetField, DocumentedCases) {
    for (const FieldCase& c : kFieldCases) ExpectFieldCase(c);
}

TEST(GetField, SmallBuffersCutTheFieldAndAlwaysTerminate) {
    char out[4] = {'x', 'x', 'x', 'x'};
    // The size includes the terminator, so 4 bytes hold three characters, and the result is the
    // length after the cut, not the full field's 6.
    EXPECT_EQ(GetField("abcdef,g", ',', 1, 1, out, 4), 3);
    EXPECT_STREQ(out, "abc");
    char one[1] = {'x'};
    // One byte has room for the terminator alone; it must still be written.
    EXPECT_EQ(GetField("abc", ',', 1, 1, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    // A cut that ends on a separator drops it, as a range ending in one does.
    EXPECT_EQ(GetField("ab,cd", ',', 1, 2, out, 4), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(GetField("abc", ',', 1, 1, nullptr, 10), 0);
}

TEST(GetField, ErrorsLeaveTheEmptyText) {
    char out[16];
    std::strcpy(out, "stale");
    EXPECT_EQ(GetField("a,b", ',', 3, 3, out, sizeof out), -2);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "stale");
    EXPECT_EQ(GetField("a,b", ',', 2, 1, out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "stale");
    // A null record answers like one without fields, and the buffer is still emptied.
    EXPECT_EQ(GetField(nullptr, ',', 1, 1, out, sizeof out), -2);
    EXPECT_STREQ(out, "");
}

TEST(GetField, RecordsWithThousandsOfFields) {
    std::string record;
    for (int i = 1; i <= 3000; ++i) record += std::to_string(i) + (i < 3000 ? "," : "");
    char out[32];
    EXPECT_EQ(FieldCount(record.c_str(), ','), 3000);
    EXPECT_EQ(GetField(record.c_str(), ',', 2500, 2500, out, sizeof out), 4);
    EXPECT_STREQ(out, "2500");
    EXPECT_EQ(GetField(record.c_str(), ',', -1, -1, out, sizeof out), 4);
    EXPECT_STREQ(out, "3000");
    // Counted from the end, -2000 is field 3000 - 2000 + 1 = 1001.
    EXPECT_EQ(GetField(record.c_str(), ',', -2000, -2000, out, sizeof out), 4);
    EXPECT_STREQ(out, "1001");
    // This record really has a field 99, so the number means that field and not the last one.
    EXPECT_EQ(GetField(record.c_str(), ',', 99, 99, out, sizeof out), 2);
    EXPECT_STREQ(out, "99");
    EXPECT_EQ(GetField(record.c_str(), ',', 3001, 3001, out, sizeof out), -2);
}

// Field numbers at the ends of int: the rules read them as numbers like any other. A magnitude
// beyond the record's fields is no field (-2), a last field beyond the record is clamped to it,
// and INT_MIN is the most negative number, never a huge positive one.
TEST(GetField, FieldNumbersAtTheEndsOfInt) {
    // Negating INT_MIN overflows an int while negating INT_MAX does not, so the rows try both
    // INT_MIN and its neighbour -INT_MAX.
    constexpr int kMin = INT_MIN, kMax = INT_MAX;
    const FieldCase cases[] = {
        {"a,b,c", ',', kMin, kMax, -2, ""},
        {"a,b,c", ',', kMin, kMin, -2, ""},
        {"a,b,c", ',', kMin, 0, -2, ""},
        {"a,b,c", ',', kMin, -1, -2, ""},
        {"a,b,c", ',', kMin + 1, -1, -2, ""},
        {"a,b,c", ',', -kMax, kMax, -2, ""},
        {"a,b,c", ',', kMin, -99, -2, ""},
        {"a,b,c", ',', kMax, kMax, -2, ""},
        {"a,b,c", ',', kMax, 0, -2, ""},
        {"a,b,c", ',', 1, kMax, 5, "a,b,c"},
        {"a,b,c", ',', 2, kMax - 1, 3, "b,c"},
        {"a,b,c", ',', 0, kMax, 5, "a,b,c"},
        {"a,b,c", ',', 0, kMin, 1, "a"},
        {"a,b,c", ',', 0, -kMax, 1, "a"},
        {"a,b,c", ',', -1, kMax, 1, "c"},
        {"a,b,c", ',', -3, kMax, 5, "a,b,c"},
        {"a,b,c", ',', -99, kMax, 5, "a,b,c"},
        {"a,b,c", ',', 99, kMax, 1, "c"},
        {"a,b,c", ',', 1, kMin, -1, ""},
        {"a,b,c", ',', -1, kMin, -1, ""},
        {"a,b,c", ',', kMax, kMin, -1, ""},
        {"a,b,c", ',', kMax, -1, -1, ""},
        {"a,b,c", ',', 0, -1, 5, "a,b,c"},
        {"a,b,c", ',', -1, 0, 1, "c"},
        {"a b c", ' ', kMin, kMax, -2, ""},
        {"a b c", ' ', -2, kMax, 3, "b c"},
        {"", ',', kMin, kMax, -2, ""},
        {"", ',', 0, kMax, 0, ""},
        {"", ',', 0, kMin, 0, ""},
        {"", ',', kMin, kMin, -2, ""},
    };
    for (const FieldCase& c : cases) ExpectFieldCase(c);
    struct {
        int field;
        int value;
    } ints[] = {{kMin, 0}, {kMax, 0}, {0, 0}, {-1, 3}, {-kMax, 0}, {kMin + 1, 0}};
    // Only -1 names a real field here, the last one with value 3; field 0 and the extreme numbers
    // read as 0.
    for (const auto& c : ints) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(GetFieldInt("1,2,3", ',', c.field), c.value);
    }
}

/// The library's answer against the oracle's for one call; an empty string when they agree.
std::string Disagreement(const std::string& record, char separator, int from, int to, int size) {
    // Both buffers hold 16 bytes, so callers must not pass a larger size; the tests below use at
    // most 16.
    char ours[16], oracle[16];
    int expected = OracleGetField(record.c_str(), separator, from, to, oracle, size);
    int got = GetField(record.c_str(), separator, from, to, ours, size);
    int count = FieldCount(record.c_str(), separator),
        oracleCount = OracleFieldCount(record.c_str(), separator);
    // The span must hold the oracle's whole range: a copy with room for the range and a
    // separator that ends it is the span itself; a copy cut shorter begins it.
    const char* start = nullptr;
    size_t length = 0;
    int spanCode = FieldSpan(record.c_str(), separator, from, to, start, length);
    std::string span(start, length);
    // The copy needs room for the range, one separator after it and the terminator. With size 4,
    // "ab" fits (3 < 4) but "abc" does not (4 < 4 fails), and then the copy is only required to be
    // a beginning of the span.
    bool fits = span.size() + 1 < static_cast<size_t>(size);
    // FieldSpan returns 0 on success, not a length, so its code is compared with the oracle's only
    // for errors, where the span must also be empty.
    bool spanAgrees = expected < 0
                          ? spanCode == expected && span.empty()
                          : spanCode == 0 && (fits ? span == oracle : span.rfind(oracle, 0) == 0);
    if (got == expected && std::strcmp(ours, oracle) == 0 && count == oracleCount && spanAgrees)
        return "";
    return "record '" + record + "' sep '" + separator + "' (" + std::to_string(from) + "," +
           std::to_string(to) + ") size " + std::to_string(size) + ": got " + std::to_string(got) +
           " '" + ours + "' of " + std::to_string(count) + " fields, span " +
           std::to_string(spanCode) + " '" + span + "', expected " + std::to_string(expected) +
           " '" + oracle + "' of " + std::to_string(oracleCount);
}

TEST(GetField, AgreesWithTheOracleOnEveryShortRecord) {
    const char alphabet[] = {'a', ',', ' ', '/'};
    const int numbers[] = {-99, -4, -3, -2, -1, 0, 1, 2, 3, 4, 99};
    std::string record;
    for (int length = 0; length <= 5; ++length) {
        // Four letters give 4^length records, written as a shift: 1024 of them at length 5.
        int combinations = 1 << (2 * length);
        for (int code = 0; code < combinations; ++code) {
            record.clear();
            // The digits of the code in base 4 pick the letters, so each code yields a different
            // record. Over all lengths that is 1365 records, and with the separators, ranges and
            // sizes 660660 calls.
            for (int i = 0, rest = code; i < length; ++i, rest /= 4) record += alphabet[rest % 4];
            for (char separator : {',', ' '})
                for (int from : numbers)
                    for (int to : numbers)
                        for (int size : {3, 16}) {
                            std::string failure = Disagreement(record, separator, from, to, size);
                            if (!failure.empty()) {
                                // Stops at the first disagreement, since one fault would otherwise
                                // repeat in thousands of calls.
                                ADD_FAILURE() << failure;
                                return;
                            }
                        }
        }
    }
}

TEST(GetField, AgreesWithTheOracleOnRandomRecords) {
    // A fixed seed makes each run try the same records, so a failure can be repeated.
    std::mt19937 random(20240105);
    // Commas and blanks are listed more than once to make empty fields and runs of blanks
    // frequent.
    const char alphabet[] = {'a', 'b', ',', ',', ' ', ' ', ' ', '/', '\\', 'x'};
    const char separators[] = {',', ' ', '/', '\\'};
    const int specials[] = {0, 1, 2, 3, 98, 99, 100, -1, -2, -3, -98, -99, -100};
    for (int iteration = 0; iteration < 40000; ++iteration) {
        std::string record(random() % 24, ' ');
        for (char& c : record) c = alphabet[random() % sizeof alphabet];
        char separator = separators[random() % 4];
        // About a third of the numbers come from the list around 0, 99 and -99, the others from -7
        // to 7. The cast comes before the subtraction because the generator's values are unsigned.
        auto pick = [&] {
            return random() % 3 == 0 ? specials[random() % 13]
                                     : static_cast<int>(random() % 15) - 7;
        };
        int from = pick(), to = pick();
        // Sizes from 1 to 12 stay within Disagreement's buffers and often cut the field.
        int size = 1 + static_cast<int>(random() % 12);
        std::string failure = Disagreement(record, separator, from, to, size);
        if (!failure.empty()) {
            ADD_FAILURE() << failure;
            return;
        }
    }
}

TEST(FieldCount, CountsSeparatorsBlankRunsAndTheEnd) {
    struct {
        const char* record;
        char separator;
        int count;
    } cases[] = {
        {"", ',', 0},     {"   ", ',', 0},     {"   ", ' ', 0}, {"a,b", ',', 2},
        {"a,b,", ',', 2}, {"a,,b", ',', 3},    {",", ',', 1},   {"a,b,   ", ',', 2},
        {"a  b", ' ', 2}, {"  a b  ", ' ', 2}, {"a", ' ', 1},   {" ,a", ',', 2},
    };
    // An empty field counts when a separator ends it, so "," has one and " ,a" has two, but
    // nothing is counted after a final separator. A record of blanks has no fields.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.record + "'");
        EXPECT_EQ(FieldCount(c.record, c.separator), c.count);
    }
    EXPECT_EQ(FieldCount(nullptr, ','), 0);
}

TEST(GetFieldTxt, AssignsWhateverTheOutcome) {
    CTxt text("old");
    EXPECT_EQ(GetFieldTxt("a,b,c", ',', 2, 3, text), 3);
    EXPECT_STREQ(text.Text(), "b,c");
    // A missing field empties the text, so a caller cannot mistake the earlier "b,c" for the
    // answer.
    EXPECT_EQ(GetFieldTxt("a,b,c", ',', 9, 9, text), -2);
    EXPECT_STREQ(text.Text(), "");
    EXPECT_EQ(text.Length(), 0);
}

TEST(GetFieldInt, ReadsDecimalIntegersAndZeroForMissing) {
    struct {
        const char* record;
        int field;
        int value;
    } cases[] = {
        {"01/05/2024", 1, 1},  {"01/05/2024", 3, 2024},
        {"1/ -42x/3", 2, -42}, {"1//3", 2, 0},
        {"1/2/3", 4, 0},       {"0/+7", 2, 7},
        {"a/b", 1, 0},         {"99999999999/1", 1, 2147483647},
    };
    // Leading blanks and a sign are accepted and reading stops at the first other character: "
    // -42x" gives -42. A number too large for an int becomes INT_MAX instead of wrapping.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(GetFieldInt(c.record, '/', c.field), c.value);
    }
}

} // namespace
