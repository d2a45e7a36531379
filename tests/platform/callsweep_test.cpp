// Every entry of the call table can fail: a sweep over each call that the file-size, existence
// and listing services, the store's and the settings' writers, CTxt's file operations, the
// launcher's start and wait, the log writer's opening and the local zone's readings make,
// failing the k-th, finds an error code (or the plain "no" of a question, or the documented
// fallback) each time, never a crash, and on the disk never a cut file or a temporary one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nativesvc/clock.h>
#include <nativesvc/ctxt.h>
#include <nativesvc/datetime.h>
#include <nativesvc/fields.h>
#include <nativesvc/launch.h>
#include <nativesvc/regdb.h>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "support/child_process.h"
#include "support/faultycalls.h"
#include "support/launchchild.h"
#include "support/logpieces.h"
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

TEST_F(CallSweep, EveryCallOfAStartAndWaitIsARefusalOrAnUnreadExitCode) {
    MessageBoxCatcher boxes;
    const std::string marker = File("marker");
    const std::string command = "<!" + LaunchChildCommand(marker) + " --exit 7";
    auto launch = [&] { return FileLaunch(command.c_str(), 0); };
    auto reset = [&] { std::remove(marker.c_str()); };
    ASSERT_EQ(launch(), 7) << "the child ran and its exit code came back";
    auto check = [&](int rc, Call call) {
        ChildMarker ran;
        if (call != Call::WaitProcess) {
            EXPECT_EQ(rc, -FaultCode(call));
            EXPECT_FALSE(ReadChildMarker(marker, ran)) << "nothing started";
            return;
        }
        // The child ran, but its end could not be awaited: the exit code reads as 1.
        EXPECT_EQ(rc, 1);
        EXPECT_TRUE(ReadChildMarker(marker, ran, 10000)) << "the started child ran";
    };
    Failures failed = SweepEveryCall(launch, check, reset);
    EXPECT_NE(failed.count(Call::StartProcess), 0U);
    EXPECT_EQ(failed.count(Call::WaitProcess), 1U) << "the wait is one call";
    if (!OnWindows()) {
        // The program is found and checked before anything starts.
        EXPECT_NE(failed.count(Call::Status), 0U);
        EXPECT_NE(failed.count(Call::Access), 0U);
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << "showErrors 0 shows no box for a refused start";
}

/// "(TEXT)": the C runtime's text for the error number that stands for the fault of \p call,
/// as CTxt's file messages end.
std::string ReasonOf(Call call) {
    int err = EIO;
    switch (FaultCode(call)) {
        case ERROR_ACCESS_DENIED:
            err = EACCES;
            break;
        case ERROR_DISK_FULL:
            err = ENOSPC;
            break;
    }
    return std::string("(") + std::strerror(err) + ")";
}

TEST_F(CallSweep, EveryCallOfACTxtSaveFailsWithItsMessageAndNeverCutsTheFile) {
    const std::string path = File("saved.txt"), old = "the old whole content";
    const std::string fresh(100000, 'n'); // more than one block of any C runtime buffer
    struct {
        int append;
        std::string afterWriteFailed; // what the file holds when the write failed
        std::string whole;            // what it holds when every byte went in
    } cases[] = {
        {0, "", fresh},        // truncated at the open, as "wb" does
        {1, old, old + fresh}, // appended to, as "ab" does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.append);
        CTxt text;
        auto save = [&] {
            text.Assign(fresh.c_str());
            return text.SaveToFile(path.c_str(), c.append);
        };
        auto reset = [&] { ASSERT_TRUE(WriteFileBytes(path, old)); };
        auto check = [&](int rc, Call call) {
            std::string on = ReadFileBytes(path);
            if (rc >= 0) {
                EXPECT_EQ(on, c.whole);
                return;
            }
            EXPECT_EQ(rc, -1);
            const char* verb = call == Call::Open ? "Cannot open '" : "Cannot write '";
            EXPECT_EQ(std::string(text.Text()), verb + path + "' " + ReasonOf(call));
            // Failed at the open: the file as it was; at the write: nothing of the new bytes; at
            // the close: every byte had reached the system.
            const std::string& expected = call == Call::Open    ? old
                                          : call == Call::Write ? c.afterWriteFailed
                                                                : c.whole;
            EXPECT_EQ(on == expected, true) << on.size() << " bytes";
        };
        Failures failed = SweepEveryCall(save, check, reset);
        EXPECT_EQ(failed, (Failures{Call::Open, Call::Write, Call::Close}));
    }
}

TEST_F(CallSweep, EveryCallOfACTxtLoadFailsWithItsMessageOrLoadsTheWholeFile) {
    const std::string path = File("loaded.txt"), content(70000, 'c');
    ASSERT_TRUE(WriteFileBytes(path, content));
    CTxt text;
    auto load = [&] {
        text.Assign("before");
        return text.LoadFromFile(path.c_str());
    };
    auto check = [&](int rc, Call call) {
        if (call == Call::Close) { // every byte was in: nothing is lost
            EXPECT_EQ(rc, static_cast<int>(content.size()));
            EXPECT_EQ(std::string(text.Text()), content);
            return;
        }
        EXPECT_EQ(rc, -1);
        std::string message = text.Text();
        switch (call) {
            case Call::Open:
                EXPECT_EQ(message, "Cannot open '" + path + "' " + ReasonOf(call));
                break;
            case Call::Size:
                EXPECT_EQ(message, "Cannot read the size of '" + path + "'");
                break;
            default: // a read that fails is never taken for the end of the file
                EXPECT_EQ(message.rfind("Cannot read '" + path + "' (", 0), 0U) << message;
                EXPECT_EQ(message.back(), ')');
        }
    };
    Failures failed = SweepEveryCall(load, check);
    EXPECT_EQ(failed, (Failures{Call::Open, Call::Size, Call::Read, Call::Close}));
}

TEST_F(CallSweep, EveryCallOfALogOpeningAfterACutLineKeepsEachLineOnItsOwn) {
    ProgramCopy program("log_child");
    const std::string root = Dir() + "/root", cut = "Test            |12:00:00.000 |k=1 yyy";
    const EnvChanges env = {"NATIVESVC_LOG_ROOT=" + root, "NATIVESVC_MESSAGE_BOX=stderr"};
    auto run = [&](const std::vector<std::string>& actions) {
        ChildResult child = RunChild(program.Path(), actions, env);
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
        return child.out;
    };
    run({"trace", "Test", "0", "first"}); // makes the day's file
    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".log") log = entry.path().generic_string();
    ASSERT_FALSE(log.empty());
    ASSERT_TRUE(WriteFileBytes(log, cut));
    std::string counted = run({"fail", "0", "trace", "Test", "0", "k=2 end", "calls"});
    size_t at = counted.find("calls=");
    ASSERT_NE(at, std::string::npos) << counted;
    int calls = std::atoi(counted.c_str() + at + 6);
    ASSERT_GE(calls, 7) << "the opening, the end check (open, size, seek, read, close), a line";
    bool checkFailed = false;
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        ASSERT_TRUE(WriteFileBytes(log, cut));
        std::string out =
            run({"fail", std::to_string(k), "trace", "Test", "0", "k=2 end", "failure"});
        EXPECT_EQ(out.find("failure=-"), std::string::npos) << "the failed call is on record";
        checkFailed |= out.find("failure=seek|") != std::string::npos;
        std::string after = ReadFileBytes(log);
        if (after == cut) continue; // nothing could be added
        ASSERT_EQ(after.compare(0, cut.size() + 2, cut + "\r\n"), 0)
            << "the cut line is ended before anything follows it: " << after;
        EXPECT_EQ(CutLinesIn(PiecesOf(after)), 1) << after;
    }
    EXPECT_TRUE(checkFailed) << "the sweep reaches the end check's seek";
}

