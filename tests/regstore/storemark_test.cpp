// The store's mark of its file: a facade call leaves out the reading of a file that no writer
// replaced since the store last read or saved it, and reads again after any writer's change:
// one of ours (whatever the lock file holds), or a program that writes without the lock.
// Every call of a change may fail in turn and the list stays what the file holds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/filelock.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/store_fixture.h"
#include <nativesvc/regdb.h>

namespace {

namespace fs = std::filesystem;
using nsvc::test::Call;
using nsvc::test::FaultyCalls;
using nsvc::test::Reach;
using nsvc::test::ReadFileBytes;
using nsvc::test::WriteFileBytes;

class StoreMark : public nsvc::test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        PutKept(3);
        m_lockFile = nsvc::platform::LockFileOf(m_path);
    }

    /// The value of \p path as a caller reads it: OpenKey (which reads the file when it must),
    /// then QueryValue.
    static std::string Value(CQMTRegDB& store, const char* path) {
        HKEY key = nullptr;
        if (store.OpenKey(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != 0) return "<missing>";
        char data[64] = {};
        DWORD length = sizeof data - 1;
        if (store.QueryValue(key, "n", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &length))
            return "<unread>";
        return data;
    }

    static LONG SetText(CQMTRegDB& store, const char* path, const std::string& text) {
        HKEY key = nullptr;
        LONG rc = store.OpenKey(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key);
        if (rc != 0) return rc;
        return store.SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }

    /// Gives the file a write time \p seconds later than it has: a write at a later tick of
    /// the clock than the one before.
    void WrittenLater(int seconds) const {
        fs::last_write_time(m_path, fs::last_write_time(m_path) + std::chrono::seconds(seconds));
    }

    std::string m_lockFile;
};

TEST_F(StoreMark, AFileNoWriterReplacedIsNotReadAgain) {
    const int whole = nsvc::test::CountCalls([&] { Reopen()->Load(); });
    ASSERT_GE(whole, 4) << "open, size, the reads, close";
    EXPECT_EQ(ReadingCalls(*m_store), 0) << "after its own save";
    ASSERT_EQ(SetText(*Reopen(), "Software\\Kept1", "new 1"), 0);
    EXPECT_EQ(nsvc::test::CountCalls([&] { Value(*m_store, "Software\\Kept0"); }), whole)
        << "another object saved: read whole";
    EXPECT_EQ(ReadingCalls(*m_store), 0) << "after its own reading";
    EXPECT_EQ(Value(*m_store, "Software\\Kept1"), "new 1");
}

