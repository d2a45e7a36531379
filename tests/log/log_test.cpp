// The log writer, each case in a child process of its own (its first use is process-wide):
// the set-up from the settings file, the line formats, the commands, the flush policy, the
// overrun box and the failures that must never stop the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include <nativesvc/settings.h>
#include "support/child_process.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

// Gives the local date in the form the log uses for its day folder, so 31 March 2026 becomes
// "20260331". The remainders bound the fields to 4, 2 and 2 digits, so the text and its terminator
// always fit the 16 bytes.
std::string Today() {
    SYSTEMTIME now{};
    platform::LocalTimeNow(now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear % 10000u, now.wMonth % 100u,
                  now.wDay % 100u);
    return text;
}

/// The lines of a log file, without their CR LF; a line end other than CR LF fails the test.
std::vector<std::string> LinesOf(const std::string& path) {
    // An empty content passes both checks below and gives an empty list, so callers assert the
    // line count before they index into the result.
    std::string content = ReadFileBytes(path);
    std::vector<std::string> lines;
    size_t start = 0;
    // After the loop, start stands just behind the last CR LF. For "a\r\nb\r\n" it moves from 0 to
    // 3 to 6, the size of the content; a cut last line would leave it short of the size.
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(start, content.size()) << "the file must end with CR LF";
    // A bare LF does not end a line in the loop above, so it would still sit inside one of the
    // pieces.
    for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    return lines;
}

/// The line with its time of day (checked to have the form HH:MM:SS.mmm) as "TT:TT:TT.TTT".
std::string Unstamped(const std::string& line) {
    // Hours run from 00 to 23, minutes and seconds to 59. A malformed time is not matched and
    // stays in the line, so the comparison with the expected "TT:TT:TT.TTT" then fails.
    static const std::regex time("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}");
    // Replacing just the first match leaves a time inside the message text as it was written.
    return std::regex_replace(line, time, "TT:TT:TT.TTT", std::regex_constants::format_first_only);
}

// Overload for a whole file, keeping order and count so that the result compares directly with a
// list of expected lines.
std::vector<std::string> Unstamped(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(Unstamped(line));
    return out;
}

// The expected opening line, as Unstamped leaves it: the tag padded to 16 characters, a bar, 12
// characters of time, one for the level (blank here), a bar and the text. The text therefore
// starts at offset 31.
std::string Init(const std::string& path) {
    return "INIT            |TT:TT:TT.TTT |====== Opening " + path + " ======";
}

