// The registry facade from many threads at once: on the store, creates, sets, reads and deletes
// of several threads leave the list and the file holding every thread's values; passed through,
// the registry's own calls (our POSIX registry, or Wine's) stay consistent too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include <nativesvc/regdb.h>
#include "support/registry_sandbox.h"
#include "support/store_fixture.h"
#include "support/threads.h"

namespace {

using nsvc::test::RunTogether;

constexpr int kThreads = 6;
constexpr int kRounds = 12;

std::string KeyPath(int thread, int round) {
    return "Software\\Threads\\T" + std::to_string(thread) + "\\K" + std::to_string(round);
}

std::string ValueText(int thread, int round) {
    return "value of " + std::to_string(thread) + "-" + std::to_string(round);
}

/// The REG_SZ value behind \p key, or the error code as "error N".
std::string Read(CQMTRegDB& store, HKEY key) {
    char data[200] = "";
    DWORD type = 0, length = sizeof data;
    LONG rc = store.QueryValue(key, "name", nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
    return rc == ERROR_SUCCESS ? std::string(data) : "error " + std::to_string(rc);
}

LONG Set(CQMTRegDB& store, HKEY key, const std::string& text) {
    return store.SetValue(key, "name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

class StoreThreadsTest : public nsvc::test::StoreTest {
  protected:
    /// One thread's round: a new key and its value as one step between Lock and Unlock, then
    /// single calls that other threads' calls come between.
    void Round(CQMTRegDB& store, int t, int i, std::vector<std::string>& faults) {
        std::string path = KeyPath(t, i), text = ValueText(t, i);
        HKEY key = nullptr;
        DWORD disposition = 0;
        store.Lock();
        LONG rc = store.CreateKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition);
        if (rc != 0 || disposition != REG_CREATED_NEW_KEY) faults.push_back("create " + path);
        if (Set(store, key, text) != 0) faults.push_back("set " + path);
        if (Read(store, key) != text) faults.push_back("read back " + path);
        store.Unlock();
        // Alone, a handle may go stale when another thread's call reloads the list; then it is
        // no record's and the registry refuses it. It never reads another record's value.
        if (store.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != 0)
            faults.push_back("open " + path);
        std::string seen = Read(store, key);
        if (seen != text && seen != "error " + std::to_string(ERROR_INVALID_HANDLE))
            faults.push_back("read " + path + ": " + seen);
        std::string gone = path + "\\Gone";
        if (store.CreateKey(HKEY_LOCAL_MACHINE, gone.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition) != 0 ||
            store.DeleteKey(HKEY_LOCAL_MACHINE, gone.c_str()) != 0)
            faults.push_back("create and delete " + gone);
    }
};

TEST_F(StoreThreadsTest, EveryThreadsKeysAndValuesAreKept) {
    std::unique_ptr<CQMTRegDB> store = Reopen(2); // verbosity 2: each call logs under the lock
    std::vector<std::string> faults[kThreads];
    RunTogether(kThreads, [&](int t) {
        for (int i = 0; i < kRounds; ++i) Round(*store, t, i, faults[t]);
    });
    for (const auto& list : faults)
        for (const std::string& f : list) ADD_FAILURE() << f;
    // What the file holds, as another process would load it.
    std::unique_ptr<CQMTRegDB> later = Reopen();
    HKEY key = nullptr;
    ASSERT_EQ(later->OpenKey(HKEY_LOCAL_MACHINE, KeyPath(0, 0).c_str(), 0, KEY_READ, &key), 0);
    EXPECT_EQ(later->GetRecordCount(), kThreads * kRounds);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i) {
            const CQMTRegDBVal* record = later->FindKey(HKEY_LOCAL_MACHINE, KeyPath(t, i).c_str());
            ASSERT_NE(record, nullptr) << KeyPath(t, i);
            EXPECT_STREQ(record->m_textData.Text(), ValueText(t, i).c_str());
        }
}

/// A store just read makes its records when they are first touched: threads that touch the same
/// ones at once (by place, by path, by handle) each get the one record made for that place.
TEST_F(StoreThreadsTest, ThreadsTouchingRecordsNotYetMadeShareOneRecordEach) {
    constexpr int kKeys = 400;
    m_store->Lock(); // one save for them all
    for (int i = 0; i < kKeys; ++i)
        Put(*m_store, KeyPath(i % kThreads, i).c_str(), "name", ValueText(0, i).c_str());
    ASSERT_EQ(m_store->Unlock(), 0);
    std::unique_ptr<CQMTRegDB> store = Reopen();
    ASSERT_GT(store->Load(), 0);
    ASSERT_EQ(store->GetRecordCount(), kKeys);
    std::vector<const CQMTRegDBVal*> seen[kThreads];
    std::vector<std::string> faults[kThreads];
    RunTogether(kThreads, [&](int t) {
        seen[t].assign(kKeys, nullptr);
        for (int n = 0; n < kKeys; ++n) {
            int i = t % 2 == 0 ? n : kKeys - 1 - n; // half the threads from each end
            std::string path = KeyPath(i % kThreads, i);
            const CQMTRegDBVal* found =
                t % 3 == 0 ? store->FindKey(HKEY_LOCAL_MACHINE, path.c_str()) : store->GetRecord(i);
            seen[t][static_cast<size_t>(i)] = found;
            if (found == nullptr || found->m_keyPath.Text() != path)
                faults[t].push_back("record " + std::to_string(i));
            else if (store->FindHandle(reinterpret_cast<HKEY>(found->Handle())) != found)
                faults[t].push_back("handle of " + std::to_string(i));
        }
    });
    for (const auto& list : faults)
        for (const std::string& f : list) ADD_FAILURE() << f;
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    for (int i = 0; i < kKeys; ++i)
        EXPECT_STREQ(store->GetRecord(i)->m_textData.Text(), ValueText(0, i).c_str());
}

TEST(RegistryThreadsTest, PassedThroughCallsStayConsistent) {
    nsvc::test::PrivateRegistry registry;
    CQMTRegDB store("unused", 0, 0); // not in use: every call goes to the registry
    const std::string base = nsvc::test::UniqueTestKey("threads");
    std::vector<std::string> faults[kThreads], made;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i)
            made.push_back(base + "\\T" + std::to_string(t) + "\\K" + std::to_string(i));
    RunTogether(kThreads, [&](int t) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string& path = made[static_cast<size_t>(t * kRounds + i)];
            HKEY key = nullptr;
            DWORD disposition = 0;
            if (store.CreateKey(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition) != 0) {
                faults[t].push_back("create " + path);
                continue;
            }
            if (Set(store, key, ValueText(t, i)) != 0) faults[t].push_back("set " + path);
            nsvc::platform::RegCloseKey(key);
            if (store.OpenKey(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0) {
                faults[t].push_back("open " + path);
                continue;
            }
            std::string seen = Read(store, key);
            if (seen != ValueText(t, i)) faults[t].push_back("read " + path + ": " + seen);
            nsvc::platform::RegCloseKey(key);
        }
    });
    for (const auto& list : faults)
        for (const std::string& f : list) ADD_FAILURE() << f;
    nsvc::test::DeleteKeys(HKEY_CURRENT_USER, made, "Software\\nsvc-test");
}

} // namespace