TEST_F(CallSweep, AFailedReadingOfTheLocalZoneGivesTheDocumentedFallback) {
    int shift = 0;
    ASSERT_TRUE(platform::LocalDaylightShiftMinutes(shift));
    struct {
        const char* reading;
        std::function<int()> run;
        int good;   // its answer when nothing fails
        int failed; // its answer when the zone cannot be read
        Call call;
    } cases[] = {
        {"GetESTOffset", [] { return GetESTOffset(); }, (shift - 300) * 60, -18000,
         Call::DaylightShift},
        {"DateTime::SetNow",
         [] {
             DateTime now;
             now.SetNow();
             return now.IsValid() ? 1 : 0;
         },
         1, 0, Call::LocalTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(c.run(), c.good);
        Failures failed = SweepEveryCall(c.run, [&](int rc, Call) { EXPECT_EQ(rc, c.failed); });
        EXPECT_EQ(failed, Failures{c.call});
    }
}

TEST_F(CallSweep, AZoneKeyThatCannotBeReadIsMissingRatherThanWrong) {
    if (OnWindows()) GTEST_SKIP() << "the system keeps the zone's key itself";
    DWORD read = 0;
    auto readBias = [&] {
        HKEY key = nullptr;
        read = 0xFFFFFFFF;
        LONG rc = platform::RegOpenKey(HKEY_LOCAL_MACHINE,
                                       "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation", 0,
                                       KEY_READ, &key);
        if (rc != 0) return static_cast<int>(rc);
        DWORD type = 0, size = sizeof read;
        rc = platform::RegQueryValue(key, "Bias", nullptr, &type, reinterpret_cast<BYTE*>(&read),
                                     &size);
        platform::RegCloseKey(key);
        return static_cast<int>(rc);
    };
    ASSERT_EQ(readBias(), 0) << "the zone's key is there when nothing fails";
    const DWORD bias = read;
    Failures failed = SweepEveryCall(readBias, [&](int rc, Call call) {
        if (call == Call::LocalTime) {
            EXPECT_TRUE(rc == ERROR_FILE_NOT_FOUND || rc == ERROR_KEY_DELETED)
                << rc << ": no zone, not a wrong one";
        }
        if (rc == 0) {
            EXPECT_EQ(read, bias);
        }
    });
    EXPECT_NE(failed.count(Call::LocalTime), 0U);
}

} // namespace
} // namespace nsvc::test
