// The nsvc tool as a user runs it: each service's subcommands print what the library gave,
// exit 0 on success, and fail with a one-line message (exit 1) or the usage (exit 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::ChildResult;
using nsvc::test::HelperProgram;
using nsvc::test::RunChild;

ChildResult Nsvc(const std::vector<std::string>& args) {
    return RunChild(HelperProgram("nsvc"), args, {}, 60000);
}

// Output lines end with "\n" on POSIX and "\r\n" under Windows' text mode.
std::string FirstLine(const std::string& out) {
    std::string line = out.substr(0, out.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

TEST(Nsvc, SubcommandsPrintWhatTheLibraryGives) {
    struct {
        std::vector<std::string> args;
        const char* firstLine;
    } cases[] = {
        {{"field", "a,b,c", ",", "2", "99"}, "b,c"},
        {{"field", "Software\\Vendor\\Tool", "\\", "-1"}, "Tool"},
        {{"count", "  a b  ", "space"}, "2"},
        {{"compare", "abc", "ABC", "1"}, "0 (equal)"},
        {{"find", "Hello World", "WORLD"}, "6"},
        {{"scramble", "1", "1", "ab"}, "b`"},
        {{"scramble", "0", "1", "b`"}, "ab"},
        {{"date", "20240305", "140709", "7"}, "02:07:09PM"},
        {{"date", "20240305", "140709", "28"}, "Mar+5%2C+2024"},
        {{"date", "add", "20231231", "120000", "days", "1"}, "20240101 12:00:00"},
        {{"clock", "parse", "2024-01-05 10:30"}, "20240105 10:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ChildResult r = Nsvc(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(FirstLine(r.out), c.firstLine);
    }
}

TEST(Nsvc, FailuresGiveOneLineAndANonZeroCode) {
    struct {
        std::vector<std::string> args;
        int exitCode;
        const char* errorStart;
    } cases[] = {
        {{"bogus"}, 1, "nsvc: unknown command 'bogus'"},
        {{"field", "a,b", ",", "3"}, 1, "nsvc: field 3 does not exist"},
        {{"field", "a,b", ",", "2", "1"}, 1, "nsvc: reversed field range"},
        {{"field", "a,b"}, 2, "usage: nsvc field"},
        {{"http", "get", "https://127.0.0.1/"}, 1, "nsvc: HttpGet result 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ChildResult r = Nsvc(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(FirstLine(r.err).rfind(c.errorStart, 0), 0u) << r.err;
    }
}

TEST(Nsvc, SettingsRoundTripThroughANamedFile) {
    nsvc::test::TempDir dir;
    std::string file = dir.File("tool.ini");
    ChildResult set = Nsvc({"settings", "set", "SYS", "Colour", "blue", "--file", file});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    ChildResult get = Nsvc({"settings", "get", "sys", "COLOUR", "--file", file});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(FirstLine(get.out), "blue");
    std::string content = nsvc::test::ReadFileBytes(file);
    EXPECT_NE(content.find("[SYS]"), std::string::npos);
    EXPECT_NE(content.find("Colour=blue"), std::string::npos);
}

TEST(Nsvc, HelpListsEveryServiceAndEachCommandHasUsage) {
    ChildResult help = Nsvc({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* name : {"field", "settings", "log", "date", "http", "clock", "launch",
                             "browse", "reg", "tour"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(help.out.find(std::string("  ") + name + " "), std::string::npos);
        ChildResult usage = Nsvc({name, "--help"});
        EXPECT_EQ(usage.exitCode, 0);
        EXPECT_EQ(usage.out.rfind("usage: nsvc ", 0), 0u) << usage.out;
    }
}

} // namespace
