// The POSIX registry's file form: awkward names and data come back as they went in, the
// documented hand-written form reads as it says, and a damaged line costs only itself.
#include <gtest/gtest.h>

#include <string>

#include "formats/regfile.h"

namespace {

using namespace std::string_literals;
namespace regfile = nsvc::formats::regfile;

regfile::Hive AwkwardHive() {
    regfile::Hive hive;
    // Files the value under the folded path and keeps the spelling in key.path. Repeated calls
    // with one path append to the same key, in order.
    auto add = [&](const std::string& path, regfile::Value value) {
        regfile::Key& key = hive[regfile::Fold(path)];
        key.path = path;
        key.values.push_back(std::move(value));
    };
    // A REG_SZ value's data includes its terminating zero, hence the explicit \0 and the s suffix
    // that keeps it.
    add("HKEY_LOCAL_MACHINE\\Software\\Odd [name] % 100\x01", {"", REG_SZ, "default\0"s});
    add("HKEY_LOCAL_MACHINE\\Software\\Odd [name] % 100\x01",
        {"q\"uo\\te\n", REG_SZ, "a\tb\r\n\"\\\0"s});
    // A value really named "@" must stay apart from the default value, whose name is empty and
    // which the file form writes as a bare @.
    add("HKEY_CURRENT_USER\\x", {"@", REG_BINARY, "\0\x01\xff,\n"s});
    add("HKEY_CURRENT_USER\\x", {"num", REG_DWORD, "\x78\x56\x34\x12"s});
    add("HKEY_CURRENT_USER\\x", {"inner zero", REG_SZ, "a\0b\0"s});
    // Reading the sz form adds a terminating zero, so this text without one comes back unchanged
    // only if the file form keeps the difference.
    add("HKEY_CURRENT_USER\\x", {"unterminated", REG_SZ, "abc"s});
    add("HKEY_CURRENT_USER\\x", {"empty", REG_MULTI_SZ, ""s});
    add("HKEY_CURRENT_USER\\x", {"high", REG_SZ, "\xe9t\xe9\0"s});
    // Set directly, since add would give the key a value; a key without values must survive too.
    hive[regfile::Fold("HKEY_USERS\\no values")].path = "HKEY_USERS\\no values";
    return hive;
}

// Equal sizes, and each key of a found in b, together prove the same set of keys. Values are
// compared by position, so their order counts as well.
void ExpectSameHive(const regfile::Hive& a, const regfile::Hive& b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [folded, key] : a) {
        SCOPED_TRACE(key.path);
        auto other = b.find(folded);
        ASSERT_NE(other, b.end());
        EXPECT_EQ(other->second.path, key.path);
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ(other->second.values.size(), key.values.size());
        for (size_t i = 0; i < key.values.size(); ++i) {
            EXPECT_EQ(other->second.values[i].name, key.values[i].name);
            EXPECT_EQ(other->second.values[i].type, key.values[i].type);
            EXPECT_EQ(other->second.values[i].data, key.values[i].data);
        }
    }
}

TEST(RegistryFileForm, AwkwardNamesAndDataComeBackUnchanged) {
    regfile::Hive hive = AwkwardHive();
    // The line count checked below is 15: two lines for each of the three keys, 2 and 6 for their
    // values, and one more.
    std::string text = regfile::Write(hive);
    regfile::Hive back;
    regfile::Parse(text, back);
    ExpectSameHive(hive, back);
    // One line per value: nothing in the data may break a line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3 * 2 + 2 + 6);
}

