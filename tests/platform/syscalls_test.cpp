// The real entries of the call table on each target: what each opening mode does to a file,
// that every handle a writer holds can be synced, the seek of the log's end check, the
// environment and the executable's path, and that a test's override is what the library's
// readers and writers then call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/atomicwrite.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

using platform::FileHandle;
using platform::OpenFor;

class SystemCallsTest : public TempDirTest {
  protected:
    /// Opens \p name with \p how, writes \p text, syncs and closes; each step must succeed.
    void Put(const std::string& name, OpenFor how, const std::string& text) {
        const platform::SystemCalls& sys = platform::RealSystemCalls();
        FileHandle file = platform::kNoFile;
        ASSERT_EQ(sys.open(File(name).c_str(), how, file), 0);
        EXPECT_EQ(platform::WriteFully(file, text.data(), text.size()), 0);
        EXPECT_EQ(sys.sync(file), 0) << "a handle of every writing mode can be synced";
        EXPECT_EQ(sys.close(file), 0);
    }
};

TEST_F(SystemCallsTest, OpeningModesDoWhatTheWritersNeed) {
    Put("f", OpenFor::CreateNew, "new");
    Put("f", OpenFor::Append, "+more");
    EXPECT_EQ(ReadFileBytes(File("f")), "new+more");
    Put("f", OpenFor::AppendFresh, "fresh");
    Put("f", OpenFor::Append, "!");
    EXPECT_EQ(ReadFileBytes(File("f")), "fresh!");
    Put("g", OpenFor::Append, "made when missing");
    std::string content;
    ASSERT_EQ(platform::ReadWholeFile(File("g").c_str(), content), 0);
    EXPECT_EQ(content, "made when missing");
    const platform::SystemCalls& sys = platform::RealSystemCalls();
    ASSERT_EQ(sys.rename(File("g").c_str(), File("f").c_str()), 0);
    EXPECT_EQ(ReadFileBytes(File("f")), "made when missing");
    EXPECT_EQ(sys.remove(File("f").c_str()), 0);
    EXPECT_FALSE(Exists(File("f")));
}

TEST_F(SystemCallsTest, AtomicWriteJoinsItsPiecesAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(WriteFileBytes(File("t.dat"), "old content"));
    platform::WritePiece pieces[] = {{"head|", 5}, {"", 0}, {"body", 4}};
    platform::AtomicWriteResult written =
        platform::WriteFileAtomically(File("t.dat").c_str(), pieces, 3);
    EXPECT_TRUE(written.Ok());
    EXPECT_TRUE(written.replaced);
    EXPECT_STREQ(written.call, "");
    EXPECT_EQ(ReadFileBytes(File("t.dat")), "head|body");
    EXPECT_EQ(TempFilesOf(Dir(), "t.dat"), 0);
}

// A FIFO in a file's place never holds a reader or a writer until another program opens its
// other end: each opening answers at once (a writer's with a failure: nobody reads). A watchdog
// opens the other end after 10 s, so that a fault fails the test instead of hanging it.
TEST_F(SystemCallsTest, AFifoInAFilesPlaceNeverHoldsTheCaller) {
    if (OnWindows()) GTEST_SKIP() << "a FIFO in the file system is a POSIX thing";
    const std::string fifo = File("fifo");
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    struct {
        OpenFor how;
        bool opens;
    } cases[] = {{OpenFor::Read, true}, {OpenFor::Append, false}, {OpenFor::AppendFresh, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        std::atomic<bool> done{false}, rescued{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 1000 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done) return;
            rescued = true;
            std::fstream other(fifo, std::ios::in | std::ios::out); // both ends: it goes on
        });
        FileHandle file = platform::kNoFile;
        int rc = platform::RealSystemCalls().open(fifo.c_str(), c.how, file);
        done = true;
        watchdog.join();
        EXPECT_FALSE(rescued) << "the opening waited for the FIFO's other end";
        EXPECT_EQ(rc == 0, c.opens);
        if (rc == 0) {
            char byte = 0;
            size_t got = 1;
            platform::RealSystemCalls().read(file, &byte, 1, got);
            EXPECT_EQ(got, 0u) << "nothing to read, and no wait for it";
            platform::RealSystemCalls().close(file);
        }
    }
}

