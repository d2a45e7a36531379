// The store against a hostile neighbourhood: lock files that are not what a writer of ours
// leaves (empty, one byte, huge, a folder, a link to a file of someone else's), a store file
// whose size changes while it is read, and the store file changed by another party in every
// way while several threads of the host read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/filelock.h"
#include "platform/syscalls.h"
#include "support/platform_info.h"
#include "support/store_fixture.h"
#include "support/threads.h"
#include <nativesvc/regdb.h>

namespace {

namespace fs = std::filesystem;
using nsvc::test::ReadFileBytes;
using nsvc::test::WriteFileBytes;

class StoreHostile : public nsvc::test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        PutKept(40);
        m_lockFile = nsvc::platform::LockFileOf(m_path);
    }

    /// The value "n" of Software\Kept<i> as a facade caller reads it, "<missing>" without one.
    static std::string Value(CQMTRegDB& store, int i) {
        HKEY key = nullptr;
        std::string path = "Software\\Kept" + std::to_string(i);
        if (store.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != 0)
            return "<missing>";
        char data[64] = {};
        DWORD length = sizeof data - 1;
        if (store.QueryValue(key, "n", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &length))
            return "<unread>";
        return data;
    }

    static LONG SetText(CQMTRegDB& store, int i, const std::string& text) {
        HKEY key = nullptr;
        std::string path = "Software\\Kept" + std::to_string(i);
        LONG rc = store.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
        if (rc != 0) return rc;
        return store.SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }

    std::string m_lockFile;
};

/// Whatever lies in the lock file's place, a save either works and every other store object
/// sees it, or fails with the file as it was; a file the lock file only leads to (a link to a
/// document of the user's) is never written.
TEST_F(StoreHostile, ALockFileOfAnyShapeNeverCostsAChangeNorAnotherFile) {
    const std::string document = File("document.txt");
    const std::string documentBytes = "a document of the user's, longer than a count's 8 bytes\n";
    const std::string shortDocument = File("short.txt"), shortBytes = "short\n";
    struct {
        const char* what;
        std::function<void()> make;
        bool saves;     ///< false: a save is refused and changes nothing
        bool posixOnly; ///< links that Wine cannot make for a user
    } cases[] = {
        {"an empty lock file", [&] { ASSERT_TRUE(WriteFileBytes(m_lockFile, "")); }, true, false},
        {"a lock file of one byte", [&] { ASSERT_TRUE(WriteFileBytes(m_lockFile, "x")); }, true,
         false},
        {"a huge lock file",
         [&] {
             ASSERT_TRUE(WriteFileBytes(m_lockFile, ""));
             fs::resize_file(m_lockFile, uintmax_t{1} << 30);
         },
         true, false},
        {"a folder in the lock file's place", [&] { fs::create_directory(m_lockFile); }, false,
         false},
        {"a symbolic link to a document", [&] { fs::create_symlink(document, m_lockFile); }, true,
         true},
        {"a symbolic link to the store file itself",
         [&] { fs::create_symlink(m_path, m_lockFile); }, true, true},
        {"a hard link to a document", [&] { fs::create_hard_link(document, m_lockFile); }, true,
         true},
        {"a hard link to a document shorter than a count",
         [&] { fs::create_hard_link(shortDocument, m_lockFile); }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.posixOnly && nsvc::test::OnWindows()) continue;
        ASSERT_TRUE(WriteFileBytes(document, documentBytes));
        ASSERT_TRUE(WriteFileBytes(shortDocument, shortBytes));
        std::error_code ignored;
        fs::remove_all(m_lockFile, ignored);
        c.make();
        auto other = Reopen();
        ASSERT_EQ(Value(*other, 1), "old 1");
        const std::string before = StoreBytes();
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const std::string text = "new " + std::to_string(round);
            LONG rc = SetText(*m_store, 1, text);
            if (!c.saves) {
                EXPECT_NE(rc, 0);
                EXPECT_EQ(StoreBytes(), before);
                EXPECT_EQ(Value(*other, 1), "old 1");
                continue;
            }
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(Value(*other, 1), text) << "another object reads the change";
            ASSERT_EQ(SetText(*other, 2, text), 0);
            EXPECT_EQ(Value(*m_store, 2), text) << "and the first reads the other's";
        }
        EXPECT_EQ(ReadFileBytes(document), documentBytes) << "the document is not the store's";
        EXPECT_EQ(ReadFileBytes(shortDocument), shortBytes) << "nor the short one";
        other.reset();
        fs::remove_all(m_lockFile, ignored);
        ASSERT_EQ(SetText(*m_store, 1, "old 1"), 0);
        ASSERT_EQ(SetText(*m_store, 2, "old 2"), 0);
    }
}

/// Overwrites the file at \p path with \p bytes in place, at once (no emptying first, the same
/// file throughout), as a program that patches it would.
void PatchInPlace(const std::string& path, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Puts \p bytes in \p path's place in one step (a new file renamed over it). Windows refuses
/// the rename while a reader has the file open: it is tried again a while.
void ReplaceWith(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteFileBytes(path + ".next", bytes));
    std::error_code e;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        fs::rename(path + ".next", path, e);
        if (!e) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "cannot replace " << path << ": " << e.message();
}

