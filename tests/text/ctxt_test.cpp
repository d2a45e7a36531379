// CTxt: storage rules, assignment and growth, formatting, chores, scramble, files and
// counted-text records.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "support/hugetext.h"
#include "support/platform_info.h"
#include "support/tempdir.h"
#include <nativesvc/ctxt.h>

namespace {

using nsvc::test::ReadFileBytes;
using nsvc::test::TempDirTest;
using nsvc::test::WriteFileBytes;

// Exercises CTxt from its storage up to its file formats. The storage tests fix the rules the rest
// lean on: no block until one is needed, two bytes kept beyond the length, and a null RawText for
// a text without a block. Later groups check that a refused length leaves the content alone, that
// editing calls keep the stored length in step with the characters, and that scrambling can be
// undone. The file tests work in a temporary folder and compare raw bytes, because a CTxt may hold
// zero bytes.
TEST(CTxtStorage, NewTextHasNoStorageUntilAsked) {
    CTxt t;
    EXPECT_EQ(t.RawText(), nullptr);
    EXPECT_EQ(t.Length(), 0);
    EXPECT_EQ(t.Capacity(), 0);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_STREQ(t.Text(), "");
    EXPECT_NE(t.RawText(), nullptr);
    EXPECT_GE(t.Capacity(), 2);
    t.Free();
    EXPECT_EQ(t.RawText(), nullptr);
    EXPECT_EQ(t.Capacity(), 0);
    CTxt fromNull(nullptr);
    EXPECT_EQ(fromNull.RawText(), nullptr);
}

TEST(CTxtStorage, AssignReusesABlockThatIsBigEnough) {
    CTxt t("a longer text");
    int capacity = t.Capacity();
    // 13 characters plus two spare bytes make 15.
    EXPECT_EQ(capacity, 15);
    const char* block = t.RawText();
    t = "abc";
    EXPECT_EQ(t.Capacity(), capacity);
    // The shorter text goes into the same block, so neither the pointer nor the capacity may
    // change. Assigning null, further down, gives the block up instead of storing an empty text.
    EXPECT_EQ(t.RawText(), block);
    EXPECT_EQ(t.Length(), 3);
    EXPECT_STREQ(t.Text(), "abc");
    t.Assign(nullptr);
    EXPECT_EQ(t.RawText(), nullptr);
}

TEST(CTxtStorage, AppendKeepsTwoSpareBytesAndGrowsGeometrically) {
    CTxt t("abc");
    t += "de";
    EXPECT_STREQ(t.Text(), "abcde");
    EXPECT_EQ(t.Length(), 5);
    EXPECT_GE(t.Capacity(), 7);
    std::string expected = "abcde";
    int reallocations = 0;
    const char* block = t.RawText();
    int capacity = t.Capacity();
    for (int i = 0; i < 5000; ++i) {
        std::string piece = std::to_string(i);
        t.Append(piece.c_str());
        expected += piece;
        // Checked after each append, since one that left less than two spare bytes would break the
        // storage rule even while the text still read correctly.
        ASSERT_GE(t.Capacity(), t.Length() + 2);
        // Either sign counts as a reallocation: a block may grow in place with the same address,
        // or move.
        if (t.Capacity() != capacity || t.RawText() != block) ++reallocations;
        capacity = t.Capacity();
        block = t.RawText();
    }
    EXPECT_EQ(t.Length(), static_cast<int>(expected.size()));
    EXPECT_EQ(expected, t.Text());
    EXPECT_LT(reallocations, 40); // exact-size growth would reallocate on every append
}

TEST(CTxtStorage, AppendAndAssignAcceptTheirOwnCharacters) {
    CTxt t("abc");
    // The argument points into the block that Append may have to replace, so the characters must
    // survive the growth. Six doublings turn 3 characters into 3 * 64 = 192.
    for (int i = 0; i < 6; ++i) t.Append(t.Text());
    EXPECT_EQ(t.Length(), 3 * 64);
    EXPECT_EQ(std::string(t.Text(), 6), "abcabc");
    // Offset 189 leaves the last three of the 192 characters. Source and destination share a block
    // here, so the assignment must not free or overwrite the source before it is copied.
    t.Assign(t.Text() + 189);
    EXPECT_STREQ(t.Text(), "abc");
    t.Append(nullptr);
    EXPECT_STREQ(t.Text(), "abc");
}

TEST(CTxtStorage, SetLengthTakesCharactersWrittenIntoTheBlock) {
    CTxt t;
    EXPECT_FALSE(t.SetLength(0)); // no block yet
    ASSERT_EQ(t.Reserve(8), 0);
    // Reserve may give more than the 8 asked for, so the limits below are worked out from the real
    // capacity.
    const int capacity = t.Capacity();
    // No terminator is copied; SetLength has to write it, which is why the text ends after "12345"
    // although "678" follows in the block.
    std::memcpy(t.Buffer(), "12345678", 8);
    EXPECT_TRUE(t.SetLength(5));
    EXPECT_STREQ(t.Text(), "12345");
    EXPECT_EQ(t.Length(), 5);
    EXPECT_FALSE(t.SetLength(capacity - 1)); // no room for the terminator and the spare byte
    EXPECT_FALSE(t.SetLength(-1));
    EXPECT_STREQ(t.Text(), "12345");
    // The largest length that fits: the terminator goes to index capacity - 2 and the spare byte
    // stays behind it.
    EXPECT_TRUE(t.SetLength(capacity - 2));
    EXPECT_EQ(t.Length(), capacity - 2);
    EXPECT_EQ(t.Text()[capacity - 2], '\0');
}

TEST(CTxtStorage, CopiesOwnTheirBlocksAndMovesHandThemOver) {
    CTxt a("one");
    CTxt b(a);
    EXPECT_NE(a.RawText(), b.RawText());
    // Changing the copy must not show in the original, which a shared block would allow.
    b += "!";
    EXPECT_STREQ(a.Text(), "one");
    CTxt c(std::move(b));
    EXPECT_STREQ(c.Text(), "one!");
    // A moved-from text is back in the state of a new one, with no block, and can still be used.
    EXPECT_EQ(b.RawText(), nullptr);
    a = c;
    EXPECT_STREQ(a.Text(), "one!");
    // Assigning an empty temporary takes over its lack of a block, so the old characters do not
    // stay behind.
    a = CTxt();
    EXPECT_EQ(a.RawText(), nullptr);
}

TEST(CTxtFormat, FormatsWithTheTextsOwnCharactersAsArguments) {
    CTxt t("abc");
    // Both %s arguments point into the text being replaced, so the result has to be built before
    // the old block is written or freed. The length is 3 + 1 + 3 + 1 + 2 = 10.
    EXPECT_EQ(t.Format("%s-%s-%d", t.Text(), t.Text(), 42), 10);
    EXPECT_STREQ(t.Text(), "abc-abc-42");
    EXPECT_EQ(t.Format("%s", ""), 0);
    EXPECT_STREQ(t.Text(), "");
}

TEST(CTxtFormat, LongResultsComeOutWhole) {
    std::string big(150000, 'x');
    big[149999] = 'y';
    CTxt t("seed");
    EXPECT_EQ(t.Format("<%s>", big.c_str()), 150002);
    EXPECT_EQ(t.Length(), 150002);
    EXPECT_GE(t.Capacity(), 150004);
    // The '<' shifts the long argument by one place, so its last character, at index 149999, lands
    // at 150000 and '>' follows at 150001.
    EXPECT_EQ(t.Text()[150000], 'y');
    EXPECT_EQ(t.Text()[150001], '>');
    // The text is now its own argument at full size: 150002 characters, the bar and "z" make
    // 150004.
    EXPECT_EQ(t.Format("%s|%s", t.Text(), "z"), 150004);
    EXPECT_EQ(t.Text()[150003], 'z');
}

// Lengths that no CTxt can hold (more than INT_MAX - 2 characters, or a sum that would be) are
// refused before anything is read or allocated: the text keeps its content. The few real bytes
// behind each claimed length let ASan see a read that should not happen.
TEST(CTxtBounds, LengthsBeyondTheLargestTextAreRefusedWhole) {
    const char bytes[4] = {'w', 'x', 'y', 'z'};
    CTxt t("abc");
    for (int length : {INT_MAX, INT_MAX - 1, INT_MIN, -1}) {
        SCOPED_TRACE(length);
        t.Assign(bytes, length);
        EXPECT_STREQ(t.Text(), "abc");
        EXPECT_EQ(t.Length(), 3);
    }
    // The limit applies to the sum: 3 + (INT_MAX - 4) is INT_MAX - 1, one more than a text can
    // hold, although the appended length alone would be allowed.
    for (int length : {INT_MAX, INT_MAX - 3, INT_MAX - 4, INT_MIN, -1}) {
        SCOPED_TRACE(length);
        t.Append(bytes, length);
        EXPECT_STREQ(t.Text(), "abc");
    }
    int capacity = t.Capacity();
    for (int length : {INT_MAX, INT_MAX - 1, -1, INT_MIN}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(t.Reserve(length), -1);
        EXPECT_FALSE(t.SetLength(length));
    }
    // A negative length must not be used as an index; the call leaves the text as it is.
    t.Truncate(INT_MIN);
    EXPECT_STREQ(t.Text(), "abc");
    EXPECT_EQ(t.Capacity(), capacity);
}

// Real texts longer than an int counts (support/hugetext.h): refused whole, never taken by the
// low bits of their length.
TEST(CTxtBounds, TextsBeyondIntCharactersAreRefusedWhole) {
    // Cut down to 32 bits, the first length becomes negative and the second becomes 4, which would
    // pass for a valid short text of "qqqq".
    for (uint64_t length : {(uint64_t{1} << 31) + 16, (uint64_t{1} << 32) + 4}) {
        SCOPED_TRACE(length);
        nsvc::test::HugeText huge(length, 'q');
        if (!huge.Ok()) GTEST_SKIP() << "texts of more than 2 GiB cannot be mapped cheaply here";
        CTxt t("abc");
        t.Assign(huge.Data());
        EXPECT_STREQ(t.Text(), "abc");
        t.Append(huge.Data());
        EXPECT_STREQ(t.Text(), "abc");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The C library refuses a result beyond INT_MAX (the sanitizers' own vsnprintf cannot
        // measure such an argument at all, so the sanitized builds leave this out). It counts every
        // character first: once is enough.
        if (length < (uint64_t{1} << 32)) {
            EXPECT_EQ(t.Format("%s", huge.Data()), -1);
        }
#endif
        // A failed Format must leave the old text in place as well, not a partial result.
        EXPECT_STREQ(t.Text(), "abc");
        EXPECT_EQ(t.Length(), 3);
    }
}

TEST(CTxtChores, ReplaceLowerAndWinPath) {
    CTxt t("a/b/c");
    EXPECT_EQ(t.Replace('/', '|'), 2);
    EXPECT_STREQ(t.Text(), "a|b|c");
    CTxt empty;
    EXPECT_EQ(empty.Replace('a', 'b'), 0);
    CTxt mixed("AbC-Z\xc4");
    // Only the ASCII letters change; the byte 0xC4 stays, whatever the locale would make of it.
    mixed.MakeLower();
    EXPECT_STREQ(mixed.Text(), "abc-z\xc4");
    struct {
        const char* in;
        const char* out;
    } paths[] = {
        {"\\\\server/share/dir/", "\\\\server\\share\\dir"},
        {"C:/data/logs/", "C:\\data\\logs"},
        {"C:\\a\\\\", "C:\\a"},
        {"plain", "plain"},
        {"/", ""},
    };
    // Slashes become backslashes and a whole run of trailing ones goes, so a lone "/" ends up
    // empty. The stored length is compared too, because the path shrinks in place.
    for (const auto& p : paths) {
        SCOPED_TRACE(p.in);
        CTxt path(p.in);
        path.MakeWinPath();
        EXPECT_STREQ(path.Text(), p.out);
        EXPECT_EQ(path.Length(), static_cast<int>(std::strlen(p.out)));
    }
}

TEST(CTxtChores, RemoveAndTrim) {
    CTxt t("line one\r\nline two\r\n");
    // The result is the new length, not the number removed: 20 characters less four line-end bytes
    // is 16. Removing the three 'e's then leaves 13.
    EXPECT_EQ(t.RemoveChars("\r\n"), 16);
    EXPECT_STREQ(t.Text(), "line oneline two");
    EXPECT_EQ(t.Remove('e'), 13);
    EXPECT_STREQ(t.Text(), "lin onlin two");
    CTxt blanks("   ");
    EXPECT_EQ(blanks.Trim(' '), 0);
    EXPECT_STREQ(blanks.Text(), "");
    CTxt padded("  a b  ");
    EXPECT_EQ(padded.Trim(' '), 3);
    EXPECT_STREQ(padded.Text(), "a b");
    CTxt empty;
    // Without a block the removals report -1 but Trim reports 0, and none of them may allocate
    // one.
    EXPECT_EQ(empty.Remove('a'), -1);
    EXPECT_EQ(empty.RemoveChars("a"), -1);
    EXPECT_EQ(empty.Trim('a'), 0);
    EXPECT_EQ(empty.RawText(), nullptr);
}

TEST(CTxtScramble, KnownValuesAndRoundTrips) {
    struct {
        const char* in;
        int direction, key;
        const char* out;
    } known[] = {
        {"ab", 1, 1, "b`"}, {"~", 1, 1, " "},    {" ", 0, 1, "~"},
        {"ab", 1, 0, "b`"}, {"ab", 1, -7, "b`"}, {"a\tb", 1, 1, "b\te"},
    };
    // With key 1 the shifts run +1, -2, +3 by position: "ab" gives 'b' and '`'. The tab is
    // unchanged but still uses up its position, so the 'b' after it moves by +3 to 'e'. Shifts
    // wrap between '~' and the space, and keys below 1 act as 1.
    for (const auto& k : known) {
        SCOPED_TRACE(k.in);
        CTxt t(k.in);
        EXPECT_EQ(t.Scramble(k.direction, k.key), static_cast<int>(std::strlen(k.in)));
        EXPECT_STREQ(t.Text(), k.out);
    }
    std::string all;
    // Zero is left out because the text is built from a C string, which would end there.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    // There are 95 printable characters, 32 to 126, so keys 94, 95 and 96 sit around the point
    // where a shift wraps fully.
    for (int key : {1, 2, 94, 95, 96, 1000, 123456789}) {
        for (int first : {0, 1}) {
            SCOPED_TRACE("key " + std::to_string(key) + " first " + std::to_string(first));
            CTxt t(all.c_str());
            t.Scramble(first, key);
            EXPECT_NE(all, t.Text());
            for (int i = 0; i < t.Length(); ++i) {
                unsigned char before = static_cast<unsigned char>(all[i]);
                unsigned char after = static_cast<unsigned char>(t.Text()[i]);
                // Bytes outside the printable range must pass unchanged and printable ones must
                // stay printable; otherwise the way back could not tell which bytes had been
                // shifted.
                if (before < 32 || before > 126)
                    ASSERT_EQ(before, after);
                else
                    ASSERT_TRUE(after >= 32 && after <= 126);
            }
            // Starting in the opposite direction with the same key undoes the first pass.
            t.Scramble(first == 0 ? 1 : 0, key);
            EXPECT_EQ(all, t.Text());
        }
    }
}

class CTxtFiles : public TempDirTest {};

TEST_F(CTxtFiles, SaveAndLoadRoundTripBytes) {
    std::string path = File("data.bin");
    CTxt t;
    // The length is given because the data has a zero byte at index 1, where a C string would end.
    t.Assign("a\0b\r\nc", 6);
    EXPECT_EQ(t.SaveToFile(path.c_str(), 0), 6);
    EXPECT_EQ(ReadFileBytes(path), std::string("a\0b\r\nc", 6));
    CTxt more("++");
    // A second argument of 1 appends to the file; 0 replaces what is there, as the last save
    // shows.
    EXPECT_EQ(more.SaveToFile(path.c_str(), 1), 2);
    CTxt loaded("old content");
    EXPECT_EQ(loaded.LoadFromFile(path.c_str()), 8);
    EXPECT_EQ(loaded.Length(), 8);
    // Loading sizes the block exactly, 8 + 2, although the old one of "old content" was big
    // enough; Assign would have kept that one.
    EXPECT_EQ(loaded.Capacity(), 10);
    EXPECT_EQ(std::string(loaded.Text(), 8), std::string("a\0b\r\nc++", 8));
    EXPECT_EQ(loaded.Text()[8], '\0');
    EXPECT_EQ(more.SaveToFile(path.c_str(), 0), 2);
    EXPECT_EQ(ReadFileBytes(path), "++");
}

TEST_F(CTxtFiles, EmptyFileLoadsAsTheEmptyText) {
    std::string path = File("empty.txt");
    ASSERT_TRUE(WriteFileBytes(path, ""));
    CTxt t("x");
    EXPECT_EQ(t.LoadFromFile(path.c_str()), 0);
    EXPECT_STREQ(t.Text(), "");
    EXPECT_EQ(t.Length(), 0);
}

TEST_F(CTxtFiles, ErrorsBecomeTheContent) {
    CTxt t("x");
    EXPECT_EQ(t.SaveToFile("", 0), -1);
    EXPECT_STREQ(t.Text(), "Missing filename");
    EXPECT_EQ(t.SaveToFile(nullptr, 1), -1);
    EXPECT_STREQ(t.Text(), "Missing filename");
    struct {
        std::string path;
        bool save;
    } failing[] = {
        {File("no/such/folder/file.txt"), true},
        {File("no/such/folder/file.txt"), false},
        {Dir(), true}, // a folder cannot be opened as a file, whoever we are
        {File("missing.txt"), false},
    };
    for (const auto& f : failing) {
        SCOPED_TRACE(f.path);
        CTxt text("content");
        // On failure the message replaces the text, even when saving, so a caller that still needs
        // the content must keep a copy.
        int rc = f.save ? text.SaveToFile(f.path.c_str(), 0) : text.LoadFromFile(f.path.c_str());
        EXPECT_EQ(rc, -1);
        // The part in brackets depends on the system, so only the fixed start and the closing
        // bracket are compared.
        std::string expectedStart = "Cannot open '" + f.path + "' (";
        EXPECT_EQ(std::string(text.Text()).substr(0, expectedStart.size()), expectedStart);
        EXPECT_EQ(text.Text()[text.Length() - 1], ')');
    }
}

TEST_F(CTxtFiles, ReadOnlyFileCannotBeSaved) {
    if (!nsvc::test::ReadOnlyFilesBind())
        GTEST_SKIP() << "read-only files do not refuse writes here (super-user)";
    std::string path = File("ro.txt");
    ASSERT_TRUE(WriteFileBytes(path, "keep"));
    ASSERT_EQ(nsvc::platform::SetFileReadOnly(path.c_str()), 0);
    CTxt t("new");
    EXPECT_EQ(t.SaveToFile(path.c_str(), 0), -1);
    EXPECT_EQ(std::string(t.Text()).rfind("Cannot open '", 0), 0u);
    EXPECT_EQ(ReadFileBytes(path), "keep");
    // Windows will not delete a read-only file, so the attribute is cleared before the test ends.
    nsvc::platform::SetFileNormal(path.c_str());
}

TEST_F(CTxtFiles, CountedRecordsHaveTheDocumentedBytes) {
    std::string path = File("counted.bin");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // A record is a four-byte count, low byte first, then the characters and their terminator,
    // which the count includes. "ab" gives 3 and takes 4 + 3 = 7 bytes.
    EXPECT_EQ(CTxt("ab").WriteCounted(file), 7);
    // A text without a block is written like an empty one: count 1 and a lone terminator.
    EXPECT_EQ(CTxt().WriteCounted(file), 5);
    EXPECT_EQ(CTxt("").WriteCounted(file), 5);
    std::fclose(file);
    std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes, std::string("\x03\0\0\0ab\0\x01\0\0\0\0\x01\0\0\0\0", 17));

    CTxt t("previous");
    EXPECT_EQ(t.ReadCounted(bytes.data()), 7);
    EXPECT_STREQ(t.Text(), "ab");
    EXPECT_EQ(t.Length(), 2);
    EXPECT_EQ(t.Capacity(), 4);
    // The return value is the number of bytes used, so adding it to the pointer reaches the next
    // record.
    EXPECT_EQ(t.ReadCounted(bytes.data() + 7), 5);
    EXPECT_STREQ(t.Text(), "");
    EXPECT_EQ(t.Length(), 0);
}

TEST(CTxtCounted, BoundedReadsRefuseRecordsThatRunPastTheBytes) {
    const char record[] = "\x05\0\0\0abcd";
    CTxt t("kept");
    // The record needs 4 + 5 = 9 bytes, the last being the literal's own terminator. With 8 it is
    // refused and the old text stays; with 3 not even the count is complete.
    EXPECT_EQ(t.ReadCounted(record, 8), -1);
    EXPECT_STREQ(t.Text(), "kept");
    EXPECT_EQ(t.ReadCounted(record, 3), -1);
    EXPECT_EQ(t.ReadCounted(record, 9), 9);
    EXPECT_STREQ(t.Text(), "abcd");
    const char huge[] = "\xff\xff\xff\xff";
    // A count with every bit set must not turn negative or wrap when the four bytes of the count
    // are added to it.
    EXPECT_EQ(t.ReadCounted(huge, 4), -1);
    const char zero[] = "\0\0\0\0";
    // A zero count has no terminator after it; it is accepted as the empty text and uses just the
    // count's four bytes.
    EXPECT_EQ(t.ReadCounted(zero, 4), 4);
    EXPECT_STREQ(t.Text(), "");
}

TEST_F(CTxtFiles, CountedWriteFailureIsReported) {
    std::string path = File("readonly-stream.bin");
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    std::FILE* file = std::fopen(path.c_str(), "rb"); // a stream that refuses writes
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CTxt("abc").WriteCounted(file), -1);
    std::fclose(file);
    EXPECT_EQ(CTxt("x").WriteCounted(nullptr), -1);
}

} // namespace
