// Saves that the disk refuses: every file call of a save made to fail in turn (the k-th write,
// flush, close or rename), a full disk and a folder that cannot hold files. Each must report
// the failure to the caller with the Windows code of the failed call, leave the list as the file
// holds it, and leave the old store file loadable and unchanged.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "support/child_process.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/store_fixture.h"
#include <nativesvc/regdb.h>

namespace {

/// Makes the k-th file call of the saves up to the rename (counted from 1 while it lives) fail
/// as the disk would make it fail; k = 0 counts without failing. The calls after the rename
/// (the folder's sync) have a sweep of their own below.
class FailingCalls : public nsvc::test::FaultyCalls {
  public:
    explicit FailingCalls(int k) : FaultyCalls(k) { StopAfterRename(); }
};

class SaveFailure : public nsvc::test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        PutKept(3);
        m_good = StoreBytes();
    }

    /// A handle to the middle record (valid until the next open, create or delete).
    HKEY Middle() {
        HKEY key = nullptr;
        EXPECT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Kept1", 0, KEY_READ, &key), 0);
        return key;
    }

    /// The store on disk is the one before the failed save, and nothing else lies beside it.
    void ExpectOldStoreOnDisk(const char* middle = "old 1") {
        EXPECT_EQ(StoreBytes(), m_good);
        auto other = Reopen();
        EXPECT_EQ(other->Load(), static_cast<int>(m_good.size()));
        ASSERT_EQ(other->GetRecordCount(), 3);
        EXPECT_STREQ(other->GetRecord(1)->m_textData.Text(), middle);
        int files = 0;
        // The writers' lock file stays beside the store, as it does after every save.
        for (const auto& entry : std::filesystem::directory_iterator(Dir() + "/store"))
            files += entry.path().filename() != "RDB.dat.lock";
        EXPECT_EQ(files, 1) << "the temporary file is removed";
    }

    /// How many calls of the table SetValue's reading of the store file makes before its save
    /// (another process may have changed the file): none for a file as the store saw it last.
    int ReadCalls() { return ReadingCalls(*m_store); }

    std::string m_good;
};

TEST_F(SaveFailure, EveryFileCallOfASaveMayFailAndNothingIsLost) {
    int calls = 0;
    {
        FailingCalls counting(0);
        ASSERT_EQ(m_store->Save(0), 0);
        calls = FailingCalls::Calls();
    }
    m_good = StoreBytes();
    ASSERT_EQ(calls, 5) << "open, the write of the header and records, flush, close, rename";
    const int reads = ReadCalls();
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        std::string changed = "changed " + std::to_string(k);
        HKEY key = Middle();
        FailingCalls failing(reads + k);
        LONG rc =
            m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(changed.c_str()),
                              static_cast<DWORD>(changed.size() + 1));
        ASSERT_TRUE(FailingCalls::Failed());
        EXPECT_EQ(rc, nsvc::test::FaultCode(FailingCalls::FailedCall()));
        EXPECT_EQ(std::string(m_store->Message()).substr(0, 14), "DBReg: Cannot ");
        EXPECT_NE(std::string(m_store->Message()).find("'" + m_path + "'"), std::string::npos);
        ASSERT_NE(m_store->FindHandle(key), nullptr) << "the handle still names the record";
        const CQMTRegDBVal* record = m_store->FindHandle(key);
        EXPECT_STREQ(record->m_textData.Text(), "old 1") << "the list holds what the file holds";
        EXPECT_STREQ(record->m_valueName.Text(), "n");
        ExpectOldStoreOnDisk();
    }
    // Creating and deleting keys: the list follows the file there too. Their reload comes first;
    // then the save's open and its write fail.
    for (int k : {1, 2}) {
        SCOPED_TRACE("create and delete, failing call " + std::to_string(k));
        HKEY key = reinterpret_cast<HKEY>(1);
        DWORD disposition = 0;
        LONG created = 0, deleted = 0;
        int reading = ReadCalls();
        {
            FailingCalls failing(reading + k);
            created = m_store->CreateKey(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, &key, &disposition);
            EXPECT_EQ(created, nsvc::test::FaultCode(FailingCalls::FailedCall()));
        }
        EXPECT_NE(created, 0);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\New"), nullptr);
        EXPECT_EQ(m_store->GetRecordCount(), 3);
        reading = ReadCalls();
        {
            FailingCalls failing(reading + k);
            deleted = m_store->DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Kept1");
            EXPECT_EQ(deleted, nsvc::test::FaultCode(FailingCalls::FailedCall()));
        }
        EXPECT_NE(deleted, 0);
        ASSERT_EQ(m_store->GetRecordCount(), 3);
        EXPECT_STREQ(m_store->GetRecord(1)->m_keyPath.Text(), "Software\\Kept1") << "in its place";
        ExpectOldStoreOnDisk();
    }
    HKEY key = Middle();
    FailingCalls past(reads + calls + 1);
    ASSERT_EQ(m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("last"), 5), 0);
    auto other = Reopen();
    other->Load();
    EXPECT_STREQ(other->GetRecord(1)->m_textData.Text(), "last");
}