/// Each writer changes "old 1" to "new 1" (the same size) behind m_store, which noted the file
/// at its own save just before: its next facade call must find the new value.
TEST_F(StoreMark, EveryWriterOfTheFileIsSeen) {
    auto otherSaves = [&] { ASSERT_EQ(SetText(*Reopen(), "Software\\Kept1", "new 1"), 0); };
    struct {
        const char* what;
        std::function<void()> write;
        bool posixOnly; ///< only the status of a POSIX file tells one file from another
    } cases[] = {
        {"another store object saves", otherSaves, false},
        {"the lock file made anew before another's save",
         [&] {
             fs::remove(m_lockFile);
             otherSaves();
         },
         false},
        {"a lock file whose count is cut short",
         [&] {
             ASSERT_TRUE(WriteFileBytes(m_lockFile, "abc"));
             otherSaves();
         },
         false},
        {"a writer that puts the count back as it was (replacing the file)",
         [&] {
             const std::string count = ReadFileBytes(m_lockFile);
             otherSaves();
             ASSERT_TRUE(WriteFileBytes(m_lockFile, count));
         },
         true},
        {"a program writing the file in place without the lock, at a later tick",
         [&] {
             const std::string before = StoreBytes(), count = ReadFileBytes(m_lockFile);
             otherSaves();
             const std::string changed = StoreBytes();
             ASSERT_EQ(changed.size(), before.size());
             // The old bytes back in place, read by the store, then the new ones over them.
             ASSERT_TRUE(WriteFileBytes(m_path, before));
             ASSERT_TRUE(WriteFileBytes(m_lockFile, count));
             ASSERT_EQ(Value(*m_store, "Software\\Kept1"), "old 1");
             ASSERT_TRUE(WriteFileBytes(m_path, changed));
             WrittenLater(2);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.posixOnly && nsvc::test::OnWindows()) continue;
        ASSERT_EQ(SetText(*m_store, "Software\\Kept1", "old 1"), 0);
        ASSERT_EQ(ReadingCalls(*m_store), 0) << "the store noted its file";
        c.write();
        EXPECT_EQ(Value(*m_store, "Software\\Kept1"), "new 1");
        EXPECT_EQ(ReadingCalls(*m_store), 0) << "and noted the file it read";
    }
}

/// A record's public fields written directly between saves: a facade call that leaves its
/// reading out keeps the list as it is, and the caller's next Save writes the record as it now
/// is, as after a reading of the same bytes.
TEST_F(StoreMark, ARecordChangedThroughItsFieldsIsSavedAsItNowIs) {
    CQMTRegDBVal* record = m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\Kept1");
    ASSERT_NE(record, nullptr);
    record->m_textData = "written directly";
    record->m_valueName = "direct";
    ASSERT_EQ(ReadingCalls(*m_store), 0);
    EXPECT_EQ(Value(*m_store, "Software\\Kept1"), "written directly");
    ASSERT_EQ(m_store->Save(0), 0);
    auto other = Reopen();
    ASSERT_GT(other->Load(), 0);
    const CQMTRegDBVal* saved = other->FindKey(HKEY_LOCAL_MACHINE, "Software\\Kept1");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->m_textData.Text(), "written directly");
    EXPECT_STREQ(saved->m_valueName.Text(), "direct");
}

/// Every call of a SetValue (the lock, the look at the file, the count, the save) fails in
/// turn: the change is on the disk and in the list, or it failed with the call's code and
/// neither has it. Either way the store sees another writer's change after it.
TEST_F(StoreMark, EveryCallOfAChangeMayFailAndTheListIsTheFiles) {
    std::vector<Call> made;
    {
        FaultyCalls counting(0, Reach::EveryCall);
        ASSERT_EQ(SetText(*m_store, "Software\\Kept1", "counted"), 0);
        made = FaultyCalls::Made();
    }
    std::string previous = "counted";
    int reachedRead = 0, reachedWrite = 0;
    for (size_t k = 1; k <= made.size(); ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k) + ": " +
                     nsvc::test::CallName(made[k - 1]));
        const std::string before = StoreBytes(), changed = "changed " + std::to_string(k);
        LONG rc = 0;
        {
            FaultyCalls failing(static_cast<int>(k), Reach::EveryCall);
            rc = SetText(*m_store, "Software\\Kept1", changed);
            ASSERT_TRUE(failing.Failed());
            reachedRead += failing.FailedCall() == Call::ReadLockCount;
            reachedWrite += failing.FailedCall() == Call::WriteLockCount;
            if (rc != 0) {
                EXPECT_EQ(rc, nsvc::test::FaultCode(failing.FailedCall()));
            }
        }
        if (rc == 0 || StoreBytes() != before) previous = changed; // saved, maybe not durably
        EXPECT_EQ(m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\Kept1")->m_textData.Text(),
                  rc == 0 ? changed : previous)
            << "the list holds what the file holds";
        EXPECT_EQ(Value(*Reopen(), "Software\\Kept1"), previous);
        const std::string seen = "seen " + std::to_string(k);
        ASSERT_EQ(SetText(*Reopen(), "Software\\Kept2", seen), 0);
        EXPECT_EQ(Value(*m_store, "Software\\Kept2"), seen);
    }
    EXPECT_GT(reachedRead, 0) << "the reading of the writers' count";
    EXPECT_GT(reachedWrite, 0) << "the save's advance of the writers' count";
}

} // namespace
