// The line reader: line ends, carriage returns, over-long lines, the end-of-file character,
// and the open, close and misuse rules of its process-wide state.
#include <nativesvc/linereader.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads every line until -1 (at most 100 reads), as "line" strings, with -1 as "<end>".
std::vector<std::string> ReadAll(int outSize) {
    std::vector<std::string> lines;
    // The buffer starts full of '#', with no zero byte in it, so the check for '\0' at out[n]
    // below passes only if the reader wrote the terminator itself.
    std::vector<char> out(static_cast<size_t>(outSize) + 8, '#');
    // A reader that never returned -1 would hang the test. After 100 reads the list simply lacks
    // "<end>", and the caller's comparison fails instead.
    for (int guard = 0; guard < 100; ++guard) {
        int n = LineReaderGet(out.data(), outSize);
        if (n < 0) {
            lines.push_back("<end>");
            break;
        }
        EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
        lines.emplace_back(out.data(), static_cast<size_t>(n));
    }
    // The reader's state is process-wide, so it is closed here and the next case starts from a
    // fresh open. ReadAll therefore serves one open only.
    LineReaderClose();
    return lines;
}

class LineReaderTest : public ::testing::Test {
  protected:
    // Runs also when a failed ASSERT leaves a test early, so an open reader never leaks into the
    // next test. After ReadAll it closes a second time.
    void TearDown() override { LineReaderClose(); }
};

TEST_F(LineReaderTest, SplitsTextIntoLines) {
    using Lines = std::vector<std::string>;
    // The rows fix what happens to the bytes that don't fit: with outSize 5, "abcdefghij" gives
    // "abcd", and "efghij" is dropped rather than returned as the next line. Literals with \x1A
    // are split in two because a hex escape takes in every hex digit after it, and 'c' and 'd' are
    // such digits.
    struct Case {
        const char* name;
        std::string text;
        int outSize;
        Lines lines;
    } cases[] = {
        {"CR LF", std::string("a\r\nb"), 100, {"a", "b", "<end>"}},
        {"empty line", "a\n\nb\n", 100, {"a", "", "b", "<end>"}},
        {"last line unterminated", "one\ntwo", 100, {"one", "two", "<end>"}},
        {"cut to outSize - 1", "abcdefghij\nnext", 5, {"abcd", "next", "<end>"}},
        {"outSize 1 keeps nothing", "ab\ncd", 1, {"", "", "<end>"}},
        {"NUL ends a line", std::string("ab\0cd", 5), 100, {"ab", "cd", "<end>"}},
        {"EOF char at line start",
         "ab\n\x1A"
         "cd\n",
         100,
         {"ab", "<end>"}},
        {"EOF char inside a line",
         "ab\x1A"
         "cd",
         100,
         {"ab", "cd", "<end>"}},
        {"lone CR dropped", "a\rb\n", 100, {"ab", "<end>"}},
        {"only a line feed", "\n", 100, {"", "<end>"}},
        {"bytes above 127 kept", "\xE9t\xE9\n", 100, {"\xE9t\xE9", "<end>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LineReaderOpen(c.text.data(), static_cast<int>(c.text.size())), 0);
        EXPECT_EQ(ReadAll(c.outSize), c.lines);
    }
}

TEST_F(LineReaderTest, EndOfFileCharacterIsConsumedSoReadingGoesOnAfterIt) {
    const std::string text =
        "\x1A"
        "after\n";
    ASSERT_EQ(LineReaderOpen(text.data(), static_cast<int>(text.size())), 0);
    char out[16];
    // Here -1 leaves the reader open, one byte further on, which ReadAll cannot show because it
    // stops at the first -1.
    EXPECT_EQ(LineReaderGet(out, sizeof out), -1);
    EXPECT_EQ(LineReaderGet(out, sizeof out), 5);
    EXPECT_STREQ(out, "after");
    EXPECT_EQ(LineReaderGet(out, sizeof out), -1);
}

TEST_F(LineReaderTest, ReadsOnlyTheGivenLengthOfAnUnterminatedBuffer) {
    const char bytes[] = {'a', 'b', '\n', 'c', 'X', 'Y'}; // no terminator; XY lie past the length
    // Length 4 covers "ab", the line feed and 'c'. A reader looking for a terminator would run on
    // and return "cXY".
    ASSERT_EQ(LineReaderOpen(bytes, 4), 0);
    EXPECT_EQ(ReadAll(100), (std::vector<std::string>{"ab", "c", "<end>"}));
}

TEST_F(LineReaderTest, FailedOpenKeepsThePreviousState) {
    char out[16];
    EXPECT_EQ(LineReaderOpen(nullptr, 5), -1);
    EXPECT_EQ(LineReaderOpen("abc", 0), -2);
    EXPECT_EQ(LineReaderOpen("abc", -4), -2);
    EXPECT_EQ(LineReaderGet(out, sizeof out), -1) << "a reader closed before stays closed";

    const std::string text = "one\ntwo\n";
    ASSERT_EQ(LineReaderOpen(text.data(), static_cast<int>(text.size())), 0);
    ASSERT_EQ(LineReaderGet(out, sizeof out), 3);
    EXPECT_EQ(LineReaderOpen(nullptr, 5), -1);
    EXPECT_EQ(LineReaderOpen(text.data(), 0), -2);
    // "one" and "two" are both 3 long, so this length alone would also fit a reader set back to
    // the start. The text comparison after it tells them apart.
    EXPECT_EQ(LineReaderGet(out, sizeof out), 3);
    EXPECT_STREQ(out, "two") << "the open reader went on where it was";
}

TEST_F(LineReaderTest, SecondOpenStartsAgainAndCloseEndsReading) {
    const std::string first = "a\nb\n", second = "x\n";
    char out[16];
    ASSERT_EQ(LineReaderOpen(first.data(), static_cast<int>(first.size())), 0);
    ASSERT_EQ(LineReaderGet(out, sizeof out), 1);
    // Opened without a close while "b" is still unread. That rest must be dropped, so the next
    // line is "x".
    ASSERT_EQ(LineReaderOpen(second.data(), static_cast<int>(second.size())), 0);
    EXPECT_EQ(LineReaderGet(out, sizeof out), 1);
    EXPECT_STREQ(out, "x");

    // Nothing is read after this open, so the -1 below can come only from the close, not from the
    // text running out.
    ASSERT_EQ(LineReaderOpen(first.data(), static_cast<int>(first.size())), 0);
    LineReaderClose();
    EXPECT_EQ(LineReaderGet(out, sizeof out), -1);
    EXPECT_EQ(first, "a\nb\n") << "the caller's text is never changed";
}

TEST_F(LineReaderTest, BadOutputBufferReadsNothing) {
    const std::string text = "line\n";
    ASSERT_EQ(LineReaderOpen(text.data(), static_cast<int>(text.size())), 0);
    char out[16];
    // A bad buffer and the end of the text both give -1, so only the last read, with its 4 bytes,
    // shows that no line was used up.
    EXPECT_EQ(LineReaderGet(nullptr, 16), -1);
    EXPECT_EQ(LineReaderGet(out, 0), -1);
    EXPECT_EQ(LineReaderGet(out, sizeof out), 4) << "the line is still there";
}

} // namespace
