// The store's options in the real registry (Wine's on Windows, our file-kept one on POSIX):
// ReadOption on keys of its own, then the library's start-up in child processes with the
// options key prepared first, and the store in use or not as those options say.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include <nativesvc/regdb.h>
#include "support/child_process.h"
#include "support/registry_sandbox.h"
#include "support/store_fixture.h"
#include "support/tempdir.h"
#include <nativesvc/fields.h>

namespace {

using namespace std::string_literals;
namespace platform = nsvc::platform;
using nsvc::test::EnvChanges;

/// Runs the program \p name of the tests' folder as a user at a console sees it: its standard
/// error joined to its output, which lands in \p output. \returns the exit code (-1 when it did
/// not end in time or could not start).
int RunJoined(const char* name, const std::vector<std::string>& args, const EnvChanges& env,
              std::string* output) {
    // The output is handed over whatever the exit code, so a failed expectation can print what the
    // child said. It replaces the text of the run before, so searches in it see the latest run
    // alone.
    nsvc::test::ChildResult child = nsvc::test::RunChild(nsvc::test::HelperProgram(name), args, env,
                                                         60000, nsvc::test::ErrStream::WithOut);
    *output = child.out;
    return child.exitCode;
}

/// A fresh option key name below "Software\QMT", removed (32-bit view) afterwards.
class Options : public ::testing::Test {
  protected:
    // The cut of 19 characters is the length of "Software\nsvc-test\", the parent from which the
    // start-up tests delete such unique keys. A longer or shorter prefix there needs another
    // number here, and substr throws when the text is shorter than 19.
    Options() : m_name("nsvc-test-" + nsvc::test::UniqueTestKey("opt").substr(19)) {
        m_path = "Software\\QMT\\" + m_name;
    }
    ~Options() override {
        // A destructor's body runs before the members go, so m_registry is still in place while
        // the key is deleted. The view flag has to be the one SetRaw and Stored use.
        nsvc::test::DeleteKeys(HKEY_LOCAL_MACHINE, {m_path}, "Software\\QMT", KEY_WOW64_32KEY);
    }
    // Creates the key if need be and writes the bytes exactly as given, adding no terminator: a
    // caller who wants one puts it into the data. Returns 0 or the error of the first step that
    // failed.
    LONG SetRaw(const char* name, DWORD type, const std::string& data) {
        HKEY key = nullptr;
        LONG rc = platform::RegCreateKey(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr);
        if (rc != 0) return rc;
        rc = platform::RegSetValue(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size()));
        platform::RegCloseKey(key);
        return rc;
    }
    // Gives the value's raw bytes, its terminating zero included, so tests can tell "dflt" from
    // "dflt" with its zero. A failed open and a failed query come back as two different marker
    // texts.
    std::string Stored(const char* name) {
        HKEY key = nullptr;
        if (platform::RegOpenKey(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                                 &key) != 0)
            return "<no key>";
        std::string data(20000, '\0');
        // The length goes in as the room in the buffer and comes back as the size of the value,
        // which then cuts the result. The 20000 bytes leave room for the 12001 of the longest
        // value stored here.
        DWORD type = 0, length = static_cast<DWORD>(data.size());
        LONG rc = platform::RegQueryValue(key, name, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &length);
        platform::RegCloseKey(key);
        return rc == 0 ? data.substr(0, length) : "<no value>";
    }

    nsvc::test::PrivateRegistry m_registry;
    std::string m_name, m_path;
};

TEST_F(Options, AMissingKeyGivesMinusOneAndAnEmptyResult) {
    // The old text shows that a missing key empties the result; it is neither left alone nor
    // filled with the default.
    CTxt result("stale");
    EXPECT_EQ(ReadOption("Value", result, "dflt", m_name.c_str(), 0), -1);
    EXPECT_STREQ(result.Text(), "");
    EXPECT_EQ(Stored("Value"), "<no key>") << "reading never creates the key";
}

