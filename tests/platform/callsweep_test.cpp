// Every entry of the call table can fail: a sweep over each call that the file-size, existence
// and listing services, the store's and the settings' writers and the launcher make, failing
// the k-th, finds an error code (or the plain "no" of a question) each time, never a crash, and
// on the disk the old file or the new one whole, never a part or a temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nativesvc/fields.h>
#include <nativesvc/launch.h>
#include <nativesvc/regdb.h>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/faultycalls.h"
#include "support/launchchild.h"
#include "support/platform_info.h"
#include "support/store_fixture.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

using Failures = std::multiset<Call>;

/// Fails each call that \p action makes in turn (every entry reached), from the \p first-th
/// on, after \p reset each time, and hands the outcome to \p check; \returns the kinds of the
/// calls that failed.
Failures SweepEveryCall(
    const std::function<int()>& action, const std::function<void(int rc, Call failed)>& check,
    const std::function<void()>& reset = [] {}, int first = 1) {
    reset();
    int calls = CountCalls(action, Reach::EveryCall);
    EXPECT_GE(calls, first);
    Failures failed;
    for (int k = first; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k) + " of " + std::to_string(calls));
        reset();
        int rc = 0;
        Call call = Call::Open;
        {
            FaultyCalls failing(k, Reach::EveryCall);
            rc = action();
            EXPECT_TRUE(failing.Failed());
            call = failing.FailedCall();
        }
        SCOPED_TRACE(std::string("the failed call: ") + CallName(call));
        failed.insert(call);
        check(rc, call);
    }
    return failed;
}

class CallSweep : public TempDirTest {};

