// The writers' lock between processes and between objects of one process, and the sweep of
// temporary files left by writers that ended.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomicwrite.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "support/child_process.h"
#include "support/tempdir.h"

#include <nativesvc/wintypes.h>

namespace platform = nsvc::platform;
using nsvc::test::Child;
using nsvc::test::HelperProgram;

namespace {

class WriterLockTest : public nsvc::test::TempDirTest {};

/// Waits (bounded) until the child has printed \p word.
bool WaitForOutput(const Child& child, const std::string& word) {
    for (int i = 0; i < 1000; ++i) {
        if (child.Output().find(word) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(WriterLockTest, TwoLocksOfOneProcessExcludeEachOther) {
    std::string target = File("data.ini");
    {
        platform::WriterLock first(target);
        ASSERT_EQ(first.Code(), 0);
        platform::WriterLock second(target, 50);
        EXPECT_EQ(second.Code(), ERROR_LOCK_VIOLATION);
    }
    platform::WriterLock again(target, 50);
    EXPECT_EQ(again.Code(), 0) << "the lock is given back when its holder goes";
}

/// The writers' count: unknown (0) until a writer advances it, then the next holder finds it,
/// and each advance changes it. A lock file whose count is cut short or made anew gives an
/// unknown count, which the next advance replaces by one no holder saw before.
TEST_F(WriterLockTest, TheWritersCountIsFoundByTheNextHolderAndChangesAtEachAdvance) {
    std::string target = File("RDB.dat");
    uint64_t first = 0;
    {
        platform::WriterLock lock(target);
        ASSERT_EQ(lock.Code(), 0);
        EXPECT_EQ(lock.Count(), 0u) << "a fresh lock file holds none";
        ASSERT_EQ(lock.Advance(), 0);
        first = lock.Count();
        EXPECT_NE(first, 0u);
        EXPECT_NE(first, 1u) << "an unknown count goes on from a number of its own";
    }
    {
        platform::WriterLock lock(target);
        EXPECT_EQ(lock.Count(), first);
        ASSERT_EQ(lock.Advance(), 0);
        EXPECT_EQ(lock.Count(), first + 1);
    }
    struct {
        const char* what;
        std::string bytes; ///< the lock file's content before the next holder
    } cases[] = {{"cut short", "abc"}, {"emptied", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(nsvc::test::WriteFileBytes(platform::LockFileOf(target), c.bytes));
        platform::WriterLock lock(target);
        ASSERT_EQ(lock.Code(), 0);
        EXPECT_EQ(lock.Count(), 0u);
        ASSERT_EQ(lock.Advance(), 0);
        EXPECT_NE(lock.Count(), 0u);
        EXPECT_NE(lock.Count(), first + 1);
        EXPECT_NE(lock.Count(), 1u);
    }
    platform::WriterLock holder(target);
    platform::WriterLock refused(target, 10);
    ASSERT_NE(refused.Code(), 0);
    EXPECT_EQ(refused.Count(), 0u) << "no count without the lock";
    EXPECT_NE(refused.Advance(), 0);
}

TEST_F(WriterLockTest, AKilledHolderGivesTheLockBack) {
    std::string target = File("RDB.dat");
    Child holder;
    ASSERT_TRUE(holder.Start(HelperProgram("lock_child"), {"hold", target}));
    ASSERT_TRUE(WaitForOutput(holder, "held")) << holder.Output();
    EXPECT_EQ(platform::WriterLock(target, 100).Code(), ERROR_LOCK_VIOLATION);
    holder.Kill();
    EXPECT_EQ(platform::WriterLock(target, 10000).Code(), 0);
}

TEST_F(WriterLockTest, ChangesOfTwoProcessesAndThreadsAreNeverLost) {
    std::string target = File("counter.txt");
    const int kTimes = 150;
    Child a, b;
    ASSERT_TRUE(a.Start(HelperProgram("lock_child"), {"count", target, std::to_string(kTimes)}));
    ASSERT_TRUE(b.Start(HelperProgram("lock_child"), {"count", target, std::to_string(kTimes)}));
    EXPECT_EQ(a.Wait(120000), 0) << a.Output();
    EXPECT_EQ(b.Wait(120000), 0) << b.Output();
    EXPECT_EQ(nsvc::test::ReadFileBytes(target), std::to_string(2 * kTimes));
}

TEST_F(WriterLockTest, MissingFolderIsAFailureNotAHang) {
    platform::WriterLock lock(File("no/such/folder/RDB.dat"), 50);
    // POSIX says "no such file" for a missing folder too; Windows says "path not found".
    EXPECT_TRUE(lock.Code() == ERROR_PATH_NOT_FOUND || lock.Code() == ERROR_FILE_NOT_FOUND)
        << lock.Code();
}

TEST_F(WriterLockTest, SweepRemovesEveryLeftTempOfTheTargetOnly) {
    std::string target = File("RDB.dat");
    const std::vector<std::string> left = {
        platform::TempFileName(target.c_str(), 1), // this process's own id: reused ids too
        target + ".~1-7.tmp",
        target + ".~99999-123.tmp",
    };
    const std::vector<std::string> kept = {target, target + ".lock", File("other.dat.~1-1.tmp"),
                                           target + ".~x-1.tmp", File("RDB.dat.bak")};
    for (const std::string& path : left) ASSERT_TRUE(nsvc::test::WriteFileBytes(path, "x"));
    for (const std::string& path : kept) ASSERT_TRUE(nsvc::test::WriteFileBytes(path, "x"));
    platform::WriterLock lock(target);
    ASSERT_EQ(lock.Code(), 0);
    EXPECT_EQ(platform::RemoveLeftTemps(target), static_cast<int>(left.size()));
    for (const std::string& path : left) EXPECT_FALSE(nsvc::test::Exists(path)) << path;
    for (const std::string& path : kept) EXPECT_TRUE(nsvc::test::Exists(path)) << path;
}

} // namespace