/// What a store's message names for a failed call of its save.
std::string StepOf(nsvc::test::Call call) {
    using nsvc::test::Call;
    switch (call) {
        case Call::Open:
            return "open";
        case Call::Sync:
            return "flush";
        case Call::Rename:
            return "replace";
        default:
            return "write";
    }
}

TEST_F(SaveFailure, EveryRealCallOfASaveFailsAsWhatItIs) {
    using nsvc::test::FaultyCalls;
    const int reads = ReadCalls(); // before the handle: a load makes it stale
    HKEY key = Middle();
    int calls = nsvc::test::CountCalls([&] {
        m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("counted"), 8);
    });
    // The reading of the file, then create, the write, sync, close, rename; on POSIX the
    // folder's open, sync and close follow.
    ASSERT_GE(calls - reads, 5);
    std::string previous = "counted";
    int afterRename = 0;
    for (int k = reads + 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        m_good = StoreBytes();
        std::string changed = "changed " + std::to_string(k);
        FaultyCalls failing(k);
        LONG rc =
            m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(changed.c_str()),
                              static_cast<DWORD>(changed.size() + 1));
        ASSERT_TRUE(failing.Failed());
        std::string reason = nsvc::platform::ErrorText(nsvc::test::FaultCode(failing.FailedCall()));
        if (failing.FailedAfterRename()) {
            ++afterRename;
            EXPECT_EQ(std::string(m_store->Message()),
                      "DBReg: Saved '" + m_path + "' but cannot make it durable (" + reason + ")");
            auto other = Reopen();
            other->Load();
            ASSERT_EQ(other->GetRecordCount(), 3);
            EXPECT_STREQ(other->GetRecord(1)->m_textData.Text(), changed.c_str())
                << "the new store is in place whole";
            EXPECT_EQ(rc, 0) << "the change is made";
            previous = changed;
        } else {
            EXPECT_EQ(std::string(m_store->Message()), "DBReg: Cannot " +
                                                           StepOf(failing.FailedCall()) + " '" +
                                                           m_path + "' (" + reason + ")");
            EXPECT_EQ(rc, nsvc::test::FaultCode(failing.FailedCall()));
            EXPECT_STREQ(m_store->FindHandle(key)->m_textData.Text(), previous.c_str())
                << "the list holds what the file holds";
            ExpectOldStoreOnDisk(previous.c_str());
        }
        EXPECT_EQ(m_store->Save(0), 0) << "the next save goes through";
    }
    // Only POSIX syncs the folder after the rename (the Windows rename writes through).
    EXPECT_EQ(afterRename, nsvc::test::OnWindows() ? 0 : 3);
}

