// Command lines by the C runtime's argument rules: splitting, quoting, and one table of
// argument texts checked against what a real started program reads (under Wine the C
// runtime's own parser answers; on POSIX the process layer splits with ours).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cmdline.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/launchchild.h"
#include "support/tempdir.h"

using nsvc::formats::AddArgument;
using nsvc::formats::AppendQuotedArgument;
using nsvc::formats::CommandWithArgument;
using nsvc::formats::SplitCommandLine;
using Words = std::vector<std::string>;

namespace {

// Arguments after the program, as written on a command line and as a program reads them.
const struct {
    const char* written;
    Words read;
} kArgumentCases[] = {
    {"a b", {"a", "b"}},
    {"  a \t b  ", {"a", "b"}},
    {"\"a b\" c", {"a b", "c"}},
    {"a\\b\\\\c", {"a\\b\\\\c"}},  // backslashes not before a quote are plain
    {"a\\\"b", {"a\"b"}},          // an odd run before a quote escapes it
    {"a\\\\\"b c\"", {"a\\b c"}},  // an even run halves and the quote opens
    {"\"x\\\\\" y", {"x\\", "y"}}, // the closing quote after an even run
    {"\"\"", {""}},                // an empty argument
    {"a\"b c\"d", {"ab cd"}},      // quoted parts join the word
    {"\\\\\\\"", {"\\\""}},        // three backslashes and a quote
    {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
    {"\"a\"\"b c\"", {"a\"b c"}}, // two quotes within quotes give one
};

TEST(CommandLine, SplitsArgumentsByTheRuntimeRules) {
    for (const auto& c : kArgumentCases) {
        SCOPED_TRACE(c.written);
        Words words = SplitCommandLine((std::string("prog ") + c.written).c_str());
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words[0], "prog");
        EXPECT_EQ(Words(words.begin() + 1, words.end()), c.read);
    }
}

TEST(CommandLine, ProgramWordIsGroupedByQuotesWithoutEscapes) {
    struct {
        const char* line;
        Words words;
    } cases[] = {
        {"\"C:/Program Files/b.exe\" -url", {"C:/Program Files/b.exe", "-url"}},
        {"C:\\dir\\b.exe\\ x", {"C:\\dir\\b.exe\\", "x"}},
        {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.words);
    }
}

const char* const kAwkwardArguments[] = {
    "plain",           "two words", "",     "a\"b",     "\"",        "\\",
    "trail\\",         "trail\\\\", "\\\"", "x\\\\\"y", "C:\\dir\\", "tab\there",
    "say \"hi\" \\o/",
};

TEST(CommandLine, QuotedArgumentComesBackWhole) {
    for (const char* argument : kAwkwardArguments) {
        SCOPED_TRACE(argument);
        std::string line = "prog ";
        AppendQuotedArgument(line, argument);
        EXPECT_EQ(SplitCommandLine(line.c_str()), (Words{"prog", argument}));
    }
}

// Program commands as settings hold them, some leaving a quote open, with an awkward argument.
const struct {
    const char* command;
    const char* line; // with the argument "a \"b\" c\\"
    Words words;
} kAddedCases[] = {
    {"code -w", "code -w \"a \\\"b\\\" c\\\\\"", {"code", "-w", "a \"b\" c\\"}},
    {"\"C:/my ed/ed.exe\"",
     "\"C:/my ed/ed.exe\" \"a \\\"b\\\" c\\\\\"",
     {"C:/my ed/ed.exe", "a \"b\" c\\"}},
    // An open quote is closed, so that it cannot take the argument into the program's name.
    {"\"C:/my ed/ed.exe",
     "\"C:/my ed/ed.exe\" \"a \\\"b\\\" c\\\\\"",
     {"C:/my ed/ed.exe", "a \"b\" c\\"}},
    // In a later word its backslashes are doubled before the closing quote, so they stay.
    {"ed \"-d C:\\x\\",
     "ed \"-d C:\\x\\\\\" \"a \\\"b\\\" c\\\\\"",
     {"ed", "-d C:\\x\\", "a \"b\" c\\"}},
    // No program: the argument is the program, in plain quotes.
    {"", " \"a \"b\" c\\\"", {"a \"b\" c\\"}},
};

TEST(CommandLine, AddedArgumentIsTheLastWordWhateverTheCommandLeavesOpen) {
    for (const auto& c : kAddedCases) {
        SCOPED_TRACE(c.command);
        CommandWithArgument added = AddArgument(c.command, "a \"b\" c\\");
        EXPECT_EQ(added.line, c.line);
        EXPECT_EQ(added.words, c.words);
        if (c.words.size() > 1) { // a program word cannot hold a quote
            EXPECT_EQ(SplitCommandLine(added.line.c_str()), c.words);
        }
    }
}

TEST(CommandLine, InterpreterTakesOnlyPathsItCannotExpand) {
    struct {
        const char* path;
        bool literal;
    } cases[] = {
        {"C:\\a&mkdir x&(1)^|<>;,=!'$`.txt", true},
        {"C:\\100% sure.txt", true},
        {"C:\\p%PATH%q.txt", false},
        {"C:\\%%", false},
        {"C:\\a\"b", false},
        {"C:\\a\nb", false},
        {"C:\\a\tb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(nsvc::formats::InterpreterTakesLiterally(c.path), c.literal);
    }
    EXPECT_EQ(nsvc::formats::InterpreterOpenLine("C:\\a&b.txt"), "cmd /C \"\"C:\\a&b.txt\"\"");
}

class StartedProgramReads : public nsvc::test::TempDirTest {
  protected:
    // The arguments the launch child read from its command line after "--marker FILE".
    Words ArgumentsRead(const std::string& tail) {
        std::string marker = File("marker");
        std::remove(marker.c_str());
        std::string line = nsvc::test::LaunchChildCommand(marker) + " " + tail;
        nsvc::platform::StartOptions options;
        options.willWait = true;
        nsvc::platform::ProcessHandles process;
        EXPECT_EQ(nsvc::test::RetryRefusedStart([&] {
                      return nsvc::platform::StartProcess(
                          line.c_str(), nsvc::platform::CommandForm::Program, options, process);
                  }),
                  0);
        int code = -1;
        EXPECT_EQ(nsvc::platform::WaitForExit(process, &code), 0);
        nsvc::platform::CloseProcess(process);
        EXPECT_EQ(code, 0);
        nsvc::test::ChildMarker seen;
        if (!nsvc::test::ReadChildMarker(marker, seen) || seen.args.size() < 2) return {"?"};
        return Words(seen.args.begin() + 2, seen.args.end());
    }
};

// The launch child started from the added command (on Windows its own C runtime reads the
// line): a quote left open in its options closes there, and the argument comes last, whole.
TEST_F(StartedProgramReads, AnAddedArgumentAfterAQuoteLeftOpen) {
    std::string marker = File("marker");
    for (const char* argument : kAwkwardArguments) {
        SCOPED_TRACE(argument);
        std::remove(marker.c_str());
        std::string command = nsvc::test::LaunchChildCommand(marker) + " \"-o pen\\";
        CommandWithArgument added = AddArgument(command.c_str(), argument);
        nsvc::platform::StartOptions options;
        options.willWait = true;
        nsvc::platform::ProcessHandles process;
        ASSERT_EQ(nsvc::test::RetryRefusedStart(
                      [&] { return nsvc::platform::StartProgram(added, options, process); }),
                  0);
        EXPECT_EQ(nsvc::platform::WaitForExit(process, nullptr), 0);
        nsvc::platform::CloseProcess(process);
        nsvc::test::ChildMarker seen;
        ASSERT_TRUE(nsvc::test::ReadChildMarker(marker, seen));
        EXPECT_EQ(seen.args, (Words{"--marker", marker, "-o pen\\", argument}));
    }
}

TEST_F(StartedProgramReads, TheArgumentsOfTheTable) {
    for (const auto& c : kArgumentCases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(ArgumentsRead(c.written), c.read);
    }
}

TEST_F(StartedProgramReads, AQuotedArgumentAsOne) {
    for (const char* argument : kAwkwardArguments) {
        SCOPED_TRACE(argument);
        std::string tail;
        AppendQuotedArgument(tail, argument);
        EXPECT_EQ(ArgumentsRead(tail), Words{argument});
    }
}

} // namespace
