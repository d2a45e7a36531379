// Reliability of the store file: a child saves in a tight loop and is killed (SIGKILL,
// TerminateProcess) at a random moment of its saving, again and again; after every kill the file
// must load whole, with every value whose save the child had finished, and at most the killed
// save's temporary file may lie beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <nativesvc/regdb.h>
#include "platform/atomicwrite.h"
#include "support/child_process.h"
#include "support/platform_info.h"
#include "support/readychild.h"
#include "support/tempdir.h"

namespace {

/// The indexes of the "saved N" lines a child printed.
void CollectSaved(const std::string& output, std::set<int>& saved) {
    std::istringstream lines(output);
    std::string word;
    int index = 0;
    while (lines >> word)
        if (word == "saved" && lines >> index) saved.insert(index);
}

/// \p prefix and \p n ("K12"). (Not "K" + std::to_string(n): GCC 12 at -O3, MinGW's too,
/// warns falsely of an overlapping copy inside the string headers.)
std::string Numbered(const char* prefix, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, n);
    return text;
}

/// The temporary files of saves of \p name lying in \p folder.
int TempsLeft(const std::string& folder, const std::string& name) {
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        unsigned long pid = 0;
        left += nsvc::platform::IsTempFileOf(entry.path().filename().string(), name, pid);
    }
    return left;
}

TEST(StoreKill, AKilledSaveNeverCostsAFinishedOne) {
    // 200 kills on POSIX; under Wine, where a process takes far longer to start, as many as fit
    // in about 30 seconds, and 10 at least however long a loaded machine takes to start them.
    const bool windows = nsvc::test::OnWindows();
    const nsvc::test::KillRounds rounds(windows ? 10 : 200, 200, std::chrono::seconds(30));
    nsvc::test::TempDir dir;
    std::string path = dir.File("RDB.dat");
    unsigned seed =
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::set<int> saved;
    // The kills must land while saves run: the delays span a few of the child's rounds as this
    // machine makes them now (a loaded disk takes far longer to flush).
    auto calibrating = std::chrono::steady_clock::now();
    nsvc::test::ChildResult first =
        nsvc::test::RunChild(nsvc::test::HelperProgram("regstore_child"), {"saveloop", path, "20"});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    CollectSaved(first.out, saved);
    auto pace = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - calibrating) /
                20;
    int longest = std::max(windows ? 40000 : 8000, static_cast<int>(3 * pace.count()));
    std::uniform_int_distribution<int> delayMicros(0, longest);
    const size_t calibrated = saved.size();
    int kills = 0, mostTemps = 0;
    for (int round = 0; rounds.More(kills) && round < 400; ++round) {
        nsvc::test::Child child;
        ASSERT_TRUE(nsvc::test::StartUntilReady(child, nsvc::test::HelperProgram("regstore_child"),
                                                {"saveloop", path, "100000"}, {},
                                                nsvc::test::ErrStream::WithOut))
            << child.Output();
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        child.Kill();
        ++kills;
        CollectSaved(child.Output(), saved);
        // The child swept the leftovers of those before it at its first save: only
        // its own save can have been cut short.
        int temps = TempsLeft(dir.Path(), "RDB.dat");
        mostTemps = std::max(mostTemps, temps);
        ASSERT_LE(temps, 1) << "kill " << kills << ": temporary files of killed saves pile up";

        CQMTRegDB store(path.c_str(), 1, 0);
        int loaded = store.Load();
        ASSERT_FALSE(nsvc::test::Exists(path + ".bad")) << "kill " << kills << ": damaged file";
        if (saved.empty() && loaded == 1) continue; // killed before its first save
        ASSERT_GE(loaded, 2400) << "kill " << kills << ": " << store.Message();
        for (int index : saved) {
            std::string key = Numbered("K", index);
            const CQMTRegDBVal* record = store.FindKey(HKEY_LOCAL_MACHINE, key.c_str());
            ASSERT_NE(record, nullptr) << "kill " << kills << " lost " << key;
            ASSERT_STREQ(record->m_textData.Text(), Numbered("v", index).c_str())
                << "kill " << kills;
        }
    }
    std::printf(
        "%d kills (delays up to %d us), %zu saves finished, at most %d temporary file(s) "
        "left\n",
        kills, longest, saved.size() - calibrated, mostTemps);
    if (windows)
        EXPECT_GE(kills, 10);
    else
        EXPECT_EQ(kills, 200);
    EXPECT_GT(saved.size(), calibrated + 10) << "the kills must land while saves are running";
}

} // namespace
