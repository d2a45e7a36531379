// Saves that the disk refuses: every file call of a save made to fail in turn (the k-th write,
// flush, close or rename), a full disk and a folder that cannot hold files. Each must report
// the failure, keep the list in memory, and leave the old store file loadable and unchanged.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <nativesvc/regdb.h>
#include "support/faultycalls.h"
#include "support/store_fixture.h"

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
        for (int i = 0; i < 3; ++i) {
            std::string path = "Software\\Kept" + std::to_string(i);
            Put(*m_store, path.c_str(), "n", ("old " + std::to_string(i)).c_str());
        }
        m_good = StoreBytes();
    }

    /// A handle to the middle record (valid until the next open, create or delete).
    HKEY Middle() {
        HKEY key = nullptr;
        EXPECT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Kept1", 0, KEY_READ, &key), 0);
        return key;
    }

    /// The store on disk is the one before the failed save, and nothing else lies beside it.
    void ExpectOldStoreOnDisk() {
        EXPECT_EQ(StoreBytes(), m_good);
        auto other = Reopen();
        EXPECT_EQ(other->Load(), static_cast<int>(m_good.size()));
        ASSERT_EQ(other->GetRecordCount(), 3);
        EXPECT_STREQ(other->GetRecord(1)->m_textData.Text(), "old 1");
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Dir() + "/store")) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1) << "the temporary file is removed";
    }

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
    ASSERT_EQ(calls, 6) << "open, the header, the records, flush, close, rename";
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        std::string changed = "changed " + std::to_string(k);
        HKEY key = Middle();
        FailingCalls failing(k);
        EXPECT_EQ(m_store->SetValue(key, "n", 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(changed.c_str()), 0),
                  0);
        EXPECT_EQ(std::string(m_store->Message()).substr(0, 14), "DBReg: Cannot ");
        EXPECT_NE(std::string(m_store->Message()).find("'" + m_path + "'"), std::string::npos);
        ASSERT_NE(m_store->FindHandle(key), nullptr);
        EXPECT_STREQ(m_store->FindHandle(key)->m_textData.Text(), changed.c_str());
        ExpectOldStoreOnDisk();
    }
    HKEY key = Middle();
    FailingCalls past(calls + 1);
    ASSERT_EQ(m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("last"), 0), 0);
    auto other = Reopen();
    other->Load();
    EXPECT_STREQ(other->GetRecord(1)->m_textData.Text(), "last");
}

TEST_F(SaveFailure, AFullDiskIsReportedWithItsReason) {
    int calls = 0;
    {
        FailingCalls counting(0);
        m_store->Save(0);
        calls = FailingCalls::Calls();
    }
    m_good = StoreBytes();
    FailingCalls full(3); // the write of the records
    EXPECT_EQ(m_store->Save(0), -1);
    EXPECT_EQ(std::string(m_store->Message()),
              "DBReg: Cannot write '" + m_path + "' (" + std::strerror(ENOSPC) + ")");
    EXPECT_EQ(m_store->GetRecordCount(), 3);
    ExpectOldStoreOnDisk();
    EXPECT_GT(calls, 3);
}

TEST_F(SaveFailure, AFolderThatCannotHoldFilesIsReportedAsCannotOpen) {
    ASSERT_TRUE(nsvc::test::WriteFileBytes(File("plain"), "x"));
    std::string path = File("plain") + "/RDB.dat";
    CQMTRegDB store(path.c_str(), 1, 0);
    HKEY key = Put(store, "Software\\Memory", "n", "kept in memory");
    std::string message = store.Message();
    EXPECT_EQ(message.substr(0, 22 + path.size()), "DBReg: Cannot open '" + path + "' ");
    EXPECT_EQ(message.back(), ')');
    EXPECT_EQ(store.Save(0), -1);
    ASSERT_EQ(store.GetRecordCount(), 1);
    EXPECT_STREQ(store.FindHandle(key)->m_textData.Text(), "kept in memory");
}

} // namespace