/// A store object that has just read the file has made none of its records yet: a change whose
/// save fails must leave those records where the file has them, so that a save of the list
/// then writes the file's own bytes again.
TEST_F(SaveFailure, AFailedSaveLeavesTheRecordsNotYetMadeAsTheFileHoldsThem) {
    m_store->Lock();
    for (int i = 0; i < 300; ++i)
        Put(*m_store, ("Software\\Many\\Key" + std::to_string(i)).c_str(), "n", "value");
    ASSERT_EQ(m_store->Unlock(), 0);
    m_good = StoreBytes();
    auto setLonger = [](CQMTRegDB& db) {
        HKEY key = nullptr;
        db.OpenKey(HKEY_LOCAL_MACHINE, "Software\\Many\\Key40", 0, KEY_ALL_ACCESS, &key);
        const char* value = "a value much longer than the one before";
        return db.SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::strlen(value) + 1));
    };
    struct {
        const char* what;
        std::function<LONG(CQMTRegDB&)> change;
        bool opensFirst; ///< the change's own reading comes after an OpenKey's
    } cases[] = {
        {"a value made longer", setLonger, true},
        {"a key deleted",
         [](CQMTRegDB& db) { return db.DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Many\\Key40"); },
         false},
        {"a key created",
         [](CQMTRegDB& db) {
             HKEY key = nullptr;
             return db.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Many\\New", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
         },
         false},
        {"a group deleting, creating and changing",
         [&](CQMTRegDB& db) {
             db.Lock();
             db.DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Many\\Key7");
             HKEY key = nullptr;
             db.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Many\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr);
             setLonger(db);
             return db.Unlock();
         },
         false},
    };
    const int reads = ReadCalls();
    for (const auto& c : cases) {
        for (int k = 1; k <= 5; ++k) { // the save's calls up to its rename
            SCOPED_TRACE(std::string(c.what) + ", failing call " + std::to_string(k));
            auto other = Reopen();
            ASSERT_GT(other->Load(), 0);
            LONG rc = 0;
            {
                FailingCalls failing(reads * (c.opensFirst ? 2 : 1) + k);
                rc = c.change(*other);
                ASSERT_TRUE(FailingCalls::Failed());
            }
            EXPECT_EQ(rc, nsvc::test::FaultCode(FailingCalls::FailedCall()));
            EXPECT_EQ(StoreBytes(), m_good);
            ASSERT_EQ(other->Save(0), 0);
            EXPECT_EQ(StoreBytes(), m_good) << "the list is what the file holds, byte for byte";
        }
    }
}

TEST_F(SaveFailure, ATemporaryFileThatCannotBeRemovedHidesNotTheFailure) {
    using nsvc::test::FaultyCalls;
    FaultyCalls failing(2); // the write
    failing.FailRemoves();
    EXPECT_EQ(m_store->Save(0), -1);
    EXPECT_EQ(std::string(m_store->Message()),
              "DBReg: Cannot write '" + m_path + "' (No space left on device)");
    EXPECT_EQ(StoreBytes(), m_good);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir() + "/store")) {
        unsigned long pid = 0;
        std::string name = entry.path().filename().string();
        if (name == "RDB.dat.lock") continue; // the writers' lock file
        files += 1;
        if (name != "RDB.dat") {
            EXPECT_TRUE(nsvc::platform::IsTempFileOf(name, "RDB.dat", pid)) << name;
        }
    }
    EXPECT_EQ(files, 2) << "the temporary file stays when it cannot be removed";
}

TEST_F(SaveFailure, AStorePathThatIsAFolderGivesTheSameReasonOnBothTargets) {
    std::string path = File("folder");
    std::filesystem::create_directory(path);
    CQMTRegDB store(path.c_str(), 1, 0);
    EXPECT_EQ(store.Save(1), -1);
    EXPECT_EQ(std::string(store.Message()),
              "DBReg: Cannot replace '" + path + "' (Permission denied)");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(SaveFailure, EveryRealCallOfALoadFailsWithoutLosingTheFile) {
    using nsvc::test::FaultyCalls;
    auto load = [&] { return Reopen()->Load(); };
    int calls = nsvc::test::CountCalls(load); // open, size, reads to the end, close
    ASSERT_GE(calls, 4);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        ASSERT_TRUE(nsvc::test::WriteFileBytes(m_path, m_good));
        std::filesystem::remove(m_path + ".bad");
        int rc = 0;
        nsvc::test::Call failed;
        {
            FaultyCalls failing(k);
            rc = load();
            failed = failing.FailedCall();
        }
        if (failed == nsvc::test::Call::Close) {
            EXPECT_EQ(rc, static_cast<int>(m_good.size())) << "a failing close loses nothing";
            EXPECT_EQ(StoreBytes(), m_good);
            continue;
        }
        EXPECT_EQ(rc, failed == nsvc::test::Call::Open ? 2 : 3);
        EXPECT_EQ(nsvc::test::ReadFileBytes(m_path + ".bad"), m_good)
            << "what could not be read is kept aside whole";
    }
}