TEST_F(CallSweep, StatusAndListingServicesAnswerNoOrTheCode) {
    ASSERT_TRUE(WriteFileBytes(File("five"), "12345"));
    ASSERT_TRUE(WriteFileBytes(File("six"), "123456"));
    const std::string file = File("five"), folder = Dir();
    struct {
        const char* service;
        std::function<int()> run;
        int good;   // its answer when nothing fails
        int failed; // its answer when its call fails
        Call call;  // the entry it reaches
    } cases[] = {
        {"FileSize", [&] { return FileSize(file.c_str()); }, 5, -1, Call::Status},
        {"PathExists", [&] { return platform::PathExists(file.c_str()) ? 1 : 0; }, 1, 0,
         Call::Status},
        {"IsFolder", [&] { return platform::IsFolder(folder.c_str()) ? 1 : 0; }, 1, 0,
         Call::Status},
        {"ListFolder",
         [&] {
             std::vector<std::string> names{"stale"};
             int rc = platform::ListFolder(folder.c_str(), names);
             return rc != 0 ? (names.empty() ? rc : -1000) : static_cast<int>(names.size());
         },
         2, FaultCode(Call::ListFolder), Call::ListFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        EXPECT_EQ(c.run(), c.good);
        Failures failed = SweepEveryCall(c.run, [&](int rc, Call) { EXPECT_EQ(rc, c.failed); });
        EXPECT_EQ(failed, Failures{c.call});
    }
}

class StoreCallSweep : public StoreTest {};

TEST_F(StoreCallSweep, EveryCallOfTheSaveOfASetValueFailsCleanly) {
    for (int i = 0; i < 3; ++i) {
        std::string path = "Software\\Kept" + std::to_string(i);
        Put(*m_store, path.c_str(), "n", "old");
    }
    std::string before;
    std::string changed = "changed";
    HKEY key = nullptr;
    ASSERT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Kept1", 0, KEY_WRITE, &key), 0);
    auto set = [&] {
        return static_cast<int>(m_store->SetValue(key, "n", 0, REG_SZ,
                                                  reinterpret_cast<const BYTE*>(changed.c_str()),
                                                  static_cast<DWORD>(changed.size() + 1)));
    };
    int k = 0;
    auto reset = [&] {
        ASSERT_EQ(m_store->Save(0), 0);
        before = StoreBytes();
        changed = "changed " + std::to_string(++k);
    };
    auto check = [&](int rc, Call call) {
        auto other = Reopen();
        ASSERT_GT(other->Load(), 0) << "the file on the disk is a whole store";
        ASSERT_EQ(other->GetRecordCount(), 3);
        std::string stored = other->GetRecord(1)->m_textData.Text();
        if (rc == 0) {
            EXPECT_EQ(stored, changed) << "a change reported made is on the disk";
        } else {
            EXPECT_EQ(rc, FaultCode(call));
            EXPECT_EQ(StoreBytes(), before) << "a failed change leaves the old file as it was";
        }
        EXPECT_EQ(TempFilesOf(Dir() + "/store", "RDB.dat"), 0);
    };
    // SetValue first takes the writers' lock and looks whether the file is as the store saved
    // it (its status, the lock file's writers' count): a look that fails has it read the file
    // whole, which then goes through. Every call is swept, from the lock on.
    reset();
    std::vector<Call> made;
    {
        FaultyCalls counting(0, Reach::EveryCall);
        ASSERT_EQ(set(), 0);
        made = FaultyCalls::Made();
    }
    ASSERT_EQ(made.front(), Call::OpenLock);
    Failures failed = SweepEveryCall(set, check, reset);
    for (Call reached : {Call::OpenLock, Call::TryLock, Call::ReadLockCount, Call::Status,
                         Call::WriteLockCount, Call::Open, Call::Write, Call::Sync, Call::Rename}) {
        SCOPED_TRACE(CallName(reached));
        EXPECT_NE(failed.count(reached), 0U) << "the sweep reaches the save's every kind of call";
    }
    if (!OnWindows()) {
        EXPECT_NE(failed.count(Call::FullPath), 0U) << "the link to the store is followed";
        EXPECT_NE(failed.count(Call::SetOpenMode), 0U) << "the old file's permissions are kept";
    }
}

TEST_F(CallSweep, EveryCallOfTheSettingsWriterFailsCleanly) {
    const std::string old = "[A]\r\nkey=old\r\n", fresh = "[A]\r\nkey=new\r\n";
    const std::string path = File("settings.ini");
    auto write = [&] { return platform::WriteProfileValue("A", "key", "new", path.c_str()); };
    auto reset = [&] { ASSERT_TRUE(WriteFileBytes(path, old)); };
    auto check = [&](int rc, Call call) {
        EXPECT_EQ(ReadFileBytes(path), rc != 0 ? fresh : old) << "the old file or the new whole";
        if (rc == 0) {
            EXPECT_EQ(platform::LastFailure().code, FaultCode(call)) << "the failure is recorded";
        }
        EXPECT_EQ(TempFilesOf(Dir(), "settings.ini"), 0);
    };
    Failures failed = SweepEveryCall(write, check, reset);
    for (Call reached : {Call::OpenLock, Call::TryLock, Call::Status, Call::Write}) {
        SCOPED_TRACE(CallName(reached));
        EXPECT_NE(failed.count(reached), 0U);
    }
}

TEST_F(CallSweep, EveryCallOfALaunchIsARefusalWithItsCode) {
    MessageBoxCatcher boxes;
    const std::string marker = File("marker");
    const std::string command = "<!" + LaunchChildCommand(marker) + " --exit 7";
    auto launch = [&] { return FileLaunch(command.c_str(), 0); };
    auto reset = [&] { std::remove(marker.c_str()); };
    ASSERT_EQ(launch(), 7) << "the child ran and its exit code came back";
    auto check = [&](int rc, Call call) {
        EXPECT_EQ(rc, -FaultCode(call));
        EXPECT_FALSE(Exists(marker)) << "nothing started";
    };
    Failures failed = SweepEveryCall(launch, check, reset);
    EXPECT_NE(failed.count(Call::StartProcess), 0U);
    if (!OnWindows()) {
        // The program is found and checked before anything starts.
        EXPECT_NE(failed.count(Call::Status), 0U);
        EXPECT_NE(failed.count(Call::Access), 0U);
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << "showErrors 0 shows no box for a refused start";
}

} // namespace
} // namespace nsvc::test