TEST(TempFileNames, AreRecognisedForTheirTargetOnly) {
    std::string name = platform::TempFileName("RDB.dat", 7);
    EXPECT_EQ(name.substr(0, 9), "RDB.dat.~");
    unsigned long pid = 0;
    EXPECT_TRUE(platform::IsTempFileOf(name, "RDB.dat", pid));
    EXPECT_EQ(pid, platform::replace::ProcessId());
    struct {
        const char* name;
        bool temp;
    } cases[] = {
        {"RDB.dat.~12-3.tmp", true},  {"RDB.dat.~12-.tmp", false},   {"RDB.dat.~-3.tmp", false},
        {"RDB.dat.~1x-3.tmp", false}, {"RDB.dat.~1-2-3.tmp", false}, {"RDB.dat.bad", false},
        {"RDB.dat", false},           {"XRDB.dat.~12-3.tmp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::IsTempFileOf(c.name, "RDB.dat", pid), c.temp);
    }
}

TEST_F(SystemCallsTest, TheSeekFromTheEndReadsTheLastByteAndRefusesToPassTheStart) {
    ASSERT_TRUE(WriteFileBytes(File("tail"), "line\r\ncut"));
    const platform::SystemCalls& sys = platform::RealSystemCalls();
    struct {
        int64_t back;
        bool moves;
        char byte; // what a read then gives
    } cases[] = {{1, true, 't'}, {3, true, 'c'}, {9, true, 'l'}, {10, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back);
        FileHandle file = platform::kNoFile;
        ASSERT_EQ(sys.open(File("tail").c_str(), OpenFor::Read, file), 0);
        int rc = sys.seekEnd(file, c.back);
        EXPECT_EQ(rc == 0, c.moves) << rc;
        if (rc == 0) {
            char byte = 0;
            size_t got = 0;
            EXPECT_EQ(sys.read(file, &byte, 1, got), 0);
            EXPECT_EQ(got, 1U);
            EXPECT_EQ(byte, c.byte);
        }
        EXPECT_EQ(sys.close(file), 0);
    }
}

TEST(ProcessEntries, TheEnvironmentAndTheExecutablePathAreTheProcesssOwn) {
    const platform::SystemCalls& sys = platform::RealSystemCalls();
    const char* name = "NSVC_CALL_TABLE_PROBE";
    ASSERT_EQ(sys.setEnv(name, "a=b;c"), 0);
    ASSERT_NE(sys.getEnv(name), nullptr);
    EXPECT_STREQ(sys.getEnv(name), "a=b;c") << "the value as it was given";
    EXPECT_EQ(sys.setEnv(name, nullptr), 0);
    EXPECT_EQ(sys.getEnv(name), nullptr) << "a removed variable is not set";
    std::string path;
    ASSERT_EQ(sys.executablePath(path), 0);
    EXPECT_NE(path.find("syscalls_test"), std::string::npos) << path;
    EXPECT_TRUE(Exists(path)) << path;
}

TEST(FixedClock, EveryReadingOfNowFollowsTheTable) {
    FixedNow fixed(INT64_C(1782907200007)); // 2026-07-01 12:00:00.007 UTC
    EXPECT_EQ(platform::UnixSeconds(), INT64_C(1782907200));
    SYSTEMTIME utc{};
    platform::UtcTimeNow(utc);
    EXPECT_EQ(utc.wYear, 2026);
    EXPECT_EQ(utc.wMonth, 7);
    EXPECT_EQ(utc.wDay, 1);
    EXPECT_EQ(utc.wHour, 12);
    EXPECT_EQ(utc.wMilliseconds, 7);
    FixedNow::Set(INT64_C(-1)); // a millisecond before 1970 is still in 1969
    EXPECT_EQ(platform::UnixSeconds(), -1);
}

} // namespace
} // namespace nsvc::test
