// Saves that the disk refuses: every file call of a save made to fail in turn (the k-th write,
// flush, close or rename), a full disk and a folder that cannot hold files. Each must report
// the failure to the caller with the Windows error code of the failed call, leave the list as
// the file holds it, and leave the old store file loadable and unchanged.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <nativesvc/regdb.h>
#include "platform/files.h"
#include "regstore/storeio.h"
#include "support/store_fixture.h"

namespace {

/// Makes the k-th file call of the saves (counted from 1 while it lives) fail with an error
/// number that suits it; k = 0 counts without failing.
class FailingCalls {
  public:
    explicit FailingCalls(int k) {
        s_calls = 0;
        s_failAt = k;
        s_given = 0;
        StoreFileCalls& io = StoreFileCallsInUse();
        io.createTemp = [](const char* t, CTxt& p, std::FILE*& f) {
            return Fails(EACCES) ? EACCES : DefaultStoreFileCalls().createTemp(t, p, f);
        };
        io.write = [](std::FILE* f, const StorePiece* pieces, int n) {
            return Fails(ENOSPC) ? ENOSPC : DefaultStoreFileCalls().write(f, pieces, n);
        };
        io.flush = [](std::FILE* f) { return Fails(EIO) ? EIO : DefaultStoreFileCalls().flush(f); };
        io.close = [](std::FILE* f) {
            if (!Fails(ENOSPC)) return DefaultStoreFileCalls().close(f);
            DefaultStoreFileCalls().close(f); // a failing close still gives the file up
            return ENOSPC;
        };
        io.replace = [](const char* s, const char* t) {
            return Fails(EBUSY) ? EBUSY : DefaultStoreFileCalls().replace(s, t);
        };
    }
    ~FailingCalls() { StoreFileCallsInUse() = DefaultStoreFileCalls(); }
    static int Calls() { return s_calls; }
    /// The error number given by the call that failed, 0 while none did.
    static int Given() { return s_given; }

  private:
    static bool Fails(int err) {
        bool fails = ++s_calls == s_failAt;
        if (fails) s_given = err;
        return fails;
    }
    static inline int s_calls = 0;
    static inline int s_failAt = 0;
    static inline int s_given = 0;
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
        LONG rc = m_store->SetValue(key, "n", 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(changed.c_str()), 0);
        ASSERT_NE(FailingCalls::Given(), 0);
        EXPECT_EQ(rc, nsvc::platform::ErrnoToWindowsError(FailingCalls::Given()));
        EXPECT_EQ(std::string(m_store->Message()).substr(0, 14), "DBReg: Cannot ");
        EXPECT_NE(std::string(m_store->Message()).find("'" + m_path + "'"), std::string::npos);
        ASSERT_NE(m_store->FindHandle(key), nullptr) << "the handle still names the record";
        const CQMTRegDBVal* record = m_store->FindHandle(key);
        EXPECT_STREQ(record->m_textData.Text(), "old 1") << "the list holds what the file holds";
        EXPECT_STREQ(record->m_valueName.Text(), "n");
        ExpectOldStoreOnDisk();
    }
    // Creating and deleting keys: the list follows the file there too.
    for (int k : {1, 3}) {
        SCOPED_TRACE("create and delete, failing call " + std::to_string(k));
        HKEY key = reinterpret_cast<HKEY>(1);
        DWORD disposition = 0;
        FailingCalls failing(k);
        LONG created = m_store->CreateKey(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, &disposition);
        EXPECT_EQ(created, nsvc::platform::ErrnoToWindowsError(FailingCalls::Given()));
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\New"), nullptr);
        EXPECT_EQ(m_store->GetRecordCount(), 3);
        FailingCalls again(k);
        LONG deleted = m_store->DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Kept1");
        EXPECT_EQ(deleted, nsvc::platform::ErrnoToWindowsError(FailingCalls::Given()));
        ASSERT_EQ(m_store->GetRecordCount(), 3);
        EXPECT_STREQ(m_store->GetRecord(1)->m_keyPath.Text(), "Software\\Kept1") << "in its place";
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
    HKEY key = Middle();
    FailingCalls fullAgain(3);
    EXPECT_EQ(m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("lost"), 0),
              ERROR_DISK_FULL);
}

TEST_F(SaveFailure, AFolderThatCannotHoldFilesIsReportedAsCannotOpen) {
    ASSERT_TRUE(nsvc::test::WriteFileBytes(File("plain"), "x"));
    std::string path = File("plain") + "/RDB.dat";
    CQMTRegDB store(path.c_str(), 1, 0);
    HKEY key = reinterpret_cast<HKEY>(1);
    DWORD disposition = 0;
    LONG rc = store.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Memory", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition);
    // The folder is a file: the file call's code for a path that leads nowhere (POSIX says
    // ENOTDIR, the C runtime on Windows ENOENT).
    EXPECT_TRUE(rc == ERROR_PATH_NOT_FOUND || rc == ERROR_FILE_NOT_FOUND) << rc;
    EXPECT_EQ(key, nullptr);
    std::string message = store.Message();
    EXPECT_EQ(message.substr(0, 22 + path.size()), "DBReg: Cannot open '" + path + "' ");
    EXPECT_EQ(message.back(), ')');
    EXPECT_EQ(store.Save(0), -1);
    EXPECT_EQ(store.GetRecordCount(), 0) << "a restart would find no record either";
}

} // namespace
