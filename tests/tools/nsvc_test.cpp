// The nsvc tool as a user runs it: each service's subcommands print what the library gave
// with its result in words on standard output, exit 0 on success, 1 for a failed operation and
// 2 for bad usage (a one-line message on standard error), take options anywhere, write JSON
// with --json, and the help says what each command reads.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nativesvc/version.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "support/child_process.h"
#include "support/httpserver.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::ChildResult;
using nsvc::test::HelperProgram;
using nsvc::test::RunChild;

constexpr int kUsage = 2;

ChildResult Nsvc(const std::vector<std::string>& args) {
    return RunChild(HelperProgram("nsvc"), args, {}, 60000);
}

// The words of a command line, for the trace of a case.
std::string Joined(const std::vector<std::string>& args) {
    std::string line = "nsvc";
    for (const std::string& arg : args) line += " " + arg;
    return line;
}

// Output lines end with "\n" on POSIX and "\r\n" under Windows' text mode.
std::string FirstLine(const std::string& out) {
    std::string line = out.substr(0, out.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The first line of \p err after the notice of a call that took longer than a second, if any.
std::string AfterTheNotice(const std::string& err) {
    if (err.rfind("nsvc: waiting for ", 0) != 0) return FirstLine(err);
    size_t end = err.find('\n');
    return end == std::string::npos ? "" : FirstLine(err.substr(end + 1));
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
        EXPECT_EQ(r.err, "") << "a success writes nothing on standard error";
    }
}

// A failure or a usage error leaves standard output empty and says on the first line of
// standard error what went wrong, in words that name the command.
TEST(Nsvc, FailuresGiveOneLineOnStandardErrorAndANonZeroCode) {
    struct {
        std::vector<std::string> args;
        int exitCode;
        const char* errorStart;
    } cases[] = {
        {{"bogus"}, 2, "nsvc: unknown command 'bogus'"},
        {{}, 2, "nsvc: missing COMMAND"},
        {{"--frob", "date", "now"}, 2, "nsvc: unknown option --frob"},
        {{"field", "a,b", ",", "3"}, 1, "nsvc field: field 3 does not exist"},
        {{"field", "a,b", ",", "2", "1"}, 1, "nsvc field: reversed field range"},
        {{"field", "a,b"}, 2, "nsvc field: missing SEP"},
        {{"field", "a,b", ",", "1", "2", "3"}, 2, "nsvc field: unexpected argument '3'"},
        {{"count", "a,b", "ab"}, 2, "nsvc count: SEP 'ab' is not one character, space or tab"},
        {{"osfamily", "x"}, 2, "nsvc osfamily: unexpected argument 'x'"},
        {{"tour", "x"}, 2, "nsvc tour: unexpected argument 'x'"},
        {{"date", "--frob"}, 2, "nsvc date: unknown option --frob"},
        {{"date"}, 2, "nsvc date: missing DATE, now, parse, add or info"},
        {{"date", "20240101"}, 2, "nsvc date: missing TIME"},
        {{"date", "2024x", "1"}, 2, "nsvc date: DATE '2024x' is not an integer yyyymmdd"},
        {{"date", "20240101", "1", "99"}, 2, "nsvc date: STYLE '99' is not 0 to 30"},
        {{"date", "add", "20240101", "1", "days", "x"}, 2, "nsvc date: N 'x' is not an integer"},
        {{"date", "add", "20240101", "1", "days"}, 2, "nsvc date: missing N"},
        {{"date", "info", "20240101", "250000"}, 1, "nsvc date: bad time 250000"},
        {{"date", "now", "--all=yes"}, 2, "nsvc date: option --all takes no value"},
        {{"settings", "get", "S", "K", "--file"}, 2, "nsvc settings: option --file needs a value"},
        {{"clock", "parse", "abc"},
         1,
         "nsvc clock: DateTimeFromText result -3 (failed: neither a keyword nor a number)"},
        {{"clock", "parse", "2024-01-05 25:00"},
         1,
         "nsvc clock: DateTimeFromText result -2 (failed: bad time)"},
        {{"clock", "est", "--tick"}, 2, "nsvc clock: --tick belongs to sync"},
        {{"clock", "wind"}, 2, "nsvc clock: unknown subcommand 'wind' (sync, est or parse)"},
        {{"http", "get", "https://127.0.0.1/"},
         1,
         "nsvc http: HttpGet result 1 (failed: not a plain http:// URL)"},
        {{"http", "fetch", "http://127.0.0.1/"}, 2, "nsvc http: unknown subcommand 'fetch' (get)"},
        {{"http", "get"}, 2, "nsvc http: missing URL"},
        {{"launch"}, 2, "nsvc launch: missing COMMAND"},
        {{"launch", "--wait", "x"}, 2, "nsvc launch: unknown option --wait"},
        {{"reg", "open", "HKXX", "Software"},
         2,
         "nsvc reg: ROOT 'HKXX' is none of HKLM, HKCU, HKCR, HKU, HKCC"},
        {{"reg", "set", "HKCU", "Software\\X", "V", "--hex", "0g"},
         2,
         "nsvc reg: BYTES '0g' are not pairs of hex digits"},
        {{"reg", "set", "HKCU", "Software\\X", "V", "--hex", "-1"},
         2,
         "nsvc reg: BYTES '-1' are not pairs of hex digits"},
        {{"reg", "set", "HKCU", "Software\\X", "V", "--hex", " 1"},
         2,
         "nsvc reg: BYTES ' 1' are not pairs of hex digits"},
        {{"size", "no such file"}, 1, "nsvc size: cannot read the size of 'no such file': "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        ChildResult r = Nsvc(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(FirstLine(r.err).rfind(c.errorStart, 0), 0u) << r.err;
        if (c.exitCode == kUsage) {
            EXPECT_NE(r.err.find("\nusage: nsvc"), std::string::npos) << r.err;
        }
    }
}

// Options stand anywhere on the line, and after "--" every word is an operand, so texts that
// begin with dashes reach the library as they are.
TEST(Nsvc, OptionsStandAnywhereAndDoubleDashEndsThem) {
    nsvc::test::TempDir dir;
    std::string file = dir.File("tool.ini");
    ASSERT_EQ(Nsvc({"settings", "--file", file, "set", "SYS", "Colour", "blue"}).exitCode, 0);
    struct {
        std::vector<std::string> args;
        const char* firstLine;
    } cases[] = {
        {{"settings", "get", "--file", file, "SYS", "Colour"}, "blue"},
        {{"settings", "get", "SYS", "--file=" + file, "Colour"}, "blue"},
        {{"date", "--all", "20240305", "140709"}, " 0  20240305 14:07:09"},
        {{"date", "20240305", "--all", "140709"}, " 0  20240305 14:07:09"},
        {{"field", "a,b,c", ",", "-1"}, "c"},
        {{"field", "--", "--a,b", ",", "1"}, "--a"},
        {{"find", "x--json", "--", "--json"}, "1"},
        {{"settings", "--file", file, "--", "set", "SYS", "--quiet", "--all"}, ""},
        {{"settings", "get", "SYS", "--file", file, "--", "--quiet"}, "--all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        ChildResult r = Nsvc(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(FirstLine(r.out), c.firstLine);
        EXPECT_EQ(r.err, "");
    }
    // A document named "--quiet" is what FileLaunch is asked for, with --quiet before or after.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"launch", "--quiet", "--", "--quiet"}, {"launch", "--", "--quiet"}}) {
        ChildResult r = RunChild(HelperProgram("nsvc"), args, {"OS=Windows_NT"}, 60000);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("nsvc launch: '--quiet' was not started: it does not exist"),
                  std::string::npos)
            << r.err;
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
         {"^  (only as the very first character", "<  wait", "#  full screen",
          "~  start the program's window "
          "minimised",
          "@  not detached", "!  the rest is a command line",
          "\"EDITOR\" in "
          "section [SYS]",
          "environment variable OS"}},
        {"browse",
         {"Software\\Classes\\http\\shell\\open\\command",
          "\"Browser\" in section "
          "[INTERNET]"}},
        {"clock",
         {"\"TimeHost\" in section [INTERNET]", "SyncTimeLimitMs", "HeaderTimeoutMs",
          "ConnectTimeoutMs", "-5  no reading", "waiting"}},
        {"launch", {"[--quiet] [--] [PREFIXES]COMMAND"}},
        {"osfamily", {"environment variable OS", "WINDOWS_NT"}},
        {"http",
         {"ConnectTimeoutMs", "HeaderTimeoutMs", "MinBodyRate", "401",
          "-1  the first answer was 404"}},
        {"settings", {"--file F", "\"found\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ChildResult help = Nsvc({c.command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        for (const std::string& text : c.mentions)
            EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
}

// Every HttpGet result reads in words, and only a fetched body exits 0: a 401 gives result 0
// with nothing appended, which nsvc tells from an empty body and reports as the failure it is.
// A body alone is on standard output; a failure alone on standard error, its line first.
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
        {"/page", 0, "hello\n", ""},
        {"/empty", 0, "", ""},
        {"/private", 1, "",
         "nsvc http: HttpGet result 0 (failed: the server answered 401 Unauthorized; nothing "
         "appended, as HttpGet sends no credentials)"},
        {"/nothing", 1, "",
         "nsvc http: HttpGet result -1 (failed: the server answered 404 Not Found; "
         "nothing appended)"},
        {"/busy", 1, "",
         "nsvc http: HttpGet result -2 (failed: the server answered 503 Service "
         "Unavailable; its header block follows)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ChildResult r = Nsvc({"http", "get", server.Url(c.path)});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(FirstLine(r.err), c.resultLine) << r.err;
    }
}

// A failure whose reason the library logged names the log file, and the file holds it.
TEST(Nsvc, HttpFailureSaysWhereTheLogIs) {
    nsvc::test::TempDir logs;
    ChildResult r = RunChild(HelperProgram("nsvc"), {"http", "get", "ftp://127.0.0.1/"},
                             {"NATIVESVC_LOG_ROOT=" + logs.Path()}, 60000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    const std::string marker = "; the library logged the reason in ";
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
    EXPECT_EQ(good.err, "") << "a quick sync says nothing of waiting";

    nsvc::test::LoopbackHttpServer blank;
    ASSERT_TRUE(blank.Ok()) << blank.Error();
    blank.Answer("/New_York", nsvc::test::HttpAnswer{});
    run({"settings", "set", "INTERNET", "TimeHost", blank.Host()});
    // A limit that the first fetch of a program just started must keep (one it cuts short is a
    // reading error, not the limit), yet below the second after which nsvc says it waits; on a
    // loaded machine that notice may come all the same, and the result line follows it.
    run({"settings", "set", "INTERNET", "SyncTimeLimitMs", "800"});
    ChildResult none = run({"clock", "sync"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(AfterTheNotice(none.err),
              "nsvc clock: SyncTime result -5 (failed: no reading was accepted within the time "
              "limit) from http://" +
                  blank.Host() +
                  "/New_York (\"TimeHost\" in [INTERNET]): SetGMT:  Clould not "
                  "find Universal time");
}

// A call that takes longer than a second says on standard error what nsvc waits for, before
// the failure line: here a time page that accepts the connection and never answers.
TEST(Nsvc, ALongCallSaysWhatItWaitsFor) {
    nsvc::test::LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    nsvc::test::HttpAnswer silent;
    silent.stall = nsvc::test::HttpAnswer::Stall::BeforeHeaders;
    server.Answer("/New_York", silent);
    nsvc::test::ProgramCopy copy("nsvc");
    auto run = [&](const std::vector<std::string>& args) {
        return RunChild(copy.Path(), args, {}, 60000);
    };
    ASSERT_EQ(run({"settings", "set", "INTERNET", "TimeHost", server.Host()}).exitCode, 0);
    for (const char* key : {"HeaderTimeoutMs", "ReceiveTimeoutMs"})
        ASSERT_EQ(run({"settings", "set", "INTERNET", key, "2500"}).exitCode, 0);
    ChildResult r = run({"clock", "sync"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FirstLine(r.err).rfind("nsvc: waiting for http://" + server.Host() +
                                         "/New_York (at least 5000 ms while no reading is "
                                         "accepted; one silent fetch up to 2500 ms",
                                     0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("\nnsvc clock: SyncTime result -"), std::string::npos) << r.err;
}

// A failing write names the file and the reason the system gave: here the "file" is a folder.
TEST(Nsvc, SettingsWriteFailureNamesTheFileAndTheReason) {
    nsvc::test::TempDir dir;
    ChildResult r = Nsvc({"settings", "set", "SYS", "Colour", "blue", "--file", dir.Path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    std::string line = FirstLine(r.err);
    std::string start = "nsvc settings: cannot write [SYS] Colour in " + dir.Path() + ": ";
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    EXPECT_GT(line.size(), start.size()) << line;
    EXPECT_EQ(line.find("the reason is not known"), std::string::npos) << line;
}

// "<!" + the interpreter's form of \p command: FileLaunch waits for it and gives its exit code.
std::string WaitedCommand(const char* command) {
    char line[256];
    nsvc::platform::InterpreterCommandLine(command, line, sizeof line);
    return std::string("<!") + line;
}

// A program run and waited for is a result, on standard output; a log line names its file.
TEST(Nsvc, LaunchAndLogWriteTheirResultsOnStandardOutput) {
    ChildResult waited = Nsvc({"launch", WaitedCommand("exit 3")});
    EXPECT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_EQ(FirstLine(waited.out), "3 (the program ended with this exit code)");
    EXPECT_EQ(waited.err, "");
    nsvc::test::TempDir logs;
    ChildResult logged = RunChild(HelperProgram("nsvc"), {"log", "Tool", "1", "hello log"},
                                  {"NATIVESVC_LOG_ROOT=" + logs.Path()}, 60000);
    EXPECT_EQ(logged.exitCode, 0) << logged.err;
    EXPECT_EQ(logged.err, "");
    std::string path = FirstLine(logged.out);
    EXPECT_NE(nsvc::test::ReadFileBytes(path).find("hello log"), std::string::npos) << path;
}

using nlohmann::json;

// The one JSON object of a --json run: the whole of standard output, on one line.
json JsonOf(const ChildResult& r) {
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    return json::parse(FirstLine(r.out));
}

// A JSON string from nsvc back to its bytes: each character's number (U+0000 to U+00FF) is one
// byte of the code page.
std::string BytesOf(const std::string& utf8) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else {
            EXPECT_TRUE(c == 0xC2 || c == 0xC3) << "a character above U+00FF";
            bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F)));
        }
    }
    return bytes;
}

// Every command takes --json (anywhere on the line) and writes one object: the command, its
// exit code, the library call's result and its words, the values, and on failure the error,
// which is also the one line on standard error.
TEST(Nsvc, JsonGivesOneObjectWithTheCodeItsWordsAndTheValues) {
    struct {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::pair<std::string, json>> fields; // JSON pointer, expected value
    } cases[] = {
        {{"--json", "field", "a,b,c", ",", "2"},
         0,
         {{"/command", "field"}, {"/result", 1}, {"/words", "found"}, {"/values/field", "b"}}},
        {{"compare", "abc", "--json", "ABC", "1"}, 0, {{"/result", 0}, {"/words", "equal"}}},
        {{"find", "Hello", "xyz", "--json"}, 0, {{"/result", -1}, {"/words", "not found"}}},
        {{"count", "a b  c", "space", "--json"}, 0, {{"/values/count", 3}}},
        {{"date", "info", "20240305", "--json"},
         0,
         {{"/values/julianDay", 2460375},
          {"/values/weekdayName", "Tuesday"},
          {"/values/valid", true},
          {"/values/value", "20240305 00:00:00"}}},
        {{"date", "20240305", "140709", "--all", "--json"},
         0,
         {{"/values/styles/7", "02:07:09PM"}, {"/values/styles/28", "Mar+5%2C+2024"}}},
        {{"date", "parse", "24-02-29", "--json"},
         0,
         {{"/values/parsers/0/parser", "ParseDate"},
          {"/values/parsers/0/result", 20240229},
          {"/values/parsers/0/words", "yyyymmdd"},
          {"/values/parsers/3/result", 2},
          {"/values/parsers/3/words", "bad month"}}},
        {{"clock", "parse", "--json", "2024-01-05 10:30"},
         0,
         {{"/result", 0}, {"/values/time", "20240105 10:30:00"}, {"/values/empty", false}}},
        {{"--version", "--json"}, 0, {{"/values/nsvc", NATIVESVC_VERSION_STRING}}},
        {{"http", "get", "https://127.0.0.1/", "--json"},
         1,
         {{"/command", "http"},
          {"/result", 1},
          {"/words", "failed: not a plain http:// URL"},
          {"/values/url", "https://127.0.0.1/"}}},
        {{"clock", "parse", "abc", "--json"},
         1,
         {{"/result", -3},
          {"/words", "failed: neither a keyword nor a number"},
          {"/error", "DateTimeFromText result -3 (failed: neither a keyword nor a number)"}}},
        {{"date", "--frob", "--json"}, 2, {{"/error", "unknown option --frob"}}},
        {{"--json"}, 2, {{"/command", "nsvc"}, {"/error", "missing COMMAND"}}},
        {{"launch", "--json", WaitedCommand("exit 3")},
         0,
         {{"/result", 3}, {"/words", "the program ended with this exit code"}}},
        {{"reg", "get", "HKXX", "P", "--json"},
         2,
         {{"/error", "ROOT 'HKXX' is none of HKLM, HKCU, HKCR, HKU, HKCC"}}},
        {{"settings", "--json", "path", "--file", "x.ini"}, 0, {{"/values/path", "x.ini"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        ChildResult r = Nsvc(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        json object = JsonOf(r);
        EXPECT_EQ(object.at("exit"), c.exitCode);
        EXPECT_TRUE(object.at("values").is_object());
        for (const auto& [pointer, expected] : c.fields) {
            SCOPED_TRACE(pointer);
            EXPECT_EQ(object.value(json::json_pointer(pointer), json()), expected) << r.out;
        }
        if (c.exitCode == 0) {
            EXPECT_FALSE(object.contains("error"));
            EXPECT_EQ(r.err, "");
        } else {
            std::string prefix = object.at("command") == "nsvc"
                                     ? "nsvc: "
                                     : "nsvc " + object.at("command").get<std::string>() + ": ";
            EXPECT_EQ(FirstLine(r.err), prefix + object.at("error").get<std::string>());
        }
    }
}

// The tool's texts are code-page bytes, not UTF-8: with --json every byte at or above 0x80 is
// written as \u00XX of its own value, also where the bytes happen to be UTF-8, so a reader gets
// the bytes back exactly; the output itself is ASCII.
TEST(Nsvc, JsonWritesEachCodePageByteAsTheCharacterOfItsValue) {
    nsvc::test::TempDir dir;
    std::string file = dir.File("bytes.ini");
    const std::string value = "caf\xe9 \xc3\xa9 \xff\x01 \"q\" back\\slash";
    ASSERT_TRUE(nsvc::test::WriteFileBytes(file, "[S]\r\nK=" + value + "\r\n"));
    ChildResult text = Nsvc({"settings", "get", "S", "K", "--file", file});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(FirstLine(text.out), value);
    ChildResult r = Nsvc({"settings", "get", "S", "K", "--file", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(R"("caf\u00e9 \u00c3\u00a9 \u00ff\u0001 \"q\" back\\slash")"),
              std::string::npos)
        << r.out;
    for (unsigned char c : r.out) EXPECT_LT(c, 0x80) << r.out;
    json object = JsonOf(r);
    EXPECT_EQ(BytesOf(object.at("/values/value"_json_pointer).get<std::string>()), value);
    EXPECT_EQ(object.at("/values/found"_json_pointer), true);
    ChildResult missing = Nsvc({"settings", "get", "S", "Nothing", "--file", file, "--json"});
    EXPECT_EQ(JsonOf(missing).at("/values/found"_json_pointer), false);
}

} // namespace