TEST_F(Options, CreatingTheKeyWritesTheDefaultBack) {
    CTxt result;
    EXPECT_EQ(ReadOption("Value", result, "dflt", m_name.c_str(), 1), 0);
    EXPECT_STREQ(result.Text(), "dflt");
    // The s suffix keeps the zero inside the literal, so five bytes are expected: four letters and
    // the terminator.
    EXPECT_EQ(Stored("Value"), "dflt\0"s);
    // A null default counts as an empty text: the value is still written, as a single zero byte.
    EXPECT_EQ(ReadOption("Empty", result, nullptr, m_name.c_str(), 1), 0);
    EXPECT_STREQ(result.Text(), "");
    EXPECT_EQ(Stored("Empty"), "\0"s);
}

// The stored bytes are taken as text up to their first zero, or up to their end when they hold
// none. Leading blanks stay. "Number" holds the character 7 and three zeros, which as a DWORD
// would be 55, yet it reads as "7".
TEST_F(Options, ValuesAreReadAsTextWhateverTheirType) {
    struct {
        const char* name;
        DWORD type;
        std::string data;
        const char* expect;
    } cases[] = {
        {"Text", REG_SZ, "  42abc\0"s, "  42abc"},
        {"Binary", REG_BINARY, "ab\0cd"s, "ab"},
        {"Unterminated", REG_BINARY, "xyz"s, "xyz"},
        {"Number", REG_DWORD, "7\0\0\0"s, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetRaw(c.name, c.type, c.data), 0);
        CTxt result;
        EXPECT_EQ(ReadOption(c.name, result, "dflt", m_name.c_str(), 0), 0);
        EXPECT_STREQ(result.Text(), c.expect);
    }
}

TEST_F(Options, AReadOnlyKeyKeepsTheDefaultInTheResultOnly) {
    // Another value makes the key exist, so that only the value is missing. That gives -2 and the
    // default, where a missing key gives -1 and an empty text.
    ASSERT_EQ(SetRaw("Other", REG_SZ, "x\0"s), 0);
    CTxt result;
    EXPECT_EQ(ReadOption("Missing", result, "dflt", m_name.c_str(), 0), -2);
    EXPECT_STREQ(result.Text(), "dflt");
    EXPECT_EQ(Stored("Missing"), "<no value>");
}

// The value takes 12001 bytes with its zero. The last argument is 1 here, which makes ReadOption
// write a missing value back, so the test shows that a value too long to read is not taken for a
// missing one and replaced by the default.
TEST_F(Options, AValueLongerThanTheBufferIsNotWrittenOver) {
    std::string big(12000, 'b');
    big.push_back('\0');
    ASSERT_EQ(SetRaw("Big", REG_SZ, big), 0);
    CTxt result;
    EXPECT_EQ(ReadOption("Big", result, "dflt", m_name.c_str(), 1), -2);
    EXPECT_STREQ(result.Text(), "dflt");
    EXPECT_EQ(Stored("Big"), big);
}

TEST(OptionsOfTheProgram, WithoutAKeyNameTheExecutablesNameIsUsed) {
    nsvc::test::PrivateRegistry registry;
    CTxt result;
    EXPECT_EQ(ReadOption("Probe", result, "d", nullptr, 1), 0);
    HKEY key = nullptr;
    // The key is named after the test program without its extension, so renaming the program means
    // changing this path and the one deleted below.
    EXPECT_EQ(platform::RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\QMT\\options_test", 0,
                                   KEY_READ | KEY_WOW64_32KEY, &key),
              0);
    if (key != nullptr) platform::RegCloseKey(key);
    nsvc::test::DeleteKeys(HKEY_LOCAL_MACHINE, {"Software\\QMT\\options_test"}, "Software\\QMT",
                           KEY_WOW64_32KEY);
}

