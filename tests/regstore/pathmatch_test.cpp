// The compare of a sought key path with key paths as the store file holds them (scrambled):
// it agrees with CompareText on the plain texts for letters and the characters beside them,
// lengths around a word and the scramble's cycle, zeros inside a stored path, and every key.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "regstore/pathmatch.h"
#include "support/store_fixture.h"
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace {

using namespace std::string_literals;
using nsvc::test::LittleEndian;

/// The counted-text record of \p text (zeros kept) scrambled with \p key.
std::string Counted(const std::string& text, int key) {
    std::string scrambled = text;
    ScrambleChars(scrambled.data(), static_cast<int>(scrambled.size()), 1, key);
    return LittleEndian(text.size() + 1, 4) + scrambled + '\0';
}

bool MatchesStored(const std::string& sought, const std::string& stored, int key) {
    std::string record = Counted(stored, key);
    return ScrambledPathMatch(sought.c_str(), key)
        .Matches(reinterpret_cast<const unsigned char*>(record.data()), record.size());
}

TEST(ScrambledPathMatch, AgreesWithCompareTextOnChosenPairs) {
    const std::string longPath = "Software\\" + std::string(200, 'q') + "\\End";
    struct {
        std::string sought, stored;
        bool same;
    } cases[] = {
        {"Software\\A\\B", "SOFTWARE\\a\\b", true},
        {"Software\\A\\B", "Software\\A\\B\\", false}, // a trailing separator
        {"Software\\A\\B", "Software\\A\\", false},
        {"", "", true},
        {"", "x", false},
        {"x", "", false},
        {"@[`{", "@[`{", true}, // the neighbours of the letters fold to nothing
        {"@[`{", "`{@[", false},
        {"Key\x7f\x80\xff", "KEY\x7f\x80\xff", true}, // bytes the scramble leaves alone
        {"Key\x80", "Key\xa0", false},
        {"Software\\Zero", "Software\\Zero\0tail"s, true}, // the text ends at its first zero
        {"Software\\Zero", "Software\\Zer\0o"s, false},
        {"Software\\Zero\\", "Software\\Zero\0\\"s, false},
        {"seven77", "SEVEN77", true}, // shorter than a word
        {"eightch8", "EIGHTCH8", true},
        {"sixteen-chars-16", "SIXTEEN-CHARS-1x", false}, // the last character alone differs
        {"Xixteen-chars-16", "sixteen-chars-16", false}, // the first alone
        {longPath, "SOFTWARE\\" + std::string(200, 'Q') + "\\END", true},
        {longPath, "Software\\" + std::string(199, 'q') + "r\\End", false},
    };
    for (int key : {-3, 0, 1, 94, 95, 96, 189, 190, 1000003}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("key " + std::to_string(key) + ": " + c.sought + " / " + c.stored);
            ASSERT_EQ(CompareText(c.sought.c_str(), c.stored.c_str(), 1) == 0, c.same);
            EXPECT_EQ(MatchesStored(c.sought, c.stored, key), c.same);
        }
    }
}

TEST(ScrambledPathMatch, AgreesWithCompareTextOnRandomNearMisses) {
    // Each stored text is the sought one with its case changed, one byte replaced or a zero
    // put in, so that most pairs share their length and differ in one place at most.
    std::mt19937 generator(11);
    std::uniform_int_distribution<int> byte(1, 255), length(0, 220), coin(0, 3);
    int same = 0, differ = 0;
    for (int key : {1, 57, 95, 4242}) {
        for (int n = 0; n < 400; ++n) {
            std::string sought(static_cast<size_t>(length(generator)), 'a');
            for (char& c : sought)
                c = static_cast<char>(coin(generator) ? 'A' + byte(generator) % 60
                                                      : byte(generator));
            std::string stored = sought;
            for (char& c : stored) {
                bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
                if (letter && coin(generator) != 0) c = static_cast<char>(c ^ 0x20);
            }
            if (!stored.empty() && coin(generator) == 0)
                stored[static_cast<size_t>(byte(generator)) % stored.size()] =
                    static_cast<char>(coin(generator) == 0 ? 0 : byte(generator));
            bool expected = CompareText(sought.c_str(), stored.c_str(), 1) == 0;
            (expected ? same : differ)++;
            SCOPED_TRACE("key " + std::to_string(key) + ", pair " + std::to_string(n));
            ASSERT_EQ(MatchesStored(sought, stored, key), expected);
        }
    }
    EXPECT_GT(same, 100); // both outcomes were put to the test
    EXPECT_GT(differ, 100);
}

TEST(ScrambledPathMatch, ACountPastTheBytesGivenMatchesNothing) {
    std::string record = Counted("Software\\A", 7);
    ScrambledPathMatch sought("Software\\A", 7);
    auto bytes = reinterpret_cast<const unsigned char*>(record.data());
    EXPECT_TRUE(sought.Matches(bytes, record.size()));
    EXPECT_FALSE(sought.Matches(bytes, record.size() - 2)); // the text's last byte is not there
    std::string huge = LittleEndian(0xFFFFFFFFu, 4) + record.substr(4);
    EXPECT_FALSE(sought.Matches(reinterpret_cast<const unsigned char*>(huge.data()), huge.size()));
}

} // namespace