TEST_F(SaveFailure, AFullDiskIsReportedWithItsReason) {
    const int reads = ReadCalls();
    int calls = 0;
    {
        FailingCalls counting(0);
        m_store->Save(0);
        calls = FailingCalls::Calls();
    }
    m_good = StoreBytes();
    FailingCalls full(2); // the write
    EXPECT_EQ(m_store->Save(0), -1);
    EXPECT_EQ(std::string(m_store->Message()),
              "DBReg: Cannot write '" + m_path + "' (" + std::strerror(ENOSPC) + ")");
    EXPECT_EQ(m_store->GetRecordCount(), 3);
    ExpectOldStoreOnDisk();
    EXPECT_GT(calls, 2);
    HKEY key = Middle();
    FailingCalls fullAgain(reads + 2);
    EXPECT_EQ(m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("lost"), 5),
              ERROR_DISK_FULL);
}

TEST_F(SaveFailure, ASuccessfulSaveClearsTheMessageOfAFailedOne) {
    const int reads = ReadCalls();
    HKEY key = Middle();
    {
        FailingCalls failing(reads + 1); // the save's open
        ASSERT_NE(m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), 0);
    }
    CTxt copy;
    m_store->CopyMessage(copy);
    EXPECT_EQ(std::string(copy.Text()).substr(0, 20), "DBReg: Cannot open '");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2), 0);
        m_store->CopyMessage(copy);
        EXPECT_STREQ(copy.Text(), "") << "a save that went through leaves no old reason";
        EXPECT_STREQ(m_store->Message(), "");
    }
}

/// A folder on a small file system: a tmpfs mounted for the test where the test may mount one
/// (as root on POSIX), or a fresh folder in NSVC_SMALL_DISK (a small file system mounted
/// beforehand: the only way under Wine, whose processes cannot mount).
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& scratch) {
        const char* given = std::getenv("NSVC_SMALL_DISK");
        if (given != nullptr && *given != '\0') {
            m_folder = std::string(given) + "/nsvc-full-disk-test";
            std::filesystem::remove_all(m_folder);
            m_ready = std::filesystem::create_directory(m_folder);
            m_why = "NSVC_SMALL_DISK has no room for a folder";
            return;
        }
        if (nsvc::test::OnWindows()) {
            m_why = "a Windows process cannot mount a small file system; set NSVC_SMALL_DISK";
            return;
        }
        m_folder = scratch;
        std::filesystem::create_directories(m_folder);
        nsvc::test::ChildResult mount = nsvc::test::RunChild(
            "/bin/mount", {"-t", "tmpfs", "-o", "size=256k", "nsvc-small-disk", m_folder});
        m_ready = m_mounted = mount.exitCode == 0;
        m_why = mount.started ? "mount -t tmpfs: " + mount.err : "mount cannot be started";
    }
    ~SmallDisk() {
        if (m_mounted)
            nsvc::test::RunChild("/bin/umount", {"-l", m_folder});
        else if (m_ready)
            std::filesystem::remove_all(m_folder);
    }
    bool Ready() const { return m_ready; }
    const std::string& Folder() const { return m_folder; }
    const std::string& Why() const { return m_why; }

  private:
    std::string m_folder, m_why;
    bool m_ready = false, m_mounted = false;
};

