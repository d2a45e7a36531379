// Reliability of the store file: a child saves in a tight loop and is killed (SIGKILL) at a
// random moment of its saving, again and again; after every kill the file must load whole, with
// every value whose save the child had finished.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <nativesvc/regdb.h>
#include "support/child_process.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace {

// "K12", "v12": built by appending, as GCC 12 at -O3 reports a false -Wrestrict overlap inside
// the string headers for "K" + std::to_string(index).
std::string Numbered(char letter, int index) {
    std::string text(1, letter);
    text += std::to_string(index);
    return text;
}

/// Waits (at most 20 s) until the child has printed "ready": it has loaded the store and starts
/// saving. \returns false when it did not.
bool WaitUntilReady(const nsvc::test::Child& child) {
    for (int i = 0; i < 20000; ++i) {
        if (child.Output().find("ready") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

/// The indexes of the "saved N" lines a child printed.
void CollectSaved(const std::string& output, std::set<int>& saved) {
    std::istringstream lines(output);
    std::string word;
    int index = 0;
    while (lines >> word)
        if (word == "saved" && lines >> index) saved.insert(index);
}

TEST(StoreKill, AKilledSaveNeverCostsAFinishedOne) {
    if (nsvc::test::OnWindows())
        GTEST_SKIP() << "kills at random points are sent with SIGKILL, which only POSIX has";
    nsvc::test::TempDir dir;
    std::string path = dir.File("RDB.dat");
    unsigned seed =
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 8000);
    std::set<int> saved;
    int kills = 0;
    for (int round = 0; kills < 200 && round < 400; ++round) {
        nsvc::test::Child child;
        ASSERT_TRUE(child.Start(nsvc::test::HelperProgram("regstore_child"),
                                {"saveloop", path, "100000"}, {}, nsvc::test::ErrStream::WithOut));
        ASSERT_TRUE(WaitUntilReady(child)) << child.Output();
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        child.Kill();
        ++kills;
        CollectSaved(child.Output(), saved);

        CQMTRegDB store(path.c_str(), 1, 0);
        int loaded = store.Load();
        ASSERT_FALSE(nsvc::test::Exists(path + ".bad")) << "kill " << kills << ": damaged file";
        if (saved.empty() && loaded == 1) continue; // killed before its first save
        ASSERT_GE(loaded, 2400) << "kill " << kills << ": " << store.Message();
        for (int index : saved) {
            std::string key = Numbered('K', index);
            const CQMTRegDBVal* record = store.FindKey(HKEY_LOCAL_MACHINE, key.c_str());
            ASSERT_NE(record, nullptr) << "kill " << kills << " lost " << key;
            ASSERT_STREQ(record->m_textData.Text(), Numbered('v', index).c_str())
                << "kill " << kills;
        }
    }
    EXPECT_EQ(kills, 200);
    EXPECT_GT(saved.size(), 10u) << "the kills must land while saves are running";
    // Each save removes the temporary files that killed saves left: a few remain at most.
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left += entry.path().extension() == ".tmp";
    EXPECT_LE(left, 2) << "temporary files of killed saves pile up";
}

} // namespace