// The text mixes both line ends and names one key twice in different case. Both sections must
// merge into a single key that keeps the first spelling of its path.
TEST(RegistryFileForm, HandWrittenFormReads) {
    const char* text =
        "; comment\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\QMT\\RDB]\r\n"
        "\"RDBUse\"=sz:\"1\"\r\n"
        "@=sz:\"xdg-open \\\"%1\\\"\"\n"
        "\"Bias\"=dword:0000012c\n"
        "\"Blob\"=hex(3):01,02,ff\n"
        "[hkey_local_machine\\software\\qmt\\rdb]\n"
        "\"rdbuse\"=sz:\"0\"\n";
    regfile::Hive hive;
    regfile::Parse(text, hive);
    ASSERT_EQ(hive.size(), 1u);
    const regfile::Key& key = hive.begin()->second;
    EXPECT_EQ(key.path, "HKEY_LOCAL_MACHINE\\Software\\QMT\\RDB");
    struct {
        const char* name;
        DWORD type;
        // The raw bytes as stored: dword:0000012c is 300, kept low byte first as 2c 01 00 00, and
        // sz text gains its zero.
        std::string data;
    } cases[] = {
        {"RDBUSE", REG_SZ, "0\0"s}, // the later section's value wins, the first name's case stays
        {"", REG_SZ, "xdg-open \"%1\"\0"s},
        {"bias", REG_DWORD, "\x2c\x01\0\0"s},
        {"Blob", REG_BINARY, "\x01\x02\xff"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup ignores case, and an empty name finds the value written as @.
        const regfile::Value* value = regfile::FindValue(key, c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
    EXPECT_EQ(regfile::FindValue(key, "RDBUse")->name, "RDBUse");
}

// A bad digit drops its whole value rather than keeping the good bytes after it, and text after a
// closing quote drops the line. The unclosed header does not end the current key, so good2 still
// joins good1 under k.
TEST(RegistryFileForm, DamagedLinesAreSkippedAlone) {
    const char* text =
        "\"orphan\"=sz:\"before any key\"\n"
        "[HKEY_CURRENT_USER\\k]\n"
        "\"good1\"=sz:\"x\"\n"
        "\"open quote=sz:\"x\"\n"
        "\"bad dword\"=dword:12\n"
        "\"bad hex\"=hex(3):0g,01\n"
        "\"bad type\"=hex(x):01\n"
        "\"trailing\"=sz:\"x\"junk\n"
        "[unclosed\n"
        "\"good2\"=hex(4):01,00,00,00\n";
    regfile::Hive hive;
    regfile::Parse(text, hive);
    // Neither the orphan value nor the unclosed header may create a key.
    ASSERT_EQ(hive.size(), 1u);
    const regfile::Key& key = hive.begin()->second;
    ASSERT_EQ(key.values.size(), 2u);
    EXPECT_EQ(key.values[0].name, "good1");
    EXPECT_EQ(key.values[1].name, "good2");
    // The number in hex(4) is the registry type itself, so a REG_DWORD can also be written as
    // bytes.
    EXPECT_EQ(key.values[1].type, static_cast<DWORD>(REG_DWORD));
}

// The path passed in is already folded, and it needs no entry of its own: neither ...\A nor the
// root is in the hive. The match must include the separator, as ...\AB also begins with ...\A but
// is not below it. In byte order AB even comes before A\B, since B is 0x42 and the backslash 0x5C.
TEST(RegistryFileForm, SubKeysAreFoundByFoldedPrefix) {
    regfile::Hive hive;
    hive["HKEY_CURRENT_USER\\A\\B"].path = "HKEY_CURRENT_USER\\a\\b";
    hive["HKEY_CURRENT_USER\\AB"].path = "HKEY_CURRENT_USER\\ab";
    EXPECT_TRUE(regfile::HasSubKeys(hive, "HKEY_CURRENT_USER\\A"));
    EXPECT_FALSE(regfile::HasSubKeys(hive, "HKEY_CURRENT_USER\\A\\B"));
    EXPECT_FALSE(regfile::HasSubKeys(hive, "HKEY_CURRENT_USER\\AB"));
    EXPECT_TRUE(regfile::HasSubKeys(hive, "HKEY_CURRENT_USER"));
}

} // namespace
