// Grouped changes: the facade calls between Lock and Unlock reach the store file once, at the
// outermost Unlock, with the failure of that one save reported as a change's save reports it
// and the list put back as the file holds it; outside a group every change still saves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "support/faultycalls.h"
#include "support/store_fixture.h"
#include <nativesvc/regdb.h>

namespace {

using nsvc::test::CountCalls;
using nsvc::test::FaultyCalls;

class StoreGroup : public nsvc::test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        PutKept(3);
        m_before = StoreBytes();
    }

    /// The group's changes: \p created new keys with a value each, the value of Kept1 changed
    /// and Kept2 deleted.
    void Changes(int created) {
        for (int i = 0; i < created; ++i) {
            std::string path = "Software\\Grouped\\Key" + std::to_string(i);
            Put(*m_store, path.c_str(), "v", ("value " + std::to_string(i)).c_str());
        }
        HKEY key = nullptr;
        ASSERT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Kept1", 0, KEY_READ, &key), 0);
        ASSERT_EQ(m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("new"), 4),
                  0);
        ASSERT_EQ(m_store->DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Kept2"), 0);
    }

    /// What another store object reads from the file: the records' paths and values in order.
    std::string OnDisk() const {
        auto other = Reopen();
        other->Load();
        std::string all;
        for (int i = 0; i < other->GetRecordCount(); ++i)
            all += std::string(other->GetRecord(i)->m_keyPath.Text()) + "=" +
                   other->GetRecord(i)->m_textData.Text() + ";";
        return all;
    }

    std::string m_before;
};

TEST_F(StoreGroup, ChangesReachTheFileOnceAtTheOutermostUnlock) {
    std::string before = OnDisk();
    // A group's file calls: one reading at its first call (none for a file no writer replaced
    // since) and one save at its end, however many changes it holds.
    int reading = ReadingCalls(*m_store);
    int saving = CountCalls([&] { m_store->Save(0); });
    m_before = StoreBytes();
    int grouped = CountCalls([&] {
        m_store->Lock();
        m_store->Lock(); // groups nest: only the outermost Unlock saves
        Changes(200);
        EXPECT_EQ(m_store->Unlock(), 0);
        EXPECT_EQ(StoreBytes(), m_before) << "nothing saved before the outermost Unlock";
        EXPECT_EQ(m_store->Unlock(), 0);
    });
    EXPECT_EQ(grouped, reading + saving) << "one reading and one save for 402 changes";
    std::string after = OnDisk();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Software\\Grouped\\Key199=value 199;"), std::string::npos);
    EXPECT_NE(after.find("Software\\Kept1=new;"), std::string::npos);
    EXPECT_EQ(after.find("Software\\Kept2="), std::string::npos);
    EXPECT_EQ(m_store->GetRecordCount(), 3 + 200 - 1);
    // The group's list is what its file parses to: a reading changes nothing.
    int count = m_store->GetRecordCount();
    m_store->Load();
    EXPECT_EQ(m_store->GetRecordCount(), count);
}

TEST_F(StoreGroup, OutsideAGroupEveryChangeSaves) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string path = "Software\\Each" + std::to_string(i);
        std::string before = StoreBytes();
        Put(*m_store, path.c_str(), "v", "saved");
        EXPECT_NE(StoreBytes(), before);
        EXPECT_NE(OnDisk().find(path + "=saved;"), std::string::npos);
    }
}

