// The initialisation-file text rules behind our profile service: the exact bytes a change
// leaves, so that every line it does not concern stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "formats/initext.h"

namespace nsvc::test {
namespace {

// Each row edits a whole text in memory and compares the complete result, so a blank, comment or
// line end altered elsewhere fails as surely as a wrong value. In "new key after the last key",
// new=x lands right after k=1, before the blank line, so "; about B" stays next to [B].
TEST(IniTextTest, ChangeTouchesOnlyItsOwnLine) {
    struct {
        const char* name;
        const char* before;
        const char* section;
        // A null key takes out the whole section, header included.
        const char* key;
        // A null value with a key given takes out that key's line.
        const char* value;
        const char* after;
    } cases[] = {
        {"new file", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"line feeds kept", "[A]\nk=1\n", "A", "k", "2", "[A]\nk=2\n"},
        {"new key, line feeds kept", "[A]\nk=1\n", "A", "new", "x", "[A]\nk=1\nnew=x\n"},
        {"a changed line becomes name=value", "[A]\r\n  k = 1 ; c\r\n", "A", "k", "2",
         "[A]\r\nk=2\r\n"},
        {"an unchanged value leaves its line", "[A]\r\n  k = 1 \r\n", "A", "k", "1",
         "[A]\r\n  k = 1 \r\n"},
        {"new key after the last key", "[A]\r\nk=1\r\n\r\n; about B\r\n[B]\r\nj=2\r\n", "A", "new",
         "x", "[A]\r\nk=1\r\nnew=x\r\n\r\n; about B\r\n[B]\r\nj=2\r\n"},
        {"no final line end", "[A]\r\nk=1", "A", "new", "x", "[A]\r\nk=1\r\nnew=x\r\n"},
        {"new section set apart", "[A]\r\nk=1\r\n", "B", "j", "2",
         "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n"},
        {"empty section", "[A]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"key without '='", "[A]\r\nk\r\n", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"empty value", "[A]\r\nk=\r\n", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"quoted value", "[A]\r\nk=\"old\"\r\n", "A", "k", "new", "[A]\r\nk=new\r\n"},
        {"spelling of names kept", "[a]\r\nK=1\r\n", "A", "k", "2", "[a]\r\nK=2\r\n"},
        {"lines before the first section", "x=1\r\n[A]\r\n", "A", "k", "v",
         "x=1\r\n[A]\r\nk=v\r\n"},
        {"only the first of two sections", "[A]\r\nk=1\r\n[A]\r\nk=2\r\n", "A", "k", "3",
         "[A]\r\nk=3\r\n[A]\r\nk=2\r\n"},
        {"key removed", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", nullptr, "[A]\r\nj=2\r\n"},
        {"absent key removed", "[A]\r\nj=2\r\n", "A", "k", nullptr, "[A]\r\nj=2\r\n"},
        {"section removed", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n", "A", nullptr, nullptr,
         "[B]\r\nj=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = c.before;
        // Success does not mean that the text changed: removing an absent key or setting an equal
        // value also returns true.
        EXPECT_TRUE(formats::ini::Update(content, c.section, c.key, c.value));
        EXPECT_EQ(content, c.after);
    }
}

// The last argument is the room in out, terminator included. Size 0 leaves the buffer untouched,
// while size 1 holds just the terminating zero. Both return 0, so the result alone does not tell
// whether out was terminated. The size 0 call has to come first, because the other one overwrites
// "xyz".
TEST(IniTextTest, ReadCopiesNothingWithoutRoom) {
    char out[4] = "xyz";
    EXPECT_EQ(formats::ini::ReadValue("[A]\r\nk=v\r\n", "A", "k", "d", out, 0), 0);
    EXPECT_STREQ(out, "xyz");
    EXPECT_EQ(formats::ini::ReadValue("[A]\r\nk=v\r\n", "A", "k", "d", out, 1), 0);
    EXPECT_STREQ(out, "");
}

TEST(IniTextTest, TheMarkNamesTheEncodingAndTheTextComesBackWhole) {
    using formats::ini::Encoding;
    using namespace std::string_literals;
    struct {
        const char* name;
        // A std::string built with the s suffix, because UTF-16 text holds zero bytes: a plain C
        // string of the little-endian row would end after "k", at 3 of its 8 bytes.
        std::string content;
        Encoding encoding;
        std::string body; // in UTF-8
    } cases[] = {
        {"no mark", "k=v"s, Encoding::Bytes, "k=v"s},
        {"UTF-8 mark", "\xEF\xBB\xBFk=\xC3\xA9"s, Encoding::Utf8, "k=\xC3\xA9"s},
        {"a cut UTF-8 mark", "\xEF\xBBk"s, Encoding::Bytes, "\xEF\xBBk"s},
        {"UTF-16 little-endian", "\xFF\xFEk\0=\0\xE9\0"s, Encoding::Utf16Le, "k=\xC3\xA9"s},
        {"UTF-16 big-endian", "\xFE\xFF\0k\0=\x20\xAC"s, Encoding::Utf16Be, "k=\xE2\x82\xAC"s},
        {"a surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, Encoding::Utf16Le, "\xF0\x9F\x98\x80"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formats::ini::EncodingOf(c.content), c.encoding);
        // The body comes without the mark. The surrogate row reads 3D D8 00 DE as D83D DE00, which
        // is U+1F600, or F0 9F 98 80 in UTF-8. With a cut mark there is nothing to take off, so
        // its two bytes stay in the body.
        EXPECT_EQ(formats::ini::BodyAsUtf8(c.content, c.encoding), c.body);
        // The way back must restore the mark and the byte order. This holds for well-formed text;
        // a replaced character cannot return to its old bytes, so the damaged text below is
        // checked in one direction.
        EXPECT_EQ(formats::ini::WithEncoding(c.body, c.encoding), c.content);
    }
    // What is not a character becomes U+FFFD: a lone surrogate, an odd last byte.
    EXPECT_EQ(formats::ini::BodyAsUtf8("\xFF\xFE\x00\xD8k\0\x41"s, Encoding::Utf16Le),
              "\xEF\xBF\xBDk\xEF\xBF\xBD");
}

} // namespace
} // namespace nsvc::test
