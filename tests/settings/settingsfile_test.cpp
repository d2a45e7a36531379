// The settings file a host chooses: nsvc_settings_use_file in this process, the variable
// NATIVESVC_SETTINGS_FILE in child processes (it is read once, at the first settings access),
// and why a write failed (nsvc_settings_write_failure); readers on other threads meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nativesvc/nativesvc.h>
#include <nativesvc/settings.h>
#include "support/child_process.h"
#include "support/tempdir.h"
#include "support/threads.h"

namespace nsvc::test {
namespace {

/// ERROR_INVALID_PARAMETER, as the library gives it on both targets.
constexpr int32_t kInvalidParameter = 87;

std::string SettingsPath() {
    char path[520];
    GetSettingsPath(path);
    return path;
}

/// A child's output with Windows line ends as "\n" ones.
std::string Lines(std::string text) {
    std::erase(text, '\r');
    return text;
}

std::string Value(const std::string& file, const char* key) {
    char out[200];
    ReadSetting("S", key, "<absent>", out, sizeof out, file.c_str());
    return out;
}

class SettingsFileTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_default = SettingsPath();
    }
    void TearDown() override {
        nsvc_settings_use_file(nullptr);
        TempDirTest::TearDown();
    }
    std::string m_default;
};

TEST_F(SettingsFileTest, AChosenFileServesEveryCallThatNamesNone) {
    const std::string chosen = File("chosen.ini");
    ASSERT_EQ(nsvc_settings_use_file(chosen.c_str()), 0);
    EXPECT_EQ(SettingsPath(), chosen);
    ASSERT_NE(nsvc_settings_write("S", "a", "1", nullptr), 0);
    ASSERT_NE(nsvc_settings_write_int("S", "b", 2, nullptr), 0);
    EXPECT_EQ(Value(chosen, "a"), "1");
    EXPECT_EQ(Value(chosen, "b"), "2");
    EXPECT_EQ(nsvc_settings_read_int("S", "b", 9, nullptr), 2);
    EXPECT_EQ(Value(m_default, "a"), "<absent>") << "the default file was written";

    // Null and empty both return to the default rule.
    for (const char* back : {static_cast<const char*>(nullptr), ""}) {
        ASSERT_EQ(nsvc_settings_use_file(chosen.c_str()), 0);
        ASSERT_EQ(nsvc_settings_use_file(back), 0);
        EXPECT_EQ(SettingsPath(), m_default);
    }
}

TEST_F(SettingsFileTest, APathTooLongForThePathCacheIsRefusedAndChangesNothing) {
    const std::string chosen = File("kept.ini");
    ASSERT_EQ(nsvc_settings_use_file(chosen.c_str()), 0);
    struct {
        size_t length;
        int32_t result;
    } cases[] = {{519, 0}, {520, NSVC_E_ARGUMENT}, {4096, NSVC_E_ARGUMENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string path = Dir() + "/" + std::string(c.length - Dir().size() - 1, 'p');
        ASSERT_EQ(path.size(), c.length);
        EXPECT_EQ(nsvc_settings_use_file(path.c_str()), c.result);
        EXPECT_EQ(SettingsPath(), c.result == 0 ? path : chosen);
        ASSERT_EQ(nsvc_settings_use_file(chosen.c_str()), 0);
    }
}

TEST_F(SettingsFileTest, ReadersSeeAWholePathWhileAnotherThreadChoosesFiles) {
    const std::string a = File("a.ini"), b = File(std::string(300, 'b') + ".ini");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, seen{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::string path = SettingsPath();
                if (path != a && path != b && path != m_default) ++torn;
                ++seen;
            }
        });
    // The readers may not be scheduled at all while a short burst of choices runs (a loaded
    // two-core machine): the choosing goes on until they have read a fair number of times.
    constexpr int kReads = 20000;
    const nsvc::test::UntilSeen rounds(20000, seen, kReads);
    for (int round = 0; rounds.More(round); ++round)
        nsvc_settings_use_file(round % 3 == 0 ? a.c_str() : round % 3 == 1 ? b.c_str() : nullptr);
    stop = true;
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(seen.load(), kReads);
}

TEST_F(SettingsFileTest, TheVariableMovesTheFileAndTheCallOverridesIt) {
    ProgramCopy child("settings_child");
    const std::string moved = File("moved.ini"), chosen = File("chosen.ini");
    const std::string tooLong = Dir() + "/" + std::string(600, 'q');
    struct {
        const char* name;
        EnvChanges env;
        std::vector<std::string> args;
        std::string expected; // the lines the child prints
        std::string written;  // the file its write reached
    } cases[] = {
        {"moved", {"NATIVESVC_SETTINGS_FILE=" + moved}, {"path"}, moved + "\n", moved},
        {"unset", {"NATIVESVC_SETTINGS_FILE"}, {"path"}, "", child.SettingsFile()},
        {"empty", {"NATIVESVC_SETTINGS_FILE="}, {"path"}, "", child.SettingsFile()},
        {"too long", {"NATIVESVC_SETTINGS_FILE=" + tooLong}, {"path"}, "", child.SettingsFile()},
        {"overridden",
         {"NATIVESVC_SETTINGS_FILE=" + moved},
         {"path", chosen},
         moved + "\n" + chosen + "\n" + moved + "\n",
         moved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(c.written.c_str());
        Child run;
        ASSERT_TRUE(run.Start(child.Path(), c.args, c.env));
        ASSERT_EQ(run.Wait(60000), 0) << run.Output();
        // Without the variable the child's path is its own, worked out from its executable.
        std::string expected = c.expected.empty() ? child.SettingsFile() + "\n" : c.expected;
        EXPECT_EQ(Lines(run.Output()), expected);
        EXPECT_EQ(Value(c.written, "k"), "v");
    }
}

TEST_F(SettingsFileTest, AFailedWriteSaysWhy) {
    const std::string notAFolder = File("plain");
    std::ofstream(notAFolder) << "x";
    const std::string inside = notAFolder + "/a.ini";
    struct {
        const char* name;
        const char* key;
        const char* file;
        bool anyFileCode; // a file call failed: its code, whatever the system says
    } cases[] = {
        {"below a file", "k", inside.c_str(), true},
        {"a key the format cannot hold", "a=b", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.file != nullptr ? c.file : File("fine.ini");
        // A failure of an earlier write must not be taken for this one's.
        ASSERT_EQ(nsvc_settings_write("S", "k", "v", inside.c_str()), 0);
        ASSERT_EQ(nsvc_settings_write("S", c.key, "v", file.c_str()), 0);
        int32_t code = -1, needed = 0;
        char line[1200];
        int32_t n = nsvc_settings_write_failure(&code, line, sizeof line, &needed);
        ASSERT_GT(n, 0);
        EXPECT_EQ(n + 1, needed);
        std::string text(line, static_cast<size_t>(n));
        EXPECT_NE(text.find("(" + std::to_string(code) + ")"), std::string::npos) << text;
        if (c.anyFileCode) {
            EXPECT_NE(code, 0);
            EXPECT_NE(code, kInvalidParameter);
            EXPECT_NE(text.find(notAFolder), std::string::npos) << text;
        } else {
            EXPECT_EQ(code, kInvalidParameter) << text;
        }
    }
    int32_t needed = 0;
    EXPECT_EQ(nsvc_settings_write_failure(nullptr, nullptr, 0, &needed), NSVC_E_ARGUMENT);
}

} // namespace
} // namespace nsvc::test
