// The typed settings readers and the plain reads and writes, on named files: defaults written
// back, canonical rewrites of integers, YES/NO readings, and the settings file left alone.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include <nativesvc/settings.h>
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

constexpr const char* kAbsent = nullptr; // the key is not in the file

// The error_code overload doesn't throw, and the result is dropped, so a file that was never there
// is no failure.
void RemoveFileIfThere(const char* path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The typed reads may write to the file they read, so each case starts from a new s.ini made by
// FileWith, and Stored then shows what the read left behind.
class SettingsTest : public TempDirTest {
  protected:
    /// A settings file holding [S] and, unless \p value is kAbsent, key=value.
    std::string FileWith(const char* value) {
        std::string path = File("s.ini");
        std::string content = "[S]\r\nother=1\r\n";
        // This compares pointers, not text: "" is a present key with an empty value and gives the
        // line "key=", while kAbsent gives no line at all.
        if (value != kAbsent) content += std::string("key=") + value + "\r\n";
        EXPECT_TRUE(WriteFileBytes(path, content));
        return path;
    }
    /// The key's text as stored now, or "<absent>".
    std::string Stored(const std::string& path) {
        char out[200];
        ReadSetting("S", "key", "<absent>", out, sizeof out, path.c_str());
        return out;
    }
};

// The default counts only when the key is absent: "abc" with default 1 and "" with default 9 both
// read as 0. Leading digits are enough ("12abc" is 12), and numbers beyond int are clamped to its
// limits. Whatever was read is stored back in plain decimal form.
TEST_F(SettingsTest, IntegerReadStoresDefaultsAndCanonicalForms) {
    struct {
        const char* stored;
        int defaultValue;
        int expected;
        const char* storedAfter;
    } cases[] = {
        {kAbsent, 5, 5, "5"},
        {"007", 1, 7, "7"},
        {"+5", 1, 5, "5"},
        {"12abc", 1, 12, "12"},
        {"abc", 1, 0, "0"},
        {"", 9, 0, "0"},
        {"-3", 1, -3, "-3"},
        {"42", 1, 42, "42"},
        {"99999999999", 1, INT_MAX, "2147483647"},
        {"-99999999999", 1, INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        std::string path = FileWith(c.stored);
        EXPECT_EQ(ReadSettingInt("S", "key", c.defaultValue, path.c_str()), c.expected);
        EXPECT_EQ(Stored(path), c.storedAfter);
        // The first read may have rewritten the file, so the second is compared with the bytes as
        // they stand after it.
        std::string settled = ReadFileBytes(path);
        EXPECT_EQ(ReadSettingInt("S", "key", c.defaultValue, path.c_str()), c.expected);
        EXPECT_EQ(ReadFileBytes(path), settled) << "a second read must write nothing";
    }
}

// Stored text is kept exactly as written, even where it reads as 0 against a default of 1. Only an
// absent key is filled in, and a default of 7 counts as set: it returns 1 and stores "YES".
TEST_F(SettingsTest, YesNoReadStoresOnlyMissingValues) {
    struct {
        const char* stored;
        int defaultFlag;
        int expected;
        const char* storedAfter;
    } cases[] = {
        {kAbsent, 1, 1, "YES"}, {kAbsent, 0, 0, "NO"}, {kAbsent, 7, 1, "YES"}, {"yes", 0, 1, "yes"},
        {"Yes", 0, 1, "Yes"},   {"YES", 0, 1, "YES"},  {"true", 1, 0, "true"}, {"1", 1, 0, "1"},
        {"NO", 1, 0, "NO"},     {"", 1, 0, ""},        {"YESS", 1, 0, "YESS"},
    };
    for (const auto& c : cases) {
        // kAbsent appears with three defaults, so the trace names the default too.
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(absent)") + " default " +
                     std::to_string(c.defaultFlag));
        std::string path = FileWith(c.stored);
        EXPECT_EQ(ReadSettingBool("S", "key", c.defaultFlag, path.c_str()), c.expected);
        EXPECT_EQ(Stored(path), c.storedAfter);
    }
}

TEST_F(SettingsTest, TypedReadsCountNinetyNineCharacters) {
    // The value has 102 characters. The first 99 are the 97 zeros and "12", so "345" is lost, from
    // the stored text as well.
    std::string path = FileWith((std::string(97, '0') + "12345").c_str());
    EXPECT_EQ(ReadSettingInt("S", "key", 0, path.c_str()), 12) << "only 99 digits count";
    EXPECT_EQ(Stored(path), "12");
}

TEST_F(SettingsTest, PlainReadAndWrite) {
    std::string path = File("plain.ini");
    EXPECT_NE(WriteSetting("INTERNET", "Browser", "viewer --new", path.c_str()), 0);
    EXPECT_NE(WriteSettingInt("SYS", "Count", -17, path.c_str()), 0);
    char out[100];
    EXPECT_EQ(ReadSetting("INTERNET", "Browser", "", out, sizeof out, path.c_str()), 12);
    EXPECT_STREQ(out, "viewer --new");
    // A size of 5 holds four characters and the terminator; the result is the length copied, not
    // the full 12.
    EXPECT_EQ(ReadSetting("INTERNET", "Browser", "", out, 5, path.c_str()), 4);
    EXPECT_STREQ(out, "view");
    EXPECT_EQ(ReadSetting("SYS", "Count", "", out, sizeof out, path.c_str()), 3);
    EXPECT_STREQ(out, "-17");
    EXPECT_EQ(ReadSetting("SYS", "Missing", "dflt", out, sizeof out, path.c_str()), 4);
    EXPECT_STREQ(out, "dflt");
    EXPECT_EQ(WriteSetting("SYS", "Count", "1", File("no-folder/x.ini").c_str()), 0)
        << "a failed write must be reported";
}

TEST_F(SettingsTest, NamedFileLeavesTheSettingsFileAlone) {
    char settingsPath[520];
    GetSettingsPath(settingsPath);
    bool existed = false;
    // The flag is kept beside the bytes so that a missing file and an empty one count as
    // different.
    std::string before = ReadFileBytes(settingsPath, &existed);
    std::string path = File("named.ini");
    EXPECT_EQ(ReadSettingInt("SYS", "NamedOnly", 3, path.c_str()), 3);
    EXPECT_EQ(ReadSettingBool("SYS", "NamedSwitch", 1, path.c_str()), 1);
    EXPECT_NE(WriteSetting("SYS", "NamedText", "t", path.c_str()), 0);
    bool exists = false;
    EXPECT_EQ(ReadFileBytes(settingsPath, &exists), before);
    EXPECT_EQ(exists, existed);
    char out[10];
    // The length 1 is the "3" that the integer read stored as its default, so the write-back went
    // to the named file.
    EXPECT_EQ(ReadSetting("SYS", "NamedOnly", "", out, sizeof out, path.c_str()), 1);
}

TEST_F(SettingsTest, NullFileMeansTheSettingsFile) {
    char settingsPath[520];
    GetSettingsPath(settingsPath);
    // An Answer left from before would be read instead of the default 42, and nothing would show
    // that the default is written back.
    RemoveFileIfThere(settingsPath);
    EXPECT_EQ(ReadSettingInt("SYS", "Answer", 42), 42);
    char out[10];
    // Reading back by explicit path ties the call without a file to the path GetSettingsPath
    // gives.
    EXPECT_EQ(ReadSetting("SYS", "Answer", "", out, sizeof out, settingsPath), 2);
    EXPECT_STREQ(out, "42");
    RemoveFileIfThere(settingsPath);
}

} // namespace
} // namespace nsvc::test