/// What the size call of an open file adds to the real size, as a file that grows or shrinks
/// between the size and the reading shows it.
std::atomic<int64_t> s_sizeOff{0};

int SizeOff(nsvc::platform::FileHandle file, int64_t& bytes) {
    int rc = nsvc::platform::RealSystemCalls().size(file, bytes);
    bytes = std::max<int64_t>(0, bytes + s_sizeOff);
    return rc;
}

TEST_F(StoreHostile, AFileWhoseSizeChangesWhileItIsReadIsReadWhole) {
    // The size is a hint: a buffer grown to a size too large is cut to what came, one too small
    // goes on to the end, for a new object's buffer and for one kept from the readings before.
    const int64_t size = static_cast<int64_t>(StoreBytes().size());
    struct {
        const char* what;
        int64_t off;
    } cases[] = {{"said shorter by one", -1},
                 {"said shorter by a block", -4096},
                 {"said empty", -size},
                 {"said longer by one", 1},
                 {"said longer by a block", 4096},
                 {"said twice as long", size}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_sizeOff = c.off;
        nsvc::platform::Sys().size = SizeOff;
        auto fresh = Reopen();
        int loaded = fresh->Load(), reloaded = m_store->Load();
        nsvc::platform::Sys() = nsvc::platform::RealSystemCalls();
        EXPECT_EQ(loaded, size) << fresh->Message();
        EXPECT_EQ(reloaded, size) << m_store->Message();
        for (CQMTRegDB* store : {fresh.get(), m_store.get()}) {
            ASSERT_EQ(store->GetRecordCount(), 40);
            for (int i : {0, 17, 39}) EXPECT_EQ(Value(*store, i), "old " + std::to_string(i));
        }
    }
}

/// Several threads of the host read through the facade while another party changes the store
/// file and its lock file in every way it can: each call answers a value some file held (or
/// none while no store file is whole), never garbage; the host survives; and once the file
/// is whole again every reader reads what it holds.
TEST_F(StoreHostile, ReadersSurviveEveryChangeOfTheFilesUnderThem) {
    constexpr int kKeys = 40, kRounds = 100;
    const std::string oldImage = StoreBytes();
    {
        auto other = Reopen();
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(SetText(*other, i, "new " + std::to_string(i)), 0);
    }
    const std::string newImage = StoreBytes();
    ASSERT_EQ(newImage.size(), oldImage.size());
    ReplaceWith(m_path, oldImage);
    const std::string folder = fs::path(m_path).parent_path().string();
    // The store moves and replaces the file meanwhile: a change may find nothing to change.
    std::error_code e;
    auto sweepAside = [&] { // the store keeps damaged files aside: at most 100 of them
        for (const auto& entry : fs::directory_iterator(folder, e))
            if (entry.path().filename().string().find(".bad") != std::string::npos)
                fs::remove(entry.path(), e);
    };
    const std::function<void()> changes[] = {
        [&] { PatchInPlace(m_path, newImage); },
        [&] { PatchInPlace(m_path, oldImage); },
        [&] { fs::resize_file(m_path, oldImage.size() / 2, e); },
        [&] { fs::resize_file(m_path, oldImage.size() + 4096, e); },
        [&] { ReplaceWith(m_path, newImage.substr(0, newImage.size() - 3000)); },
        [&] {
            fs::rename(m_path, m_path + ".away", e);
            fs::create_directory(m_path, e);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fs::remove(m_path, e);
            fs::rename(m_path + ".away", m_path, e);
        },
        [&] {
            fs::permissions(m_path, fs::perms::none, e);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fs::permissions(m_path, fs::perms::owner_read | fs::perms::owner_write, e);
        },
        [&] { ASSERT_TRUE(WriteFileBytes(m_lockFile, "x")); },
        [&] { fs::resize_file(m_lockFile, uintmax_t{1} << 30, e); },
        [&] { fs::resize_file(m_lockFile, 8, e); },
        [&] { ReplaceWith(m_path, newImage); },
    };
    std::atomic<bool> done{false};
    std::atomic<int> garbage{0};
    nsvc::test::RunTogether(5, [&](int thread) {
        if (thread == 0) {
            for (int round = 0; round < kRounds; ++round)
                for (const auto& change : changes) {
                    change();
                    sweepAside();
                    ReplaceWith(m_path, round % 2 ? newImage : oldImage);
                }
            done = true;
            return;
        }
        // Odd threads make OpenKey and QueryValue one step; the others let a reading of another
        // thread come between them, which leaves their handle naming no record.
        const bool step = thread % 2 == 1;
        for (int call = 0; !done && call < 200000; ++call) {
            int i = (call * 7 + thread) % kKeys;
            if (step) m_store->Lock();
            std::string got = Value(*m_store, i), n = std::to_string(i);
            if (step) m_store->Unlock();
            if (got != "old " + n && got != "new " + n && got != "<missing>" &&
                (step || got != "<unread>") && ++garbage < 5)
                ADD_FAILURE() << "key " << i << " read as " << got;
        }
    });
    EXPECT_EQ(garbage.load(), 0);
    sweepAside();
    ReplaceWith(m_path, newImage);
    auto fresh = Reopen();
    for (int i = 0; i < kKeys; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Value(*m_store, i), "new " + std::to_string(i));
        EXPECT_EQ(Value(*fresh, i), "new " + std::to_string(i));
    }
}

} // namespace