TEST_F(StoreGroup, AFailedSaveAtUnlockIsReportedAndTheListIsTheFiles) {
    // The group's save is the k-th call after its first reading: each of its calls up to the
    // rename fails in turn.
    int reading = ReadingCalls(*m_store);
    int saving = 0;
    {
        FaultyCalls counting(0);
        counting.StopAfterRename();
        ASSERT_EQ(m_store->Save(0), 0);
        saving = FaultyCalls::Calls();
    }
    m_before = StoreBytes();
    std::string before = OnDisk();
    for (int k = 1; k <= saving; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k) + " of the save");
        LONG rc = 0;
        {
            FaultyCalls failing(reading + k);
            failing.StopAfterRename();
            m_store->Lock();
            Changes(5);
            rc = m_store->Unlock();
            ASSERT_TRUE(FaultyCalls::Failed());
            EXPECT_EQ(rc, nsvc::test::FaultCode(FaultyCalls::FailedCall()));
        }
        EXPECT_EQ(std::string(m_store->Message()).substr(0, 14), "DBReg: Cannot ");
        EXPECT_EQ(StoreBytes(), m_before) << "the old file stays";
        // The list as the file holds it: the group's keys gone, Kept1 and Kept2 as they were.
        ASSERT_EQ(m_store->GetRecordCount(), 3);
        EXPECT_EQ(m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\Grouped\\Key0"), nullptr);
        ASSERT_NE(m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\Kept1"), nullptr);
        EXPECT_STREQ(m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\Kept1")->m_textData.Text(),
                     "old 1");
        EXPECT_NE(m_store->FindKey(HKEY_LOCAL_MACHINE, "Software\\Kept2"), nullptr);
        EXPECT_EQ(OnDisk(), before);
    }
    // The next group goes through, and a change after it saves alone again.
    m_store->Lock();
    Changes(1);
    EXPECT_EQ(m_store->Unlock(), 0);
    EXPECT_NE(OnDisk().find("Software\\Kept1=new;"), std::string::npos);
    Put(*m_store, "Software\\After", "v", "alone");
    EXPECT_NE(OnDisk().find("Software\\After=alone;"), std::string::npos);
}

TEST_F(StoreGroup, OnlyTheThreadThatHoldsALockGivesItBack) {
    EXPECT_EQ(m_store->Unlock(), ERROR_NOT_LOCKED) << "no group open";
    m_store->Lock();
    LONG other = 0;
    std::thread([&] { other = m_store->Unlock(); }).join();
    EXPECT_EQ(other, ERROR_NOT_LOCKED) << "another thread's Unlock releases nothing";
    Put(*m_store, "Software\\Held", "v", "x");
    EXPECT_EQ(StoreBytes(), m_before) << "the group is still open";
    EXPECT_EQ(m_store->Unlock(), 0);
    EXPECT_NE(StoreBytes(), m_before);
    EXPECT_EQ(m_store->Unlock(), ERROR_NOT_LOCKED) << "given back once only";
}

} // namespace

namespace {

/// A group's save copies the records not yet made in runs from the file's image: with records
/// made here and there (and two of them changed, one longer and one shorter), the file is what
/// a save of every record writes, and each record not yet made is then made from its new place.
TEST_F(StoreGroup, AGroupsSaveCopiesTheRecordsNotMadeWhereverTheMadeOnesLie) {
    m_store->Lock();
    for (int i = 0; i < 300; ++i) {
        std::string path = "Software\\Run\\Key" + std::to_string(i);
        Put(*m_store, path.c_str(), "v", ("value " + std::to_string(i)).c_str());
    }
    ASSERT_EQ(m_store->Unlock(), 0);
    auto store = Reopen();
    ASSERT_GT(store->Load(), 0);
    for (int i : {0, 7, 150, 302}) ASSERT_NE(store->GetRecord(i), nullptr); // made
    auto set = [&](const char* path, const char* text) {
        HKEY key = nullptr;
        ASSERT_EQ(store->OpenKey(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key), 0);
        ASSERT_EQ(store->SetValue(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(std::strlen(text) + 1)),
                  0);
    };
    store->Lock();
    set("Software\\Run\\Key4", "a value longer than the one it replaces");
    set("Software\\Run\\Key200", "v");
    ASSERT_EQ(store->Unlock(), 0);
    const std::string saved = StoreBytes();
    auto fresh = Reopen();
    ASSERT_EQ(fresh->Load(), static_cast<int>(saved.size()));
    ASSERT_EQ(store->GetRecordCount(), fresh->GetRecordCount());
    for (int i = 0; i < fresh->GetRecordCount(); ++i) {
        SCOPED_TRACE(i);
        const CQMTRegDBVal* mine = store->GetRecord(i);
        const CQMTRegDBVal* theirs = fresh->GetRecord(i);
        EXPECT_STREQ(mine->m_keyPath.Text(), theirs->m_keyPath.Text());
        EXPECT_STREQ(mine->m_textData.Text(), theirs->m_textData.Text());
        EXPECT_EQ(mine->m_stamp.AsInt64(), theirs->m_stamp.AsInt64());
    }
    EXPECT_STREQ(fresh->GetRecord(7)->m_textData.Text(), "a value longer than the one it replaces");
    EXPECT_STREQ(fresh->GetRecord(203)->m_textData.Text(), "v");
    ASSERT_EQ(fresh->Save(0), 0);
    EXPECT_EQ(StoreBytes(), saved) << "a save of every record made writes the same bytes";
}

} // namespace
