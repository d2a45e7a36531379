// The store's message read from many threads while other threads' loads and saves change it:
// every copy is one whole message of the store's (never a block being replaced), through the
// store object and through the C interface's entry.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <nativesvc/nativesvc.h>
#include <nativesvc/regdb.h>
#include "support/child_process.h"
#include "support/store_fixture.h"
#include "support/threads.h"

namespace {

constexpr int kReaders = 6;
constexpr int kRounds = 60;
// Copies the readers must have taken before the changes stop: a loaded machine may not run
// them at all during 60 rounds.
constexpr int kCopies = 600;

/// true when \p message is one the changes below can leave: none, or one whole diagnostic.
bool IsWhole(const std::string& message, const std::string& path) {
    return message.empty() || message == "RegDB: " + path + " corrupted1" ||
           message.rfind("DBReg: Cannot open '" + path + "' (", 0) == 0;
}

class StoreMessage : public nsvc::test::StoreTest {};

TEST_F(StoreMessage, CopiesTakenDuringLoadsAndSavesAreWhole) {
    const std::string damaged = nsvc::test::WithWord(std::string(2400, '\0'), 18, 1);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, copies{0};
    nsvc::test::RunTogether(kReaders + 1, [&](int index) {
        if (index == kReaders) {
            // Each round: a damaged file (the load's message), then a save (none).
            const nsvc::test::UntilSeen rounds(kRounds, copies, kCopies);
            for (int i = 0; rounds.More(i); ++i) {
                nsvc::test::WriteFileBytes(m_path, damaged);
                HKEY key = nullptr;
                m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &key);
                m_store->CreateKey(HKEY_LOCAL_MACHINE, "Software\\A", 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &key, nullptr);
            }
            done = true;
            return;
        }
        CTxt copy;
        while (!done) {
            m_store->CopyMessage(copy);
            if (!IsWhole(copy.Text(), m_path)) ++torn;
            ++copies;
        }
    });
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(copies.load(), kCopies);
}

TEST(StoreMessageC, TheCEntryCopiesTheMessageUnderTheStoresLock) {
    // The library's store object on a file of this test's own (its start-up waits for its
    // first use, which is here).
    nsvc::test::TempDir dir;
    const std::string folder = dir.File("store"), path = folder + "/RDB.dat";
    nsvc::test::ScopedEnv env({"NATIVESVC_STORE_FILE=" + path});
    ASSERT_STREQ(RegDB().FilePath(), path.c_str());
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, failures{0}, copies{0};
    int rounds = 0;
    nsvc::test::RunTogether(kReaders + 1, [&](int index) {
        if (index == kReaders) {
            // Saves that fail (no folder) and saves that go through, in turn.
            const nsvc::test::UntilSeen more(kRounds, copies, kCopies);
            for (; more.More(rounds); ++rounds) {
                std::filesystem::remove_all(folder);
                RegDB().Lock();
                failures += RegDB().Save(0) < 0;
                RegDB().Unlock();
                std::filesystem::create_directories(folder);
                RegDB().Lock();
                RegDB().Save(0);
                RegDB().Unlock();
            }
            done = true;
            return;
        }
        std::vector<char> out(4096);
        while (!done) {
            int32_t needed = 0;
            int32_t length =
                nsvc_regstore_message(out.data(), static_cast<int32_t>(out.size()), &needed);
            if (length < 0 || !IsWhole(std::string(out.data(), static_cast<size_t>(length)), path))
                ++torn;
            ++copies;
        }
    });
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(copies.load(), kCopies);
    EXPECT_EQ(failures.load(), rounds) << "every save without its folder fails";
    int32_t needed = -1;
    char out[16] = "stale";
    EXPECT_EQ(nsvc_regstore_message(out, sizeof out, &needed), 0) << "the last save went through";
    EXPECT_STREQ(out, "");
}

} // namespace