/// The library's start-up in a child, with the options key "Software\QMT\RDB" prepared first.
class StartUp : public ::testing::Test {
  protected:
    // The key's name is fixed, unlike that of the Options tests, so one left by a run that broke
    // off would decide the options of the next. Hence it is cleared before as well as after.
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    void Clear() {
        nsvc::test::DeleteKeys(HKEY_LOCAL_MACHINE, {"Software\\QMT\\RDB"}, "Software\\QMT",
                               KEY_WOW64_32KEY);
    }
    /// Prepares the options key (absent when \p present is false) with the given values.
    void Prepare(bool present, const std::vector<std::pair<const char*, const char*>>& values) {
        // Values of an earlier case must not carry over: the RDBV of "both set" would otherwise
        // turn up in "use switched off", which expects verbosity 0.
        Clear();
        if (!present) return;
        // The value "-" is there only to make the key exist, which by itself switches the store on
        // for the NT family.
        ASSERT_EQ(nsvc::test::SetTextValue(HKEY_LOCAL_MACHINE, "Software\\QMT\\RDB", "-", "",
                                           KEY_WOW64_32KEY),
                  0);
        for (const auto& [name, text] : values)
            ASSERT_EQ(nsvc::test::SetTextValue(HKEY_LOCAL_MACHINE, "Software\\QMT\\RDB", name, text,
                                               KEY_WOW64_32KEY),
                      0);
    }
    // Sets OS for the child, so the case and not the host decides the system family, and points
    // the store into the temporary folder. A failed run is recorded, and its output still
    // returned.
    std::string Run(const std::vector<std::string>& args, const char* os) {
        std::string output;
        EnvChanges env = {std::string("OS=") + os, "NATIVESVC_STORE_FILE=" + m_store};
        EXPECT_EQ(RunJoined("regstore_child", args, env, &output), 0) << output;
        // One line end is taken off, the line feed first and then the carriage return before it,
        // so both "idle\n" and "idle\r\n" become "idle".
        if (!output.empty() && output.back() == '\n') output.pop_back();
        if (!output.empty() && output.back() == '\r') output.pop_back();
        return output;
    }

    // The order of the members matters: m_store is built from m_dir, which must therefore be
    // declared before it. The folder "sub" is left for the child to make.
    nsvc::test::PrivateRegistry m_registry;
    nsvc::test::TempDir m_dir;
    std::string m_store = m_dir.File("sub/RDB.dat");
};

