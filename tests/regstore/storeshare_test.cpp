// Two processes changing one store file at once: every change of each must survive the other's
// saves, with keys of each process's own and keys both write, and no call may fail for the
// other's sake.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <nativesvc/regdb.h>
#include "support/child_process.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::Child;

/// Changes per process (about 3 s on Linux, 20 s under Wine).
constexpr int kChanges = 2000;

/// Two numbers in a text. (Not "p" + std::to_string(id)...: inlined here, MinGW's GCC 12 warns
/// falsely of an overlapping copy.)
std::string Formatted(const char* format, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

/// The value the process \p id wrote last to the key chosen by (\p parity, \p k) in a run of
/// \p changes changes (see regstore_child "race").
std::string LastValue(int id, int parity, int k, int per, int changes) {
    int last = -1;
    for (int n = parity; n < changes; n += 2)
        if (n / 2 % per == k) last = n;
    return Formatted("p%d-%d", id, last);
}

std::string ValueOf(const CQMTRegDB& store, const std::string& path) {
    const CQMTRegDBVal* record = store.FindKey(HKEY_LOCAL_MACHINE, path.c_str());
    return record ? record->m_textData.Text() : "<missing>";
}

TEST(StoreShare, TwoProcessesLoseNoneOfEachOthersChanges) {
    nsvc::test::TempDir dir;
    std::string path = dir.File("RDB.dat");
    const int changes = kChanges;
    auto started = std::chrono::steady_clock::now();
    Child children[2];
    for (int id = 0; id < 2; ++id)
        ASSERT_TRUE(children[id].Start(nsvc::test::HelperProgram("regstore_child"),
                                       {"race", path, std::to_string(id), std::to_string(changes)},
                                       {}, nsvc::test::ErrStream::WithOut));
    for (Child& child : children) {
        EXPECT_EQ(child.Wait(540000), 0) << child.Output();
        EXPECT_NE(child.Output().find("done 0"), std::string::npos) << child.Output();
    }
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::printf("2 processes x %d changes: %.1f s\n", changes, seconds.count());

    CQMTRegDB store(path.c_str(), 1, 0);
    ASSERT_GT(store.Load(), 2400) << store.Message();
    EXPECT_EQ(store.GetRecordCount(), 2 * 20 + 10);
    for (int id = 0; id < 2; ++id)
        for (int k = 0; k < 20; ++k) {
            std::string key = Formatted("P%d\\K%d", id, k);
            EXPECT_EQ(ValueOf(store, key), LastValue(id, 0, k, 20, changes)) << key;
        }
    // A shared key holds the last value of whichever process wrote it last, never an older one.
    for (int k = 0; k < 10; ++k) {
        std::string key = "Shared\\K" + std::to_string(k), value = ValueOf(store, key);
        EXPECT_TRUE(value == LastValue(0, 1, k, 10, changes) ||
                    value == LastValue(1, 1, k, 10, changes))
            << key << " holds " << value;
    }
}

} // namespace
