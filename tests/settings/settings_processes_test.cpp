// Settings files shared between processes: two writers at once lose nothing, and a writer killed
// at any moment leaves the old file or the new one, never an empty or cut one, and at most one
// temporary file beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <nativesvc/settings.h>
#include "platform/atomicwrite.h"
#include "support/child_process.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/readychild.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

class SettingsProcessesTest : public TempDirTest {
  protected:
    std::string Value(const std::string& path, const std::string& key) {
        char out[200];
        ReadSetting("S", key.c_str(), "<absent>", out, sizeof out, path.c_str());
        return out;
    }
};

/// "PREFIXk" (printed, not concatenated: GCC 12 warns falsely on a short literal + string).
std::string Named(const char* prefix, int k) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%d", prefix, k);
    return text;
}

/// Rounds per process (two changes each): NSVC_SETTINGS_RACE_ROUNDS, or 1,000, so that each
/// process makes 2,000 changes.
int RaceRounds() {
    const char* given = std::getenv("NSVC_SETTINGS_RACE_ROUNDS");
    if (given != nullptr && std::atoi(given) > 0) return std::atoi(given);
    return 1000;
}

TEST_F(SettingsProcessesTest, TwoProcessesWritingOneFileLoseNoChange) {
    const std::string path = File("shared.ini");
    const int rounds = RaceRounds();
    auto started = std::chrono::steady_clock::now();
    Child a, b;
    ASSERT_TRUE(
        a.Start(HelperProgram("settings_child"), {"race", path, "a", std::to_string(rounds)}));
    ASSERT_TRUE(
        b.Start(HelperProgram("settings_child"), {"race", path, "b", std::to_string(rounds)}));
    EXPECT_EQ(a.Wait(300000), 0) << a.Output();
    EXPECT_EQ(b.Wait(300000), 0) << b.Output();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d rounds (%d writes) in each of two processes: %.1f s\n", rounds, 2 * rounds,
                seconds);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(Named("key ", k));
        // The last round r < rounds with r % 10 == k.
        int last = (rounds - 1) - ((rounds - 1 - k) % 10 + 10) % 10;
        if (last < 0) continue;
        EXPECT_EQ(Value(path, Named("a", k)), std::to_string(last));
        EXPECT_EQ(Value(path, Named("b", k)), std::to_string(last));
        std::string shared = Value(path, Named("shared", k));
        EXPECT_TRUE(shared == Named("a:", last) || shared == Named("b:", last)) << shared;
    }
    EXPECT_EQ(TempFilesOf(Dir(), "shared.ini"), 0);
}

/// true when \p content is a whole file of the loop child: "[S]", one "n=<r>-<2,000 x>" line.
bool WholeLoopFile(const std::string& content) {
    const std::string head = "[S]\r\nn=", tail = "-" + std::string(2000, 'x') + "\r\n";
    if (content.size() < head.size() + 1 + tail.size()) return false;
    if (content.compare(0, head.size(), head) != 0) return false;
    if (content.compare(content.size() - tail.size(), tail.size(), tail) != 0) return false;
    std::string round = content.substr(head.size(), content.size() - head.size() - tail.size());
    return round.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(SettingsProcessesTest, AWriterKilledAtAnyMomentLeavesAWholeFileAndNoPileOfTemps) {
    const std::string path = File("killed.ini");
    // 200 kills on POSIX; under Wine, where a process takes long to start, as many as fit in
    // about 30 seconds, and 20 at least however long a loaded machine takes to start them.
    const int kills = 200, least = OnWindows() ? 20 : kills;
    const KillRounds rounds(least, kills, std::chrono::seconds(30));
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> pause(0, 30);
    int done = 0, maxTemps = 0;
    for (; rounds.More(done); ++done) {
        SCOPED_TRACE("kill " + std::to_string(done + 1));
        Child writer;
        ASSERT_TRUE(StartUntilReady(writer, HelperProgram("settings_child"), {"loop", path}))
            << writer.Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        writer.Kill();
        std::string content = ReadFileBytes(path);
        ASSERT_TRUE(WholeLoopFile(content))
            << content.size() << " bytes: " << content.substr(0, 40);
        int temps = TempFilesOf(Dir(), "killed.ini");
        maxTemps = std::max(maxTemps, temps);
        ASSERT_LE(temps, 1) << "temporary files of killed writes must be swept";
    }
    std::printf("%d kills, at most %d temporary file(s) left at once\n", done, maxTemps);
    EXPECT_GE(done, least);
}

} // namespace
} // namespace nsvc::test
