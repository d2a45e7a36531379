// Command lines by the C runtime's argument rules: splitting, quoting, and one table of
// argument texts checked against what a real started program reads (under Wine the C
// runtime's own parser answers; on POSIX the process layer splits with ours).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cmdline.h"
#include "platform/process.h"
#include "support/launchchild.h"
#include "support/tempdir.h"

using nsvc::platform::AppendQuotedArgument;
using nsvc::platform::SplitCommandLine;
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
        EXPECT_EQ(nsvc::platform::StartProcess(line.c_str(), nsvc::platform::CommandForm::Program,
                                               options, process),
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
