// The nsvc tool as a user runs it: each service's subcommands print what the library gave
// with its result in words, exit 0 on success, 1 for a failed operation (a one-line message)
// and 2 for bad usage; the help says what each command reads.
#include <gtest/gtest.h>

#include <nativesvc/version.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/httpserver.h"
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
        {{"bogus"}, 2, "nsvc: unknown command 'bogus'"},
        {{"field", "a,b", ",", "3"}, 1, "nsvc: field 3 does not exist"},
        {{"field", "a,b", ",", "2", "1"}, 1, "nsvc: reversed field range"},
        {{"field", "a,b"}, 2, "usage: nsvc field"},
        {{"count", "a,b", "ab"}, 2, "usage: nsvc count"},
        {{"osfamily", "x"}, 2, "usage: nsvc osfamily"},
        {{"tour", "x"}, 2, "nsvc: tour takes no arguments"},
        {{"date", "2024x", "1"}, 2, "nsvc: DATE and TIME are integers"},
        {{"date", "20240101", "1", "99"}, 2, "nsvc: STYLE is 0 to 30"},
        {{"date", "add", "20240101", "1", "days", "x"}, 2, "nsvc: N is an integer"},
        {{"date", "info", "20240101", "250000"}, 1, "nsvc: bad time 250000"},
        {{"clock", "parse", "abc"},
         1,
         "nsvc: DateTimeFromText result -3 (failed: neither a keyword nor a number)"},
        {{"clock", "parse", "2024-01-05 25:00"},
         1,
         "nsvc: DateTimeFromText result -2 (failed: bad time)"},
        {{"http", "get", "https://127.0.0.1/"},
         1,
         "nsvc: HttpGet result 1 (failed: not a plain http:// URL)"},
        {{"http", "fetch", "http://127.0.0.1/"}, 2, "usage: nsvc http"},
        {{"launch"}, 2, "usage: nsvc launch"},
        {{"reg", "open", "HKXX", "Software"}, 2, "usage: nsvc reg"},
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