TEST_F(StartUp, TheOptionsKeyDecidesUseVerbosityAndKey) {
    // A value that is present beats the default even when it holds no number: "yes" gives use 0
    // where the bare key gives 1. Numbers are read from the start, so " +7x" is 7. A negative
    // RDBKey falls back to 23, while a negative RDBV is kept.
    struct {
        const char* what;
        bool present;
        std::vector<std::pair<const char*, const char*>> values;
        const char* os;
        const char* expect;
    } cases[] = {
        {"no key, NT family", false, {}, "Windows_NT", "use=0 verbosity=0 key=23"},
        {"key without values, NT family", true, {}, "Windows_NT", "use=1 verbosity=0 key=23"},
        {"key without values, other system", true, {}, "Other", "use=0 verbosity=0 key=23"},
        {"both set", true, {{"RDBUse", "1"}, {"RDBV", "2"}}, "Other", "use=1 verbosity=2 key=23"},
        {"use switched off", true, {{"RDBUse", "0"}}, "Windows_NT", "use=0 verbosity=0 key=23"},
        {"numbers at the start",
         true,
         {{"RDBUse", " +7x"}, {"RDBV", "-1"}},
         "Other",
         "use=7 verbosity=-1 key=23"},
        {"no digits", true, {{"RDBUse", "yes"}}, "Windows_NT", "use=0 verbosity=0 key=23"},
        {"another scramble key", true, {{"RDBKey", "5"}}, "Other", "use=0 verbosity=0 key=5"},
        {"a key that is no key", true, {{"RDBKey", "-4"}}, "Other", "use=0 verbosity=0 key=23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.present, c.values);
        std::string out = Run({"options"}, c.os);
        EXPECT_EQ(out, std::string(c.expect) + " path=" + m_store);
        // This holds from the first case on, where the store is not even in use.
        EXPECT_TRUE(nsvc::platform::IsFolder(m_dir.File("sub").c_str())) << "the folder is made";
    }
}

TEST_F(StartUp, LoadingTheLibraryDoesNoWorkUntilTheStoreIsUsed) {
    // Reading the registry and making folders are not allowed while a library is loaded: the
    // store's start-up waits for its first use.
    Prepare(true, {{"RDBUse", "1"}});
    EXPECT_EQ(Run({"idle"}, "Windows_NT"), "idle");
    // The check has to stand between the two runs, as the second one makes the folder.
    EXPECT_FALSE(nsvc::platform::PathExists(m_dir.File("sub").c_str())) << "no folder made";
    EXPECT_EQ(Run({"options"}, "Windows_NT"), "use=1 verbosity=0 key=23 path=" + m_store);
    EXPECT_TRUE(nsvc::platform::IsFolder(m_dir.File("sub").c_str())) << "made at the first use";
}

TEST_F(StartUp, TheStoreInUseTakesTheCallsAndLeavesTheRegistryAlone) {
    std::string path = nsvc::test::UniqueTestKey("startup");
    struct {
        const char* use;
    } cases[] = {{"1"}, {"0"}};
    // The order of the cases matters: "0" leaves the path in the registry, where the "1" round
    // expects not to find it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        Prepare(true, {{"RDBUse", c.use}});
        // Both rounds use one store file, so the record of the first would otherwise be found in
        // the second.
        RemoveFile(m_store.c_str(), 1);
        // The child prints the same in both rounds: a caller of the facade cannot tell from the
        // results where the value went.
        EXPECT_EQ(Run({"facade", path, "through the facade"}, "Other"), "create=0 set=0");
        bool inStore = c.use[0] == '1';
        CQMTRegDB reader(m_store.c_str(), 1, 0);
        HKEY key = nullptr;
        // The store reports a missing key as ERROR_PATH_NOT_FOUND, the registry below as
        // ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(reader.OpenKey(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key),
                  inStore ? 0 : ERROR_PATH_NOT_FOUND);
        if (inStore) {
            ASSERT_NE(reader.FindHandle(key), nullptr);
            EXPECT_STREQ(reader.FindHandle(key)->m_textData.Text(), "through the facade");
        }
        HKEY registryKey = nullptr;
        EXPECT_EQ(platform::RegOpenKey(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &registryKey),
                  inStore ? ERROR_FILE_NOT_FOUND : 0);
        if (registryKey != nullptr) platform::RegCloseKey(registryKey);
    }
    nsvc::test::DeleteKeys(HKEY_CURRENT_USER, {path}, "Software\\nsvc-test");
}

TEST_F(StartUp, TheCInterfaceReadsATextValueWithinItsLength) {
    // The child's blocks are exactly as long as the lengths it passes: a reading past them is an
    // overflow the address sanitizer reports in the child, which then fails.
    Prepare(true, {{"RDBUse", "1"}});
    std::string path = "Software\\CapiText";
    EXPECT_EQ(Run({"capiset", path}, "Other"), "nozero=unterminated inside=cut");
    CQMTRegDB reader(m_store.c_str(), 1, 0);
    reader.Load();
    const CQMTRegDBVal* record = reader.FindKey(HKEY_CURRENT_USER, path.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->m_textData.Text(), "cut");
}

