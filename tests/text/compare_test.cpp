// Case-insensitive comparison and search.
#include <gtest/gtest.h>

#include <nativesvc/fields.h>

namespace {

// Pins the result codes of the case-insensitive text helpers. The CompareText table covers equal
// (0), different (1) and one text running on past the other (2): mode 1 refuses extra characters
// on either side, mode 2 accepts them in b and mode 0 in both. A null text gives 3. The searches
// return an index or -1.
TEST(CompareText, ModesAndResults) {
    struct {
        const char* a;
        const char* b;
        int mode;
        int result;
    } cases[] = {
        {"abc", "ABC", 1, 0},   {"abc", "abcd", 1, 2}, {"abc", "abcd", 2, 0}, {"abcd", "abc", 2, 2},
        {"abd", "abc", 0, 1},   {"abcd", "abc", 0, 0}, {"", "", 1, 0},        {"", "x", 1, 2},
        {"", "x", 0, 0},        {"", "x", 2, 0},       {"x", "", 2, 2},       {"x", "", 0, 0},
        {"\xe4", "\xc4", 1, 1}, // only ASCII letters are folded
        {"[", "{", 1, 1},       {"ab", "AB", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " mode " + std::to_string(c.mode));
        EXPECT_EQ(CompareText(c.a, c.b, c.mode), c.result);
    }
    EXPECT_EQ(CompareText(nullptr, "a", 1), 3);
    EXPECT_EQ(CompareText("a", nullptr, 0), 3);
}

TEST(FindText, FindsTheFirstCaseInsensitiveOccurrence) {
    EXPECT_EQ(FindText("Hello World", "WORLD"), 6);
    EXPECT_EQ(FindText("Hello World", "o"), 4);
    EXPECT_EQ(FindText("Hello", ""), 0);
    EXPECT_EQ(FindText("Hello", "Hello!"), -1);
    // The match tried at index 0 breaks on its third character, so the search must resume at index
    // 1, not after the characters already matched.
    EXPECT_EQ(FindText("aaab", "AAB"), 1);
    EXPECT_EQ(FindText("", "a"), -1);
    EXPECT_EQ(FindText(nullptr, "a"), -1);
    EXPECT_EQ(FindText("a", nullptr), -1);
}

TEST(FindChar, FindsTheFirstOccurrence) {
    EXPECT_EQ(FindChar('l', "Hello"), 2);
    EXPECT_EQ(FindChar('L', "Hello"), -1);
    // The terminator does not count as a character of the text, unlike with strchr.
    EXPECT_EQ(FindChar('\0', "Hello"), -1);
    EXPECT_EQ(FindChar('x', nullptr), -1);
}

} // namespace