TEST(Nsvc, VersionIsTheBuildsOwn) {
    ChildResult r = Nsvc({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FirstLine(r.out), std::string("nsvc ") + NATIVESVC_VERSION_STRING + " (library " +
                                    NATIVESVC_VERSION_STRING + ")");
}

TEST(Nsvc, HelpListsEveryServiceAndEachCommandHasUsageAndExitCodes) {
    ChildResult help = Nsvc({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    for (const char* name :
         {"field", "settings", "log", "date", "http", "clock", "launch", "browse", "reg", "tour"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(help.out.find(std::string("  ") + name + " "), std::string::npos);
        ChildResult usage = Nsvc({name, "--help"});
        EXPECT_EQ(usage.exitCode, 0);
        EXPECT_EQ(usage.out.rfind("usage: nsvc ", 0), 0u) << usage.out;
        for (const char* code : {"0  success", "1  the operation failed", "2  bad usage"})
            EXPECT_NE(usage.out.find(code), std::string::npos) << code;
    }
}

// What a user needs to know before running a command is in its help: the prefixes, the
// settings and variables it reads, where the browser command comes from.
TEST(Nsvc, CommandHelpNamesWhatTheCommandReads) {
    struct {
        const char* command;
        std::vector<std::string> mentions;
    } cases[] = {
        {"launch",
         {"^  the rest is a document", "<  wait", "#  full screen",
          "~  start the program's window "
          "minimised",
          "@  show the window", "!  the rest is a command line",
          "\"EDITOR\" in "
          "section [SYS]",
          "environment variable OS"}},
        {"browse",
         {"Software\\Classes\\http\\shell\\open\\command",
          "\"Browser\" in section "
          "[INTERNET]"}},
        {"clock", {"\"TimeHost\" in section [INTERNET]", "SyncTimeLimitMs", "-5  no reading"}},
        {"osfamily", {"environment variable OS", "WINDOWS_NT"}},
        {"http", {"ConnectTimeoutMs", "401", "-1  the first answer was 404"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ChildResult help = Nsvc({c.command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        for (const std::string& text : c.mentions)
            EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
}

// The line on standard error that ends with the result of HttpGet.
std::string ResultLine(const std::string& err) {
    size_t at = err.find("nsvc: HttpGet result");
    return at == std::string::npos ? err : FirstLine(err.substr(at));
}

// Every HttpGet result reads in words, and only a fetched body exits 0: a 401 gives result 0
// with nothing appended, which nsvc tells from an empty body and reports as the failure it is.
TEST(Nsvc, HttpResultsReadInWordsAndOnlyABodyIsSuccess) {
    nsvc::test::LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    auto answer = [](int status, const char* body) {
        nsvc::test::HttpAnswer a;
        a.status = status;
        a.body = body;
        return a;
    };
    server.Answer("/page", answer(200, "hello\n"));
    server.Answer("/empty", answer(200, ""));
    server.Answer("/private", answer(401, "log in first\n"));
    server.Answer("/busy", answer(503, ""));
    struct {
        const char* path;
        int exitCode;
        const char* out;
        const char* resultLine;
    } cases[] = {
        {"/page", 0, "hello", "nsvc: HttpGet result 0 (success: the body was appended)"},
        {"/empty", 0, "", "nsvc: HttpGet result 0 (success: the body was appended)"},
        {"/private", 1, "",
         "nsvc: HttpGet result 0 (failed: the server answered 401 Unauthorized; nothing "
         "appended, as HttpGet sends no credentials)"},
        {"/nothing", 1, "",
         "nsvc: HttpGet result -1 (failed: the server answered 404 Not Found; "
         "nothing appended)"},
        {"/busy", 1, "",
         "nsvc: HttpGet result -2 (failed: the server answered 503 Service "
         "Unavailable; its header block above)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ChildResult r = Nsvc({"http", "get", server.Url(c.path)});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(FirstLine(r.out), c.out);
        EXPECT_EQ(ResultLine(r.err), c.resultLine) << r.err;
    }
}

// A failure whose reason the library logged names the log file, and the file holds it.
TEST(Nsvc, HttpFailureSaysWhereTheLogIs) {
    nsvc::test::TempDir logs;
    ChildResult r = RunChild(HelperProgram("nsvc"), {"http", "get", "ftp://127.0.0.1/"},
                             {"NATIVESVC_LOG_ROOT=" + logs.Path()}, 60000);
    EXPECT_EQ(r.exitCode, 1);
    const std::string marker = "nsvc: the library logged the reason in ";
    size_t at = r.err.find(marker);
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string path = FirstLine(r.err.substr(at + marker.size()));
    std::string log = nsvc::test::ReadFileBytes(path);
    EXPECT_NE(log.find("can only use URLs beginning with http://"), std::string::npos) << path;
}

// The clock reads its page from "TimeHost" of the program's own settings file; its results
// read in words, a failure naming the page it tried.
TEST(Nsvc, ClockSyncReadsTheTimeHostSettingAndExplainsItsResult) {
    nsvc::test::LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    server.Handle("/New_York", [](const nsvc::test::HttpRequestSeen&) {
        nsvc::test::HttpAnswer page;
        page.body = nsvc::test::ClockPageLine("10:42:07", "Monday, January 5, 2024") + "\n";
        return page;
    });
    nsvc::test::ProgramCopy copy("nsvc"); // with a settings file of its own
    auto run = [&](const std::vector<std::string>& args) {
        return RunChild(copy.Path(), args, {}, 60000);
    };
    ASSERT_EQ(run({"settings", "set", "INTERNET", "TimeHost", server.Host()}).exitCode, 0);
    ChildResult good = run({"clock", "sync"});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(FirstLine(good.out), "20240105 10:42:07");

    nsvc::test::LoopbackHttpServer blank;
    ASSERT_TRUE(blank.Ok()) << blank.Error();
    blank.Answer("/New_York", nsvc::test::HttpAnswer{});
    run({"settings", "set", "INTERNET", "TimeHost", blank.Host()});
    run({"settings", "set", "INTERNET", "SyncTimeLimitMs", "200"});
    ChildResult none = run({"clock", "sync"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(FirstLine(none.err),
              "nsvc: SyncTime result -5 (failed: no reading was accepted within the time limit) "
              "from http://" +
                  blank.Host() + "/New_York (\"TimeHost\" in [INTERNET])");
}

} // namespace