/// The lines of the child's standard output.
std::vector<std::string> Reports(const ChildResult& child) {
    std::vector<std::string> lines;
    std::string out = child.out;
    // Splits at LF and counts a last line that has none. Output that ends with a newline gives no
    // extra empty entry, because start has then reached the size.
    for (size_t start = 0, end; start < out.size(); start = end + 1) {
        end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        // Dropping the CR makes the reports the same where the child's standard output turns a
        // newline into CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Fixture for the cases below: it supplies the expected paths and starts the helper. Because the
// log's set-up happens once per process, a test that needs a new set-up needs another child, not
// just another action.
class LogTest : public TempDirTest {
  protected:
    std::string Root() const { return Dir() + "/root"; }
    std::string DayFile() const { return Root() + "/logs/" + Today() + "/QMT_JAVA.log"; }

    /// Runs the helper with its settings file holding \p settings (none when empty) and the
    /// log root in the test's folder; \p env changes come last and win.
    ChildResult Run(const std::vector<std::string>& actions, const std::string& settings = "",
                    std::vector<std::string> env = {}) {
        // With no settings given, the file stays as it is, so a second Run in the same test meets
        // whatever the first one left there.
        if (!settings.empty()) {
            EXPECT_TRUE(WriteFileBytes(m_program.SettingsFile(), settings));
        }
        // Inserted in front, because the caller's entries must follow these to override them, as
        // the tests with a log root of their own rely on.
        env.insert(env.begin(), {"NATIVESVC_LOG_ROOT=" + Root(), "NATIVESVC_MESSAGE_BOX=stderr"});
        ChildResult child = RunChild(m_program.Path(), actions, env);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(child.started) << child.startError;
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
        return child;
    }
    /// A value of the helper's settings file, or "<absent>".
    std::string Setting(const char* section, const char* key) const {
        // The default "<absent>" tells a missing key from one that is present but empty.
        char out[100];
        ReadSetting(section, key, "<absent>", out, sizeof out, m_program.SettingsFile().c_str());
        return out;
    }

    // GoogleTest builds a new fixture for each test, so each test starts with its own copy. Tests
    // that need new settings for each case make a further local copy inside their loop.
    ProgramCopy m_program{"log_child"};
};

// No settings are given, so the four values read back afterwards are the defaults that the first
// log line stored.
TEST_F(LogTest, FirstLineSetsUpSettingsFolderAndFile) {
    ChildResult child = Run({"trace", "HTTP", "0", "Error: Cannot open file"});
    EXPECT_EQ(Reports(child), std::vector<std::string>{"trace rc=0"});
    EXPECT_EQ(Setting("RELEASE", "WriteLog"), "YES");
    EXPECT_EQ(Setting("SYS", "LogFileAppend"), "YES");
    EXPECT_EQ(Setting("SYS", "LogShowTime"), "YES");
    EXPECT_EQ(Setting("SYS", "LogFileFlushOnEach"), "NO");
    // Comparing the whole folder list, not just looking for today's name, also proves that nothing
    // else was made beside the day folder.
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/logs"))
        folders.push_back(entry.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{Today()});
    EXPECT_EQ(Unstamped(LinesOf(DayFile())),
              (std::vector<std::string>{Init(DayFile()),
                                        "HTTP            |TT:TT:TT.TTT |Error: Cannot open file"}));
}

TEST_F(LogTest, TimeColumnShowsTheLocalTime) {
    SYSTEMTIME before{}, after{};
    // The child logs between the two clock readings, so its time must lie within them, both ends
    // included.
    platform::LocalTimeNow(before);
    Run({"trace", "Test", "0", "now"});
    platform::LocalTimeNow(after);
    std::vector<std::string> lines = LinesOf(DayFile());
    ASSERT_EQ(lines.size(), 2u);
    int h = 0, m = 0, s = 0;
    // Offset 17 skips the 16 characters of the tag and the bar. The scan stops at the point before
    // the milliseconds, which are not compared.
    ASSERT_EQ(std::sscanf(lines[1].c_str() + 17, "%d:%d:%d", &h, &m, &s), 3) << lines[1];
    auto secondOfDay = [](const SYSTEMTIME& t) {
        return t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    };
    int logged = h * 3600 + m * 60 + s;
    // If the run passes midnight, before may be 86399 and after 0; no second of the day lies
    // between them, so the range check is left out.
    if (secondOfDay(after) >= secondOfDay(before)) { // not across midnight
        EXPECT_GE(logged, secondOfDay(before));
        EXPECT_LE(logged, secondOfDay(after));
    }
}

TEST_F(LogTest, LineFormats) {
    // The cases cover the tag column (padded, cut to 16 characters, blank for an empty tag, gone
    // with its bar for no tag), the level mark (blank for 0 and below, 'a' for 1, 'b' for 2) and
    // line breaks, where CR and LF each become one '+'. A starred tag that is no command is
    // written like any other.
    struct {
        const char* tag;
        const char* level;
        const char* text;
        const char* line;
    } cases[] = {
        {"HTTP", "0", "Error: Cannot open file",
         "HTTP            |TT:TT:TT.TTT |Error: Cannot open file"},
        {"RDB", "2", "Open Software\\A", "RDB             |TT:TT:TT.TTTb|Open Software\\A"},
        {"Test", "1", "level one", "Test            |TT:TT:TT.TTTa|level one"},
        {"Test", "-4", "negative", "Test            |TT:TT:TT.TTT |negative"},
        {"ABCDEFGHIJKLMNOPQRSTU", "0", "cut", "ABCDEFGHIJKLMNOP|TT:TT:TT.TTT |cut"},
        {"ABCDEFGHIJKLMNOP", "0", "exact", "ABCDEFGHIJKLMNOP|TT:TT:TT.TTT |exact"},
        {"", "0", "empty tag", "                |TT:TT:TT.TTT |empty tag"},
        {"@null", "0", "no tag", "TT:TT:TT.TTT |no tag"},
        {"Test", "0", "a\\r\\nb", "Test            |TT:TT:TT.TTT |a++b"},
        {"Test", "0", "\\nstart and end\\r", "Test            |TT:TT:TT.TTT |+start and end+"},
        {"*OTHER", "0", "a star tag", "*OTHER          |TT:TT:TT.TTT |a star tag"},
    };
    std::vector<std::string> actions;
    std::vector<std::string> expected{Init(DayFile())};
    // All cases run in one child, so the file must hold the opening line and then one line per
    // case, in table order.
    for (const auto& c : cases) {
        actions.insert(actions.end(), {"write", c.tag, c.level, c.text});
        expected.push_back(c.line);
    }
    // This action reports rc=0 but has no entry in expected, so the line count below also proves
    // that it writes nothing.
    actions.push_back("empty");
    ChildResult child = Run(actions);
    std::vector<std::string> reports = Reports(child);
    ASSERT_EQ(reports.size(), std::size(cases) + 1);
    // Index 8 is the position of the "a\r\nb" case in the table; a case added ahead of it moves
    // the index.
    EXPECT_EQ(reports[8], "write rc=0 text=a++b") << "line breaks are replaced in place";
    EXPECT_EQ(reports.back(), "empty rc=0");
    std::vector<std::string> lines = Unstamped(LinesOf(DayFile()));
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

// Without the time the level mark goes too: the level 2 line has one bar and no 'b', and a line
// without a tag is the bare text.
TEST_F(LogTest, TimeColumnSwitchedOff) {
    Run({"trace", "HTTP", "2", "no time", "trace", "@null", "1", "bare"},
        "[SYS]\r\nLogShowTime=NO\r\n");
    EXPECT_EQ(LinesOf(DayFile()),
              (std::vector<std::string>{"INIT            |====== Opening " + DayFile() + " ======",
                                        "HTTP            |no time", "bare"}));
}

// With WriteLog=NO a trace still returns 0 and is dropped. An explicit *OPENLOG works all the
// same, and from then on lines are kept in that file.
TEST_F(LogTest, WriteLogNoCreatesNothingUntilACallerOpensAFile) {
    std::string mine = File("mine.log");
    ChildResult child = Run({"trace", "Test", "0", "dropped", "write", "*OPENLOG", "0", mine,
                             "trace", "Test", "0", "kept"},
                            "[RELEASE]\r\nWriteLog=NO\r\n");
    EXPECT_EQ(Reports(child),
              (std::vector<std::string>{"trace rc=0", "write rc=1 text=" + mine, "trace rc=0"}));
    EXPECT_FALSE(Exists(Root())) << "no folder may be made";
    EXPECT_EQ(Unstamped(LinesOf(mine)),
              (std::vector<std::string>{Init(mine), "Test            |TT:TT:TT.TTT |kept"}));
}

TEST_F(LogTest, OpenCloseAndFlushCommands) {
    std::string mine = File("mine.log"), other = File("other.log");
    // The old content must be gone at the end, which shows that opening with level 1 empties the
    // file, while the later opening with level 0 keeps what B and C left.
    ASSERT_TRUE(WriteFileBytes(mine, "old content\r\n"));
    ChildResult child = Run({
        "write", "*OPENLOG", "0", mine,      // the set-up opened the day's file first
        "trace", "Test",     "0", "A",       //
        "write", "*flush",   "0", "",        // commands ignore letter case
        "write", "*CLOSE",   "0", "",        //
        "trace", "Test",     "0", "dropped", // no file open
        "write", "*OPENLOG", "1", mine,      // afresh
        "trace", "Test",     "0", "B",       //
        "write", "*OPENLOG", "0", other,     // refused: a file is open
        "trace", "Test",     "0", "C",       //
        "write", "*CLOSE",   "0", "",        //
        "write", "*OPENLOG", "0", mine,      // appending
        "trace", "Test",     "0", "D",       //
        "write", "*CLOSE",   "0", "",        //
        "write", "*OPENLOG", "0", File("no-folder/x.log"),
    });
    // Cuts the echoed text off the "write" reports. A trace report has no " text=", so find gives
    // npos and the whole line is kept.
    std::vector<std::string> rc;
    for (const std::string& line : Reports(child))
        rc.push_back(line.substr(0, line.find(" text=")));
    // The results for *OPENLOG are 1 for opened, -1 for refused because a file is already open,
    // and -2 for a file that cannot be opened, here for want of its folder. Closing, flushing and
    // tracing give 0, even when the trace is dropped.
    EXPECT_EQ(rc, (std::vector<std::string>{"write rc=-1", "trace rc=0", "write rc=0", "write rc=0",
                                            "trace rc=0", "write rc=1", "trace rc=0", "write rc=-1",
                                            "trace rc=0", "write rc=0", "write rc=1", "trace rc=0",
                                            "write rc=0", "write rc=-2"}));
    EXPECT_EQ(Unstamped(LinesOf(DayFile())),
              (std::vector<std::string>{Init(DayFile()), "Test            |TT:TT:TT.TTT |A"}));
    // C lands here because the refused opening left this file in use. The second INIT line marks
    // the appending opening.
    EXPECT_EQ(Unstamped(LinesOf(mine)),
              (std::vector<std::string>{Init(mine), "Test            |TT:TT:TT.TTT |B",
                                        "Test            |TT:TT:TT.TTT |C", Init(mine),
                                        "Test            |TT:TT:TT.TTT |D"}));
    EXPECT_FALSE(Exists(other));
}

TEST_F(LogTest, AppendSwitchDecidesWhetherTheDayFileStartsAfresh) {
    struct {
        const char* append;
        bool kept;
    } cases[] = {{"YES", true}, {"NO", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.append);
        // The day folder has to exist before the log runs, so that a file with earlier content can
        // be put in it.
        std::filesystem::create_directories(Root() + "/logs/" + Today());
        ASSERT_TRUE(WriteFileBytes(DayFile(), "earlier\r\n"));
        // A copy for each case keeps the settings of one case out of the next.
        ProgramCopy program("log_child");
        WriteFileBytes(program.SettingsFile(), std::string("[SYS]\r\nLogFileAppend=") + c.append);
        RunChild(program.Path(), {"trace", "Test", "0", "x"}, {"NATIVESVC_LOG_ROOT=" + Root()});
        std::vector<std::string> lines = LinesOf(DayFile());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0] == "earlier", c.kept);
        // Three lines are the earlier one, the INIT line and "x"; starting afresh leaves the last
        // two.
        EXPECT_EQ(lines.size(), c.kept ? 3u : 2u);
    }
}

TEST_F(LogTest, FlushPolicy) {
    struct {
        const char* flushEach;
        std::vector<long> syncsAfterLine; // disk flushes counted after each of 23 lines
    } cases[] = {
        // The opening flushes once; then the 21st line since is the first to flush again.
        {"NO", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
        // The INIT line and the opening flush, then every line.
        {"YES",
         {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flushEach);
        ProgramCopy program("log_child");
        WriteFileBytes(program.SettingsFile(),
                       std::string("[SYS]\r\nLogFileFlushOnEach=") + c.flushEach + "\r\n");
        ChildResult child =
            RunChild(program.Path(), {"lines", "23", "write", "*FLUSH", "0", "", "syncs"},
                     {"NATIVESVC_LOG_ROOT=" + Root()});
        std::vector<std::string> reports = Reports(child);
        ASSERT_EQ(reports.size(), 25u) << child.out << child.err;
        for (size_t i = 0; i < 23; ++i)
            EXPECT_EQ(reports[i], "line " + std::to_string(i + 1) +
                                      " syncs=" + std::to_string(c.syncsAfterLine[i]));
        EXPECT_EQ(reports[24], "syncs=" + std::to_string(c.syncsAfterLine[22] + 1))
            << "*FLUSH flushes";
    }
}

// --- with the clock fixed: the day folder, the milliseconds, the zone, the flush by time ---

constexpr int64_t kLastSecondOfMarch = INT64_C(1775001599000); // 2026-03-31 23:59:59 UTC

// The actions are passed as strings, so a time for the "now" action has to be turned into text.
std::string Ms(int64_t unixMs) {
    return std::to_string(unixMs);
}

/// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives names in no specified order, so they are sorted before a
    // comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// The three times are 23:59:59.998 on 31 March, exactly midnight, and 00:00:00.999 on 2 April. The
// time column follows the clock while the folder stays that of the first line, so all of them
// share one file.
TEST_F(LogTest, DayFolderIsTheFirstLinesDateAlsoAfterMidnight) {
    Run({"now", Ms(kLastSecondOfMarch + 998), "trace", "Test", "0", "before", "now",
         Ms(kLastSecondOfMarch + 1000), "trace", "Test", "1", "midnight", "now",
         Ms(kLastSecondOfMarch + 1000 + 86400000 + 999), "trace", "Test", "0", "next day"},
        "", {"TZ=UTC0"});
    EXPECT_EQ(NamesIn(Root() + "/logs"), std::vector<std::string>{"20260331"});
    std::string file = Root() + "/logs/20260331/QMT_JAVA.log";
    EXPECT_EQ(
        LinesOf(file),
        (std::vector<std::string>{
            "INIT            |23:59:59.998 |====== Opening " + file + " ======",
            "Test            |23:59:59.998 |before", "Test            |00:00:00.000a|midnight",
            "Test            |00:00:00.999 |next day"}));
}

TEST_F(LogTest, TimeColumnAndDayFolderFollowTheLocalZone) {
    // In a TZ value the number is what is added to local time to reach UTC, so -9 lies east and 5
    // lies west. The first time is 20:30 UTC on 31 March; nine hours on, it is 05:30 on 1 April,
    // which moves the folder's date too.
    struct {
        const char* zone;
        int64_t now;
        const char* day;
        const char* time;
    } cases[] = {
        // Nine hours east of UTC: the evening of 31 March is the next morning there.
        {"JST-9", INT64_C(1774989000250), "20260401", "05:30:00.250"},
        // Five hours west: noon UTC on 1 July is seven in the morning.
        {"EST5", INT64_C(1782907200007), "20260701", "07:00:00.007"},
        {"UTC0", INT64_C(1782907200007), "20260701", "12:00:00.007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // A root for each zone keeps the cases apart: the second and third share a date and would
        // otherwise write to the same file, breaking the count of two lines.
        std::string root = Dir() + "/" + c.zone;
        Run({"now", Ms(c.now), "trace", "Test", "0", "zoned"}, "",
            {"TZ=" + std::string(c.zone), "NATIVESVC_LOG_ROOT=" + root});
        std::vector<std::string> lines = LinesOf(root + "/logs/" + c.day + "/QMT_JAVA.log");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "Test            |" + std::string(c.time) + " |zoned");
    }
}

TEST_F(LogTest, MoreThanTenSecondsByTheClockFlush) {
    // The start lies on a whole second, so 10,999 ms later is still within the tenth second and
    // 11,000 ms later is the eleventh. The two later lines thus sit on either side of the limit.
    const int64_t start = kLastSecondOfMarch - 60000;
    ChildResult child = Run({"now", Ms(start),         "trace", "Test", "0", "a", "syncs",
                             "now", Ms(start + 10999), "trace", "Test", "0", "b", "syncs",
                             "now", Ms(start + 11000), "trace", "Test", "0", "c", "syncs"});
    // The opening flushes once; 10 s later nothing; more than 10 s later the line flushes.
    EXPECT_EQ(Reports(child), (std::vector<std::string>{"trace rc=0", "syncs=1", "trace rc=0",
                                                        "syncs=1", "trace rc=0", "syncs=2"}));
}

// --- the log writer under a failing system call ---

TEST_F(LogTest, EveryRealCallMayFailAndTheFileHoldsOnlyWholeLines) {
    // The switches hold their defaults, so that a failed reading of one (which gives and stores
    // the default) changes nothing but the flushes.
    const std::string settings =
        "[RELEASE]\r\nWriteLog=YES\r\n[SYS]\r\nLogFileAppend=YES\r\n"
        "LogShowTime=YES\r\nLogFileFlushOnEach=YES\r\n";
    std::vector<std::string> lines = {"trace", "Test", "0",     "one",  "trace", "Test",
                                      "0",     "two",  "trace", "Test", "0",     "three"};
    // Runs the same three traces with call number k made to fail, in a root of its own, and
    // returns five reports: three traces, the call count and the failure. The settings are passed
    // on each run, so a value stored by an earlier child cannot carry over.
    auto run = [&](int k, const std::string& root) {
        std::vector<std::string> actions = {"fail", std::to_string(k)};
        actions.insert(actions.end(), lines.begin(), lines.end());
        actions.insert(actions.end(), {"calls", "failure"});
        return Reports(Run(actions, settings, {"NATIVESVC_LOG_ROOT=" + root}));
    };
    // With k = 0 no call fails; this run counts the calls, which sets how many failing runs
    // follow.
    std::vector<std::string> counted = run(0, Dir() + "/counted");
    ASSERT_EQ(counted.size(), 5u);
    // Offset 6 skips "calls=".
    int calls = std::atoi(counted[3].c_str() + 6);
    ASSERT_GE(calls, 8) << counted[3]; // open, then per line a write and a sync, at least
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        std::string root = Dir() + "/k" + std::to_string(k);
        std::vector<std::string> reports = run(k, root);
        ASSERT_EQ(reports.size(), 5u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reports[i], "trace rc=0") << "a failure never reaches the caller";
        // "failure=-" would mean that no call failed, and the run would have proved nothing about
        // call k.
        EXPECT_NE(reports[4], "failure=-") << "the failed call is on record";
        std::string file = root + "/logs/" + Today() + "/QMT_JAVA.log";
        if (!Exists(file)) continue; // the log itself could not be opened
        std::vector<std::string> expected = {Init(file), "Test            |TT:TT:TT.TTT |one",
                                             "Test            |TT:TT:TT.TTT |two",
                                             "Test            |TT:TT:TT.TTT |three"};
        // LinesOf also fails the test if a broken write leaves the file without a closing CR LF.
        std::vector<std::string> got = Unstamped(LinesOf(file));
        // An end check that could not read the file's last byte ends a line ahead of the
        // opening, as after a cut line: an empty first line, never a glued one.
        if (!got.empty() && got.front().empty()) got.erase(got.begin());
        // Each line is whole; at most the one whose write failed is missing.
        size_t at = 0;
        // The position only moves forward, so the lines must appear in the expected order, with
        // gaps allowed. For INIT, "one", "three" it goes 0, 1, 3; a cut or glued line matches
        // nothing and drives it to 4, the size.
        for (const std::string& line : got) {
            while (at < expected.size() && expected[at] != line) ++at;
            EXPECT_LT(at, expected.size()) << "not a line written whole: " << line;
        }
        // Four lines are expected, so at least three must be there, whichever call failed.
        EXPECT_GE(got.size() + 1, expected.size());
    }
}

TEST_F(LogTest, OverlongMessageIsCutAndAnnounced) {
    std::string digits;
    // Repeats 0 to 9 up to 9,999 characters, the longest message kept whole. All three lengths
    // must leave exactly this text in the file.
    for (int i = 0; i < 9999; ++i) digits += static_cast<char>('0' + i % 10);
    struct {
        int length;
        bool box;
    } cases[] = {{9999, false}, {10000, true}, {12000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ProgramCopy program("log_child");
        std::string root = Dir() + "/overrun" + std::to_string(c.length);
        ChildResult child = RunChild(program.Path(), {"hook", "big", std::to_string(c.length)},
                                     {"NATIVESVC_LOG_ROOT=" + root});
        std::vector<std::string> reports = Reports(child);
        std::vector<std::string> expected{"big rc=0"};
        // The box report comes ahead of "big rc=0" because the box is raised inside the call,
        // before it returns.
        if (c.box)
            expected.insert(expected.begin(),
                            "box|LOGTRACE Buffer overrun!|16|9999|" + digits.substr(0, 40));
        EXPECT_EQ(reports, expected);
        std::vector<std::string> lines = LinesOf(root + "/logs/" + Today() + "/QMT_JAVA.log");
        // An overlong message still makes one line after the INIT line; the part cut off is not
        // carried into another.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(Unstamped(lines[1]), "Test            |TT:TT:TT.TTT |" + digits);
    }
}

TEST_F(LogTest, LineTooLongIsCutToFit) {
    Run({"long", "25000"});
    std::string content = ReadFileBytes(DayFile());
    // Skips the INIT line; what follows is taken to the end of the file, so the size check also
    // shows that nothing comes after the long line.
    size_t start = content.find("\r\n") + 2;
    std::string line = content.substr(start);
    // The 19,999 bytes include the CR LF, and a terminator makes 20,000. After the 31 characters
    // of columns, 19,966 of the 25,000 characters of text remain.
    EXPECT_EQ(line.size(), 19999u)
        << "a line with its CR LF fits in 20,000 bytes with a terminator";
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_EQ(line.substr(31, 10), "0123456789");
}

TEST_F(LogTest, UnopenableLogNeverStopsTheCaller) {
    // A plain file in the middle of the path makes it impossible to create the folders below it,
    // whatever rights the test runs with.
    ASSERT_TRUE(WriteFileBytes(File("plain-file"), "x"));
    std::string ok = File("ok.log");
    ChildResult child = Run({"trace", "Test", "0", "dropped", "write", "*OPENLOG", "0", ok, "trace",
                             "Test", "0", "kept"},
                            "", {"NATIVESVC_LOG_ROOT=" + File("plain-file") + "/root"});
    // The result 1, not -1, shows that the failed set-up left no file counted as open, so the
    // caller can still open one.
    EXPECT_EQ(Reports(child),
              (std::vector<std::string>{"trace rc=0", "write rc=1 text=" + ok, "trace rc=0"}));
    EXPECT_EQ(Unstamped(LinesOf(ok)).back(), "Test            |TT:TT:TT.TTT |kept");
}

TEST_F(LogTest, DefaultLogRoot) {
    // Both folders lie in the test's own folder, so on POSIX the default root is tested without
    // touching the user's real one.
    std::string state = Dir() + "/state", home = Dir() + "/home";
    // The bare variable names are those the case needs unset, so that the next choice applies:
    // without a log root the state folder, and without that the home folder with .local/state.
    struct {
        const char* name;
        std::vector<std::string> env;
        std::string root;
    } posix[] =
        {
            {"state folder",
             {"NATIVESVC_LOG_ROOT", "XDG_STATE_HOME=" + state},
             state + "/nativesvc"},
            {"home",
             {"NATIVESVC_LOG_ROOT", "XDG_STATE_HOME", "HOME=" + home},
             home + "/.local/state/nativesvc"},
        },
      windows[] = {{"fixed root", {"NATIVESVC_LOG_ROOT"}, "C:/Database/Korbal"}};
    for (const auto& c : OnWindows() ? std::vector(std::begin(windows), std::end(windows))
                                     : std::vector(std::begin(posix), std::end(posix))) {
        SCOPED_TRACE(c.name);
        ProgramCopy program("log_child");
        RunChild(program.Path(), {"trace", "Test", "0", "default root"}, c.env);
        std::string file = c.root + "/logs/" + Today() + "/QMT_JAVA.log";
        std::vector<std::string> lines = LinesOf(file);
        // At least two lines, not exactly two, and the check below takes the last one: the fixed
        // root on Windows is outside the test's folder, so its file may already hold lines.
        ASSERT_GE(lines.size(), 2u) << file;
        EXPECT_EQ(Unstamped(lines.back()), "Test            |TT:TT:TT.TTT |default root");
        std::error_code ec;
        // Removing the file keeps the fixed root from gathering lines over repeated runs. The
        // overload with an error code does not throw if the removal fails.
        if (OnWindows()) std::filesystem::remove(file, ec); // the prefix's C: drive
    }
}

} // namespace
} // namespace nsvc::test