TEST_F(SaveFailure, ASaveThatDoesNotFitOnTheDiskFailsAndKeepsTheOldFile) {
    SmallDisk disk(File("small"));
    if (!disk.Ready()) GTEST_SKIP() << "no small file system here: " << disk.Why();
    const std::string& folder = disk.Folder();
    std::string path = folder + "/RDB.dat";
    CQMTRegDB store(path.c_str(), 1, 0);
    std::string value(20000, 'v');
    HKEY key = nullptr;
    LONG rc = 0;
    std::string before;
    int keys = 0;
    // Keys of 20 KB each are added until a save finds no room (a save needs room for the old
    // file and the new one at once).
    for (; keys < 1000 && rc == 0; ++keys) {
        before = nsvc::test::ReadFileBytes(path);
        std::string name = "Software\\Big" + std::to_string(keys);
        rc = store.CreateKey(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr);
        if (rc == 0) {
            before = nsvc::test::ReadFileBytes(path);
            rc = store.SetValue(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1));
        }
    }
    ASSERT_EQ(rc, ERROR_DISK_FULL) << "after " << keys << " keys: " << store.Message();
    EXPECT_EQ(std::string(store.Message()), "DBReg: Cannot write '" + path + "' (" +
                                                nsvc::platform::ErrorText(ERROR_DISK_FULL) + ")");
    EXPECT_EQ(nsvc::test::ReadFileBytes(path), before) << "the old file stays whole";
    EXPECT_EQ(nsvc::test::TempFilesOf(folder, "RDB.dat"), 0) << "no temporary file is left";
    CQMTRegDB reader(path.c_str(), 1, 0);
    EXPECT_EQ(reader.Load(), static_cast<int>(before.size())) << reader.Message();
}

TEST_F(SaveFailure, AFolderThatCannotHoldFilesIsReportedAsCannotOpen) {
    ASSERT_TRUE(nsvc::test::WriteFileBytes(File("plain"), "x"));
    std::string path = File("plain") + "/RDB.dat";
    CQMTRegDB store(path.c_str(), 1, 0);
    HKEY key = reinterpret_cast<HKEY>(1);
    DWORD disposition = 0;
    LONG rc = store.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Memory", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition);
    // The folder is a file: the code of the file call for a path that leads nowhere.
    EXPECT_TRUE(rc == ERROR_PATH_NOT_FOUND || rc == ERROR_FILE_NOT_FOUND) << rc;
    EXPECT_EQ(key, nullptr);
    std::string message = store.Message();
    EXPECT_EQ(message.substr(0, 22 + path.size()), "DBReg: Cannot open '" + path + "' ");
    EXPECT_EQ(message.back(), ')');
    EXPECT_EQ(store.Save(0), -1);
    EXPECT_EQ(store.GetRecordCount(), 0) << "a restart would find no record either";
}

} // namespace

TEST_F(SaveFailure, AStatusThatCannotBeReadNeverMakesAFreshStoreOverTheFile) {
    // Each status call of a loading fails in turn (no permission on the way, an I/O error):
    // the file is then read as it is, and its records are neither lost nor written over.
    std::vector<nsvc::test::Call> made;
    {
        nsvc::test::FaultyCalls counting(0, nsvc::test::Reach::EveryCall);
        Reopen()->Load();
        made = nsvc::test::FaultyCalls::Made();
    }
    int statuses = 0;
    for (size_t k = 1; k <= made.size(); ++k) {
        if (made[k - 1] != nsvc::test::Call::Status) continue;
        SCOPED_TRACE("failing call " + std::to_string(k));
        ++statuses;
        auto other = Reopen();
        {
            nsvc::test::FaultyCalls failing(static_cast<int>(k), nsvc::test::Reach::EveryCall);
            other->Load();
            EXPECT_TRUE(failing.Failed());
        }
        EXPECT_EQ(other->GetRecordCount(), 3);
        ExpectOldStoreOnDisk();
    }
    EXPECT_GT(statuses, 0) << "a loading reads the file's status";
}