TEST_F(StartUp, NsvcRegWorksThroughTheStoreAndDumpsIt) {
    // RDBUse is set outright because the runs below leave OS as the host has it, and without the
    // value the system family would decide.
    Prepare(true, {{"RDBUse", "1"}});
    EnvChanges env = {"NATIVESVC_STORE_FILE=" + m_store};
    std::string out;
    ASSERT_EQ(RunJoined("nsvc", {"reg", "set", "HKLM", "Software\\Tool\\Leaf", "Name", "hello"},
                        env, &out),
              0)
        << out;
    EXPECT_NE(out.find("(store record)"), std::string::npos) << out;
    ASSERT_EQ(
        RunJoined("nsvc", {"reg", "set", "HKCU", "Software\\Bin", "B", "--hex", "01ff"}, env, &out),
        0)
        << out;
    // The path is given in lower case to show that lookups ignore case. The 6 bytes are the five
    // letters of "hello" and the terminating zero.
    ASSERT_EQ(RunJoined("nsvc", {"reg", "get", "HKLM", "software\\tool\\leaf"}, env, &out), 0)
        << out;
    EXPECT_NE(out.find("type 1, 6 bytes: 'hello'"), std::string::npos) << out;
    EXPECT_NE(RunJoined("nsvc", {"reg", "open", "HKLM", "Software\\None"}, env, &out), 0);

    ASSERT_EQ(RunJoined("nsvc", {"reg", "dump", m_store}, env, &out), 0) << out;
    // Two sets made two records: the parents of "Leaf" get none of their own, and neither the get
    // nor the failed open adds one.
    EXPECT_NE(out.find("header intact, 2 records announced"), std::string::npos) << out;
    EXPECT_NE(out.find("1: Date="), std::string::npos) << out;
    // The dump shows the last part of a path only, and binary data by its size.
    EXPECT_NE(out.find(", Path=Leaf, Key=LOCAL, Name=Name, Data=hello"), std::string::npos) << out;
    EXPECT_NE(out.find("2: Date="), std::string::npos) << out;
    EXPECT_NE(out.find(", Path=Bin, Key=USER, Name=B, Data=2 Bytes"), std::string::npos) << out;

    // A store whose folder cannot be made: the save's failure and its reason, exit code 1.
    ASSERT_TRUE(nsvc::test::WriteFileBytes(m_dir.File("plain"), "x"));
    // "plain" is a file, so no folder of that name can be made for the store.
    EnvChanges impossible = {"NATIVESVC_STORE_FILE=" + m_dir.File("plain") + "/RDB.dat"};
    EXPECT_EQ(
        RunJoined("nsvc", {"reg", "set", "HKLM", "Software\\Lost", "Name", "v"}, impossible, &out),
        1);
    EXPECT_EQ(out.find("(store record)"), std::string::npos) << out;
    EXPECT_NE(out.find("set Software\\Lost: error "), std::string::npos) << out;
    EXPECT_NE(out.find(": DBReg: Cannot open '"), std::string::npos) << out;

    // A damaged copy: the records before the damage are shown, the exit code says it.
    std::string bytes = nsvc::test::ReadFileBytes(m_store);
    std::string cut = m_dir.File("cut.dat");
    // Three bytes less cut into the second record and leave the first whole, which is why "hello"
    // still shows.
    ASSERT_TRUE(nsvc::test::WriteFileBytes(cut, bytes.substr(0, bytes.size() - 3)));
    EXPECT_EQ(RunJoined("nsvc", {"reg", "dump", cut}, env, &out), 1);
    EXPECT_NE(out.find("Data=hello"), std::string::npos) << out;
    EXPECT_NE(out.find("record 2 runs past the end"), std::string::npos) << out;
    EXPECT_EQ(nsvc::test::ReadFileBytes(cut), bytes.substr(0, bytes.size() - 3))
        << "dump only reads";
    // A count that says fewer records than the file holds is damage too.
    ASSERT_TRUE(nsvc::test::WriteFileBytes(
        cut, nsvc::test::WithWord(bytes, 312, storeformat::kCountOffset + 1)));
    // The count is kept with kCountOffset added, so this copy announces one record while it holds
    // two: the first is shown and the second reported as bytes left over.
    EXPECT_EQ(RunJoined("nsvc", {"reg", "dump", cut}, env, &out), 1);
    EXPECT_NE(out.find("Data=hello"), std::string::npos) << out;
    EXPECT_NE(out.find("bytes follow the last announced record (1)"), std::string::npos) << out;
}

} // namespace
