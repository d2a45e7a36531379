// The log writer and the settings file used from many threads at once: every line arrives
// whole and in its thread's order, and no settings write is lost to another thread's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nativesvc/log.h>
#include <nativesvc/settings.h>
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "support/threads.h"

namespace {

using nsvc::test::LogCapture;
using nsvc::test::RunTogether;

constexpr int kThreads = 8;
constexpr int kLines = 300;

std::string Expected(int thread, int line) {
    // Long enough that a line torn by another thread's write would show.
    return "thread " + std::to_string(thread) + " line " + std::to_string(line) + " " +
           std::string(static_cast<size_t>(40 + line % 60), static_cast<char>('a' + thread));
}

class LogThreadsTest : public nsvc::test::TempDirTest {};

TEST_F(LogThreadsTest, EveryLineArrivesWholeAndInItsThreadsOrder) {
    LogCapture log(File("threads.log"));
    ASSERT_TRUE(log.Ok());
    RunTogether(kThreads, [](int t) {
        char name[1024];
        for (int i = 0; i < kLines; ++i) {
            std::string text = Expected(t, i);
            if (i % 3 == 0) {
                // The way through LogWrite, with a line break that becomes "+".
                std::string broken =
                    text.substr(0, text.size() - 5) + "\n" + text.substr(text.size() - 5);
                LogWrite("Threads", broken.data(), 0);
            } else {
                LOGTRACE("Threads", 1 + i % 3, "%s", text.c_str());
            }
            if (i % 50 == 0) LogFileName(name, sizeof name);
        }
    });
    std::vector<std::string> lines = log.Take("Threads");
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::map<int, int> next; // each thread's next line number
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        ASSERT_EQ(i, next[t]) << "thread " << t << "'s lines out of order: " << line;
        std::string want = Expected(t, i);
        if (i % 3 == 0) want = want.substr(0, want.size() - 5) + "+" + want.substr(want.size() - 5);
        ASSERT_EQ(line, want);
        ++next[t];
    }
}

class SettingsThreadsTest : public nsvc::test::TempDirTest {};

TEST_F(SettingsThreadsTest, NoWriteIsLostAndEachDefaultIsWrittenOnce) {
    const std::string file = File("shared.ini");
    const char* path = file.c_str();
    constexpr int kRounds = 40;
    std::vector<std::string> faults[kThreads];
    int seen[kThreads][kRounds] = {};
    RunTogether(kThreads, [&](int t) {
        std::string own = "Key" + std::to_string(t);
        char out[100];
        for (int i = 0; i < kRounds; ++i) {
            std::string value = "value " + std::to_string(i);
            WriteSetting("Shared", own.c_str(), value.c_str(), path);
            // Only this thread writes the key: it must read back what it just wrote.
            ReadSetting("Shared", own.c_str(), "", out, sizeof out, path);
            if (value != out) faults[t].push_back(own + " read '" + out + "' after " + value);
            // Every thread reads the same missing keys: all must see one value, the default of
            // whichever thread came first, never their own written over another's.
            std::string common = "Common" + std::to_string(i);
            seen[t][i] = ReadSettingInt("Counts", common.c_str(), 1000 + t, path);
            ReadSettingBool("Flags", common.c_str(), t % 2, path);
        }
        char settings[520];
        GetSettingsPath(settings);
    });
    for (const auto& list : faults)
        for (const std::string& f : list) ADD_FAILURE() << f;
    char out[100];
    for (int t = 0; t < kThreads; ++t) {
        std::string own = "Key" + std::to_string(t);
        ReadSetting("Shared", own.c_str(), "", out, sizeof out, path);
        EXPECT_STREQ(out, ("value " + std::to_string(kRounds - 1)).c_str()) << own;
    }
    for (int i = 0; i < kRounds; ++i) {
        std::string common = "Common" + std::to_string(i);
        int first = ReadSettingInt("Counts", common.c_str(), -1, path);
        EXPECT_TRUE(first >= 1000 && first < 1000 + kThreads) << common;
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[t][i], first) << common << " as thread " << t << " read it";
        ReadSetting("Flags", common.c_str(), "", out, sizeof out, path);
        EXPECT_TRUE(std::string(out) == "YES" || std::string(out) == "NO") << out;
    }
}

} // namespace
