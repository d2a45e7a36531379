// Log lines that a killed writer or a full disk cut off: the next line always starts on a line
// of its own, in the same process and in the next one. And each line's time column shows the
// local time of the zone in force when it is written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nativesvc/settings.h>
#include "support/child_process.h"
#include "support/logpieces.h"
#include "support/platform_info.h"
#include "support/readychild.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

const std::string kTestTag = "Test            |";
const std::string kInitTag = "INIT            |";

class LogTornTest : public TempDirTest {
  protected:
    std::string Root() const { return Dir() + "/root"; }
    /// The one log file under the root ("" when there is none).
    std::string LogFile() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Root(), ec))
            if (entry.path().extension() == ".log") return entry.path().generic_string();
        return "";
    }
    EnvChanges Env() const {
        return {"NATIVESVC_LOG_ROOT=" + Root(), "NATIVESVC_MESSAGE_BOX=stderr"};
    }
    ChildResult Run(const std::vector<std::string>& actions) {
        ChildResult child = RunChild(m_program.Path(), actions, Env());
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
        return child;
    }

    ProgramCopy m_program{"log_child"};
};

TEST_F(LogTornTest, AnOpeningAfterACutLineStartsOnALineOfItsOwn) {
    struct {
        const char* name;
        const char* before;
        bool needsLineEnd;
    } cases[] = {
        {"empty file", "", false},
        {"whole line", "Test            |12:00:00.000 |k=1 end\r\n", false},
        {"cut line", "Test            |12:00:00.000 |k=1 yyy", true},
        {"cut in the line end", "Test            |12:00:00.000 |k=1 end\r", true},
        {"line feed only", "Test            |12:00:00.000 |k=1 end\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run({"trace", "Test", "0", "first"}); // makes the day's file
        std::string path = LogFile();
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(WriteFileBytes(path, c.before));
        Run({"trace", "Test", "0", "k=2 end"});
        std::string after = ReadFileBytes(path);
        std::string expectedStart = std::string(c.before) + (c.needsLineEnd ? "\r\n" : "");
        ASSERT_EQ(after.compare(0, expectedStart.size(), expectedStart), 0) << after;
        std::vector<std::string> added = PiecesOf(after.substr(expectedStart.size()));
        ASSERT_EQ(added.size(), 2u) << after;
        EXPECT_EQ(added[0].compare(0, kInitTag.size(), kInitTag), 0) << added[0];
        EXPECT_EQ(added[1].compare(0, kTestTag.size(), kTestTag), 0) << added[1];
        std::filesystem::remove(path);
    }
}

TEST_F(LogTornTest, AFullDiskCutsALineButNeverGluesTheNext) {
    // The disk fills up 30 bytes into the second line; the third is lost whole; the fourth
    // comes after the disk has room again, and so does the next process's first.
    Run({"trace", "Test", "0", "k=1 end", "diskfull", "30", "trace", "Test", "0", "k=2 end",
         "trace", "Test", "0", "k=3 end", "diskfree", "trace", "Test", "0", "k=4 end"});
    Run({"diskfull", "10", "trace", "Test", "0", "k=5 end"});
    Run({"trace", "Test", "0", "k=6 end"});
    std::vector<std::string> pieces = PiecesOf(ReadFileBytes(LogFile()));
    ASSERT_EQ(pieces.size(), 7u);
    EXPECT_EQ(CutLinesIn(pieces), 2);
    EXPECT_EQ(pieces[2].size(), 30u) << "the second line, cut where the disk was full";
    EXPECT_NE(pieces[3].find("k=4 end"), std::string::npos) << pieces[3];
    EXPECT_EQ(pieces[4].size(), 10u) << "the next process's opening line, cut";
    EXPECT_EQ(pieces[5].compare(0, kInitTag.size(), kInitTag), 0) << pieces[5];
    EXPECT_NE(pieces[6].find("k=6 end"), std::string::npos) << pieces[6];
}

TEST_F(LogTornTest, WritersKilledInTheMiddleOfLongLinesNeverGlueTwoLines) {
    // Lines of about 5,000 bytes, so that a write spans a 4 KiB page boundary; each writer is
    // killed a random moment after its first line. 200 kills on POSIX; under Wine, where a
    // process takes long to start, as many as fit in about 30 seconds, and 20 at least however
    // long a loaded machine takes to start them.
    const int kills = 200, least = OnWindows() ? 20 : kills;
    const KillRounds rounds(least, kills, std::chrono::seconds(30));
    std::mt19937 random(1225);
    std::uniform_int_distribution<int> pause(0, 8);
    int done = 0, cut = 0, cutSinceTrim = 0;
    std::string path;
    for (; rounds.More(done); ++done) {
        SCOPED_TRACE("kill " + std::to_string(done + 1));
        Child writer;
        ASSERT_TRUE(StartUntilReady(writer, m_program.Path(), {"flood", "0", "5000"}, Env()))
            << writer.Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        writer.Kill();
        if (path.empty()) path = LogFile();
        std::string content = ReadFileBytes(path);
        cutSinceTrim = CutLinesIn(PiecesOf(content));
        ASSERT_FALSE(HasFailure());
        if (content.size() > (1u << 20)) {
            // Keep the file small: its last piece (perhaps a cut line) stays for the next writer
            // and is counted again then.
            size_t last = content.rfind("\r\n");
            ASSERT_NE(last, std::string::npos);
            ASSERT_TRUE(WriteFileBytes(path, content.substr(last + 2)));
            cut += cutSinceTrim - (last + 2 < content.size() ? 1 : 0);
            cutSinceTrim = 0;
        }
    }
    cut += cutSinceTrim;
    std::printf("%d writers killed, %d cut line(s) seen\n", done, cut);
    EXPECT_GE(done, least);
}

TEST_F(LogTornTest, EachLineShowsTheLocalTimeOfTheZoneWhenItIsWritten) {
    // 2023-11-14 22:13:20.123 UTC; the zone changes between two lines of one second.
    Run({"zone", "AAA0", "now", "1700000000123", "trace", "Test", "0", "before", "zone", "BBB-5",
         "trace", "Test", "0", "after"});
    std::vector<std::string> pieces = PiecesOf(ReadFileBytes(LogFile()));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1], kTestTag + "22:13:20.123 |before");
    EXPECT_EQ(pieces[2], kTestTag + "03:13:20.123 |after");
}

} // namespace
} // namespace nsvc::test
