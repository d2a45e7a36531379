// The store file on the real file system: its layout byte by byte, what loads and what does
// not, damaged files kept aside and replaced, and a file written by one process loaded in another.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include <nativesvc/regdb.h>
#include "regstore/storeimage.h"
#include "support/child_process.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/store_fixture.h"

namespace {

using namespace std::string_literals;
using nsvc::test::CountedScrambled;
using nsvc::test::HeaderWord;
using nsvc::test::LittleEndian;
using nsvc::test::ReadFileBytes;
using nsvc::test::WithWord;
using nsvc::test::WriteFileBytes;
constexpr int kKey = storeformat::kDefaultScrambleKey;

class StoreFile : public nsvc::test::StoreTest {
  protected:
    /// The stamp of the first record of a fresh load of the file, as its six file bytes.
    std::string FirstStampBytes() {
        auto other = Reopen();
        other->Load();
        const DateTime& s = other->GetRecord(0)->m_stamp;
        return std::string{static_cast<char>(s.m_year),   static_cast<char>(s.m_month),
                           static_cast<char>(s.m_day),    static_cast<char>(s.m_hour),
                           static_cast<char>(s.m_minute), static_cast<char>(s.m_second)};
    }
};

TEST_F(StoreFile, WithoutAFileTheFirstOpenLeavesAnEmptyStore) {
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &key),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    std::string file = StoreBytes();
    ASSERT_EQ(file.size(), 2400u);
    EXPECT_EQ(HeaderWord(file, 312), storeformat::kCountOffset);
    EXPECT_EQ(HeaderWord(file, 18), storeformat::kIntegrityValue1);
    EXPECT_EQ(HeaderWord(file, 218), storeformat::kIntegrityValue2);
    for (int word : {0, 17, 19, 311, 599}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(HeaderWord(file, word) & ~0x03FF03FFu, 0u) << "filler holds two 10-bit numbers";
    }
    EXPECT_EQ(m_store->Load(), 2400);
    EXPECT_EQ(m_store->GetRecordCount(), 0);
}

TEST_F(StoreFile, ATextRecordIsFortyBytesLaidOutInOrder) {
    Put(*m_store, "Soft", "", "abc");
    std::string file = StoreBytes();
    ASSERT_EQ(file.size(), 2440u);
    EXPECT_EQ(HeaderWord(file, 312), storeformat::kCountOffset + 1);
    std::string record = file.substr(2400);
    std::string expected = "\x02\x00\x00\x80\xFF\xFF\xFF\xFF"s + CountedScrambled("Soft", kKey) +
                           "\x01\x00\x00\x00\x00"s + FirstStampBytes() + "\0\0\0\0"s +
                           CountedScrambled("abc", kKey);
    EXPECT_EQ(record, expected);
    EXPECT_EQ(file.find("Soft"), std::string::npos) << "texts are stored scrambled";

    // One record appended to an open file is the same 40 bytes.
    std::string single = File("single");
    std::FILE* out = std::fopen(single.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(m_store->GetRecord(0)->WriteRecord(out, kKey), 40);
    std::fclose(out);
    EXPECT_EQ(ReadFileBytes(single), expected);
}

TEST_F(StoreFile, BinaryDataIsStoredRawAfterItsLength) {
    HKEY key = Put(*m_store, "Bin", "raw", "");
    const BYTE data[5] = {0x00, 0x01, 0x7F, 0xFE, 0xFF};
    ASSERT_EQ(m_store->SetValue(key, "raw", 0, REG_BINARY, data, 5), 0);
    std::string file = StoreBytes();
    std::string tail = "\x05\x00\x00\x00"s + std::string(reinterpret_cast<const char*>(data), 5);
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    EXPECT_EQ(file.size(), 2400u + 8 + (4 + 4) + (4 + 4) + 6 + 4 + 5);
}

TEST_F(StoreFile, RecordsComeBackInOrderWithCaseAndEveryField) {
    Put(*m_store, "Software\\Zeta", "first", "one");
    Put(*m_store, "SOFTWARE\\alpha", "Second", "two, with \x01 and \xE9");
    HKEY key = Put(*m_store, "software\\Mid\\Deep", "third", "");
    const BYTE data[3] = {9, 0, 9};
    ASSERT_EQ(m_store->SetValue(key, "third", 0, REG_BINARY, data, 3), 0);
    auto other = Reopen();
    ASSERT_EQ(other->Load(), static_cast<int>(StoreBytes().size()));
    ASSERT_EQ(other->GetRecordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CQMTRegDBVal* mine = m_store->GetRecord(i);
        const CQMTRegDBVal* theirs = other->GetRecord(i);
        EXPECT_EQ(theirs->m_root, mine->m_root);
        EXPECT_STREQ(theirs->m_keyPath.Text(), mine->m_keyPath.Text());
        EXPECT_STREQ(theirs->m_valueName.Text(), mine->m_valueName.Text());
        EXPECT_STREQ(theirs->m_textData.Text(), mine->m_textData.Text());
        EXPECT_EQ(theirs->m_dataLength, mine->m_dataLength);
        EXPECT_EQ(theirs->m_stamp.AsInt64(), mine->m_stamp.AsInt64());
    }
    EXPECT_STREQ(other->GetRecord(1)->m_keyPath.Text(), "SOFTWARE\\alpha");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(other->GetRecord(2)->m_byteData), 3),
              "\x09\0\x09"s);
}

TEST_F(StoreFile, FillerMayChangeButIntegrityWordsMayNot) {
    Put(*m_store, "Software\\Kept", "n", "v");
    const std::string good = StoreBytes();
    struct {
        int word;
        bool loads;
    } cases[] = {{0, true},   {17, true},  {19, true},  {311, true},
                 {599, true}, {18, false}, {218, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::string changed = WithWord(good, c.word, HeaderWord(good, c.word) ^ 0x00400000u);
        ASSERT_TRUE(WriteFileBytes(m_path, changed));
        size_t logEnd = nsvc::test::LogEnd();
        int result = m_store->Load();
        if (c.loads) {
            EXPECT_EQ(result, static_cast<int>(good.size()));
            EXPECT_EQ(m_store->GetRecordCount(), 1);
            continue;
        }
        std::string corrupted = "RegDB: " + m_path + " corrupted1";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(m_store->GetRecordCount(), 0);
        EXPECT_STREQ(m_store->Message(), corrupted.c_str());
        std::vector<std::string> log = nsvc::test::LogMessages("RegDB", logEnd);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], corrupted);
        EXPECT_EQ(StoreBytes().size(), 2400u);
        EXPECT_EQ(ReadFileBytes(m_path + ".bad"), changed) << "the damaged file is kept aside";
    }
}

/// Files that announce more than they hold: each must be refused without reading past its end.
TEST_F(StoreFile, FilesThatRunPastTheirEndAreKeptAsideAndReplaced) {
    Put(*m_store, "Software\\Some", "name", "value");
    const std::string good = StoreBytes();
    const size_t record = 2400;
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than the header", good.substr(0, 100)},
        {"header only, one record announced", good.substr(0, 2400)},
        {"two records announced, one there", WithWord(good, 312, storeformat::kCountOffset + 2)},
        {"record count wraps", WithWord(good, 312, storeformat::kCountOffset - 1 + 0x80000000u)},
        {"a count far larger than the file", WithWord(good, 312, 0xFFFFFFFFu)},
        {"cut inside the root", good.substr(0, record + 5)},
        {"key path count past the end",
         good.substr(0, record + 8) + LittleEndian(0xFFFFFFF0u, 4) + good.substr(record + 12)},
        {"cut inside the stamp", good.substr(0, record + 8 + 4 + 14 + 4 + 5 + 3)},
        {"binary length past the end",
         good.substr(0, record + 8 + 18 + 9 + 6) + LittleEndian(0x7FFFFFF0u, 4) + "abc"},
        {"text count past the end", good.substr(0, good.size() - 10) + LittleEndian(50, 4) + "xy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(m_path, c.bytes));
        EXPECT_EQ(m_store->Load(), 0);
        EXPECT_EQ(m_store->GetRecordCount(), 0);
        EXPECT_STREQ(m_store->Message(), ("RegDB: " + m_path + " corrupted2").c_str());
        EXPECT_EQ(ReadFileBytes(m_path + ".bad"), c.bytes);
        EXPECT_EQ(StoreBytes().size(), 2400u);
        EXPECT_EQ(m_store->Load(), 2400);
    }
}

TEST_F(StoreFile, AnEmptyFileBecomesAFreshStore) {
    ASSERT_TRUE(WriteFileBytes(m_path, ""));
    EXPECT_EQ(m_store->Load(), 1);
    EXPECT_EQ(StoreBytes().size(), 2400u);
    EXPECT_FALSE(nsvc::test::Exists(m_path + ".bad"));
}

TEST_F(StoreFile, AReadOnlyStoreFileIsStillReplacedAndStaysReadOnly) {
    namespace fs = std::filesystem;
    auto writable = [&] {
        return (fs::status(m_path).permissions() & fs::perms::owner_write) != fs::perms::none;
    };
    Put(*m_store, "Software\\One", "n", "1");
    ASSERT_EQ(nsvc::platform::SetFileReadOnly(m_path.c_str()), 0);
    ASSERT_FALSE(writable());
    Put(*m_store, "Software\\Two", "n", "2");
    auto other = Reopen();
    other->Load();
    EXPECT_EQ(other->GetRecordCount(), 2);
    EXPECT_FALSE(writable()) << "the save keeps the file's read-only mark";
    ASSERT_EQ(nsvc::platform::SetFileNormal(m_path.c_str()), 0);
    Put(*m_store, "Software\\Three", "n", "3");
    EXPECT_TRUE(writable()) << "and a writable file stays writable";
}

TEST_F(StoreFile, SavesWithoutFreshKeepTheHeaderButWord312) {
    ASSERT_EQ(m_store->Save(0), 0);
    std::string before = StoreBytes();
    Put(*m_store, "Software\\New", "n", "v");
    ASSERT_EQ(m_store->Save(0), 0);
    std::string after = StoreBytes();
    for (int word = 0; word < 600; ++word) {
        if (word == 312) continue;
        ASSERT_EQ(HeaderWord(after, word), HeaderWord(before, word)) << word;
    }
    EXPECT_EQ(HeaderWord(after, 312), HeaderWord(before, 312) + 1);
    // A header that was read is written back as it was.
    auto other = Reopen();
    other->Load();
    ASSERT_EQ(other->Save(0), 0);
    EXPECT_EQ(StoreBytes(), after);
}

TEST_F(StoreFile, ARecordChangedAfterASaveIsWrittenWithItsNewBytes) {
    // Saves copy the bytes a record kept from the save before: each change must show anyway,
    // also one of the same length and one made to a field directly.
    Put(*m_store, "Software\\Kept", "name", "before");
    Put(*m_store, "Software\\Other", "o", "same");
    HKEY key = nullptr; // the handle of the first Put named no record after the second
    ASSERT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_ALL_ACCESS, &key), 0);
    auto fresh = [&] {
        std::string image = StoreBytes().substr(0, 2400);
        for (int i = 0; i < m_store->GetRecordCount(); ++i)
            StoreRecordBytes::Append(*m_store->GetRecord(i), image, kKey);
        return image;
    };
    ASSERT_EQ(m_store->SetValue(key, "NAME", 0, REG_SZ, reinterpret_cast<const BYTE*>("after!"), 7),
              0);
    std::string file = StoreBytes();
    EXPECT_EQ(file, fresh());
    EXPECT_NE(file.find(CountedScrambled("after!", kKey)), std::string::npos);
    EXPECT_EQ(file.find(CountedScrambled("before", kKey)), std::string::npos);

    const BYTE data[3] = {1, 2, 3}, other[3] = {1, 2, 4};
    ASSERT_EQ(m_store->SetValue(key, "NAME", 0, REG_BINARY, data, 3), 0);
    EXPECT_EQ(StoreBytes(), fresh());
    ASSERT_EQ(m_store->SetValue(key, "NAME", 0, REG_BINARY, other, 3), 0);
    file = StoreBytes();
    EXPECT_NE(file.find("\x03\x00\x00\x00\x01\x02\x04"s), std::string::npos);
    EXPECT_EQ(StoreBytes(), fresh());

    CQMTRegDBVal* record = m_store->GetRecord(1);
    record->m_valueName = "p";
    record->m_stamp.Set(20240305, 140709);
    record->m_root = 0xFFFFFFFF80000001ull;
    ASSERT_EQ(m_store->Save(0), 0);
    file = StoreBytes();
    EXPECT_EQ(file, fresh());
    EXPECT_NE(file.find(CountedScrambled("p", kKey)), std::string::npos);
    auto again = Reopen();
    ASSERT_EQ(again->Load(), static_cast<int>(file.size()));
    EXPECT_STREQ(again->GetRecord(1)->m_valueName.Text(), "p");
    EXPECT_EQ(again->GetRecord(1)->m_root, 0xFFFFFFFF80000001ull);
}

TEST_F(StoreFile, AFileWrittenByAnotherProcessLoadsHere) {
    ASSERT_EQ(
        nsvc::test::RunChild(nsvc::test::HelperProgram("regstore_child"), {"write", m_path, "25"})
            .exitCode,
        0);
    ASSERT_EQ(m_store->Load(), static_cast<int>(StoreBytes().size()));
    ASSERT_EQ(m_store->GetRecordCount(), 25);
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        const CQMTRegDBVal* record = m_store->GetRecord(i);
        EXPECT_EQ(record->m_keyPath.Text(), "Software\\Child\\K" + std::to_string(i));
        EXPECT_EQ(record->m_textData.Text(), "value " + std::to_string(i));
        EXPECT_TRUE(record->m_stamp.IsValid());
    }
}

} // namespace

namespace {

/// Every field of every record of \p a and \p b is the same.
void ExpectSameRecords(const CQMTRegDB& a, const CQMTRegDB& b) {
    ASSERT_EQ(a.GetRecordCount(), b.GetRecordCount());
    for (int i = 0; i < a.GetRecordCount(); ++i) {
        SCOPED_TRACE(i);
        const CQMTRegDBVal* x = a.GetRecord(i);
        const CQMTRegDBVal* y = b.GetRecord(i);
        EXPECT_EQ(x->m_root, y->m_root);
        EXPECT_STREQ(x->m_keyPath.Text(), y->m_keyPath.Text());
        EXPECT_STREQ(x->m_valueName.Text(), y->m_valueName.Text());
        EXPECT_STREQ(x->m_textData.Text(), y->m_textData.Text());
        EXPECT_EQ(x->m_dataLength, y->m_dataLength);
        if (x->m_dataLength > 0 && x->m_dataLength == y->m_dataLength) {
            EXPECT_EQ(std::memcmp(x->m_byteData, y->m_byteData, x->m_dataLength), 0);
        }
        EXPECT_EQ(x->m_stamp.AsInt64(), y->m_stamp.AsInt64());
    }
}

} // namespace

/// Another process changes the file; the reload parses only what changed, keeps the other
/// records (with new handles) and must give what a reading of the whole file gives.
TEST_F(StoreFile, AReloadAfterAnotherProcessChangedTheFileGivesWhatAFullReadGives) {
    const char* paths[] = {"S\\R0", "S\\R1", "S\\R2", "S\\R3", "S\\R4", "S\\R5"};
    for (const char* path : paths) Put(*m_store, path, "n", "value");
    struct Step {
        const char* what;
        std::string op, path, value;
        int kept; ///< index in the reloaded list of a record that was not touched, or -1
    } steps[] = {
        {"same length in the middle", "set", "S\\R2", "VALUE", 0},
        {"longer in the middle", "set", "S\\R3", "a much longer value than before", 5},
        {"shorter at the start", "set", "S\\R0", "v", 4},
        {"at the end", "set", "S\\R5", "the last one", 1},
        {"binary", "bin", "S\\R1", "\x01\x02", 3},
        {"a key added", "create", "S\\New", "", 2},
        {"the first deleted", "delete", "S\\R0", "", 1},
        {"one in the middle deleted", "delete", "S\\R3", "", 0},
        {"the last deleted", "delete", "S\\New", "", 2},
        {"nothing changed", "none", "", "", 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(m_store->Load(), static_cast<int>(StoreBytes().size()));
        std::vector<HKEY> before;
        std::vector<const CQMTRegDBVal*> objects;
        for (int i = 0; i < m_store->GetRecordCount(); ++i) {
            before.push_back(reinterpret_cast<HKEY>(m_store->GetRecord(i)->Handle()));
            objects.push_back(m_store->GetRecord(i));
        }
        auto other = Reopen();
        other->Load();
        if (step.op == "set" || step.op == "bin") {
            HKEY key = nullptr;
            ASSERT_EQ(
                other->OpenKey(HKEY_LOCAL_MACHINE, step.path.c_str(), 0, KEY_ALL_ACCESS, &key), 0);
            DWORD type = step.op == "set" ? REG_SZ : REG_BINARY;
            ASSERT_EQ(other->SetValue(key, "m", 0, type,
                                      reinterpret_cast<const BYTE*>(step.value.c_str()),
                                      static_cast<DWORD>(step.value.size())),
                      0);
        } else if (step.op == "create") {
            Put(*other, step.path.c_str(), "n", "new");
        } else if (step.op == "delete") {
            ASSERT_EQ(other->DeleteKey(HKEY_LOCAL_MACHINE, step.path.c_str()), 0);
        }
        ASSERT_EQ(m_store->Load(), static_cast<int>(StoreBytes().size()));
        auto full = Reopen();
        ASSERT_EQ(full->Load(), static_cast<int>(StoreBytes().size()));
        ExpectSameRecords(*m_store, *full);
        for (HKEY old : before)
            EXPECT_EQ(m_store->FindHandle(old), nullptr) << "every handle is new after a reload";
        const CQMTRegDBVal* kept = m_store->GetRecord(step.kept);
        EXPECT_NE(std::find(objects.begin(), objects.end(), kept), objects.end())
            << "an untouched record is kept, not parsed again";
    }
}

/// Changes far apart in a file of many blocks: a reload parses the changed records alone, and a
/// pair that keeps the file's size but moves the records between them reads as a full read.
TEST_F(StoreFile, AReloadParsesOnlyTheRecordsThatChangedHoweverFarApart) {
    constexpr int kCount = 2000;
    m_store->Lock();
    for (int i = 0; i < kCount; ++i)
        Put(*m_store, ("Software\\Wide\\Key" + std::to_string(i)).c_str(), "n", "value 12");
    ASSERT_EQ(m_store->Unlock(), 0);
    struct {
        const char* what;
        int first, last;
        const char *firstValue, *lastValue;
        bool keepsOthers; ///< the records between the two are kept, not parsed again
    } cases[] = {
        {"same lengths, far apart", 3, kCount - 4, "VALUE 12", "value 13", true},
        {"one longer, one shorter: the size kept", 10, kCount - 10, "value 123", "value 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(m_store->Load(), 0);
        std::vector<const CQMTRegDBVal*> objects;
        for (int i = 0; i < m_store->GetRecordCount(); ++i)
            objects.push_back(m_store->GetRecord(i));
        auto other = Reopen();
        other->Load();
        other->Lock();
        for (auto [index, value] : {std::pair{c.first, c.firstValue}, {c.last, c.lastValue}}) {
            HKEY key = reinterpret_cast<HKEY>(other->GetRecord(index)->Handle());
            ASSERT_EQ(other->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                      static_cast<DWORD>(std::strlen(value) + 1)),
                      0);
        }
        ASSERT_EQ(other->Unlock(), 0);
        ASSERT_EQ(m_store->Load(), static_cast<int>(StoreBytes().size()));
        auto full = Reopen();
        ASSERT_GT(full->Load(), 0);
        ExpectSameRecords(*m_store, *full);
        int kept = 0;
        for (int i = 0; i < m_store->GetRecordCount(); ++i)
            kept += m_store->GetRecord(i) == objects[static_cast<size_t>(i)];
        if (c.keepsOthers) {
            EXPECT_EQ(kept, kCount - 2) << "the two changed records alone";
        }
        EXPECT_STREQ(m_store->GetRecord(c.last)->m_textData.Text(), c.lastValue);
    }
}

/// A file of the list's size read over the image of the reading before: the records in the
/// blocks that differ are taken again, those made and those not made yet alike, and lookups
/// find the new values whether the path table was made before the reading or not.
TEST_F(StoreFile, AReloadOfASameSizeFileTakesTheChangedRecordsMadeOrNot) {
    constexpr int kCount = 300;
    auto path = [](int i) { return "Software\\Place\\Key" + std::to_string(i); };
    m_store->Lock();
    for (int i = 0; i < kCount; ++i) Put(*m_store, path(i).c_str(), "n", "value aa");
    ASSERT_EQ(m_store->Unlock(), 0);
    struct {
        const char* what;
        bool tableFirst; ///< lookups made the path table before the other process's change
        const char* value;
    } cases[] = {{"no table yet", false, "value bb"}, {"a table made", true, "value cc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = Reopen();
        ASSERT_GT(reader->Load(), 0);
        if (c.tableFirst) {
            ASSERT_NE(reader->FindKey(HKEY_LOCAL_MACHINE, path(1).c_str()), nullptr);
            ASSERT_NE(reader->FindKey(HKEY_LOCAL_MACHINE, path(2).c_str()), nullptr);
        }
        const CQMTRegDBVal* made = reader->GetRecord(0);
        const CQMTRegDBVal* kept = reader->GetRecord(kCount / 3);
        auto writer = Reopen();
        writer->Lock();
        for (int i : {0, kCount / 2, kCount - 1}) {
            HKEY key = nullptr;
            ASSERT_EQ(writer->OpenKey(HKEY_LOCAL_MACHINE, path(i).c_str(), 0, KEY_ALL_ACCESS, &key),
                      0);
            ASSERT_EQ(
                writer->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value), 9),
                0);
        }
        ASSERT_EQ(writer->Unlock(), 0);
        ASSERT_EQ(reader->Load(), static_cast<int>(StoreBytes().size()));
        EXPECT_EQ(reader->GetRecord(kCount / 3), kept) << "a record of a block alike is kept";
        EXPECT_NE(reader->GetRecord(0), made);
        for (int i : {0, kCount / 2, kCount - 1}) {
            const CQMTRegDBVal* found = reader->FindKey(HKEY_LOCAL_MACHINE, path(i).c_str());
            ASSERT_NE(found, nullptr) << i;
            EXPECT_STREQ(found->m_textData.Text(), c.value);
            EXPECT_EQ(found, reader->GetRecord(i));
        }
        auto full = Reopen();
        ASSERT_GT(full->Load(), 0);
        ExpectSameRecords(*reader, *full);
    }
}

/// A reading that fails at any of its calls leaves no record behind the file: the list is what
/// a reading of the whole file gives, of the changed file or of the fresh one put in its place.
TEST_F(StoreFile, AReloadFailingAtAnyCallHoldsWhatTheFileHolds) {
    for (int i = 0; i < 200; ++i)
        Put(*m_store, ("Software\\Fail\\Key" + std::to_string(i)).c_str(), "n", "value 00");
    bool reached = true;
    for (int k = 1; reached && k < 80; ++k) {
        SCOPED_TRACE("call " + std::to_string(k));
        ASSERT_GT(m_store->Load(), 0);
        auto writer = Reopen();
        HKEY key = nullptr;
        std::string value = "value " + std::to_string(10 + k % 90);
        ASSERT_EQ(
            writer->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Fail\\Key150", 0, KEY_ALL_ACCESS, &key),
            0);
        ASSERT_EQ(
            writer->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), 9),
            0);
        {
            nsvc::test::FaultyCalls faults(k);
            m_store->Load();
            reached = nsvc::test::FaultyCalls::Failed();
        }
        auto full = Reopen();
        full->Load();
        ExpectSameRecords(*m_store, *full);
        if (full->GetRecordCount() == 0) // the fresh store in place: the records again
            for (int i = 0; i < 200; ++i)
                Put(*m_store, ("Software\\Fail\\Key" + std::to_string(i)).c_str(), "n", "value 00");
    }
    EXPECT_FALSE(reached) << "every call of the reading was made to fail";
}

/// A file of the list's own size whose change moved a record's end (a count made larger) is
/// damage, whichever way the reload compares it.
TEST_F(StoreFile, ASameSizeFileWithARecordRunningOnIsDamaged) {
    for (int i = 0; i < 40; ++i)
        Put(*m_store, ("Software\\Same\\Key" + std::to_string(i)).c_str(), "n", "v");
    const std::string bytes = StoreBytes();
    // The last record's text count (its last 6 bytes are the count and "v\0"), made 4 larger.
    std::string damaged = bytes.substr(0, bytes.size() - 6) + LittleEndian(6, 4) + "x";
    damaged.resize(bytes.size(), 'x');
    for (bool made : {true, false}) { // the records made by the facade, or a reading's not yet
        SCOPED_TRACE(made ? "records made" : "records not made");
        ASSERT_TRUE(WriteFileBytes(m_path, bytes));
        std::unique_ptr<CQMTRegDB> store = Reopen();
        ASSERT_GT(store->Load(), 0);
        if (made) {
            for (int i = 0; i < store->GetRecordCount(); ++i) store->GetRecord(i);
        }
        ASSERT_TRUE(WriteFileBytes(m_path, damaged));
        EXPECT_EQ(store->Load(), 0);
        EXPECT_STREQ(store->Message(), ("RegDB: " + m_path + " corrupted2").c_str());
        EXPECT_EQ(ReadFileBytes(m_path + ".bad"), damaged);
        EXPECT_EQ(store->GetRecordCount(), 0);
        std::remove((m_path + ".bad").c_str());
    }
}

TEST_F(StoreFile, ADamagedFileIsNeverDestroyed) {
    Put(*m_store, "Software\\Some", "name", "value");
    const std::string damaged = WithWord(StoreBytes(), 18, 0);
    // FILE.bad is a folder that cannot be replaced: the file goes to FILE.bad1.
    ASSERT_EQ(nsvc::platform::CreateFolder((m_path + ".bad").c_str()), 0);
    ASSERT_TRUE(WriteFileBytes(m_path + ".bad/inside", "x"));
    ASSERT_TRUE(WriteFileBytes(m_path, damaged));
    size_t logEnd = nsvc::test::LogEnd();
    EXPECT_EQ(m_store->Load(), 0);
    EXPECT_EQ(ReadFileBytes(m_path + ".bad1"), damaged);
    EXPECT_EQ(StoreBytes().size(), 2400u) << "a fresh store in its place";
    std::vector<std::string> log = nsvc::test::LogMessages("RegDB", logEnd);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "RegDB: " + m_path + " corrupted1");
    EXPECT_EQ(log[1], "RegDB: " + m_path + " kept aside as " + m_path + ".bad1");

    // No free name at all: the file stays where it is and no save writes over it.
    for (int n = 1; n < 100; ++n)
        ASSERT_TRUE(WriteFileBytes(m_path + ".bad" + std::to_string(n), "taken"));
    ASSERT_TRUE(WriteFileBytes(m_path, damaged));
    EXPECT_EQ(m_store->Load(), -1);
    EXPECT_NE(std::string(m_store->Message()).find("left in place"), std::string::npos);
    HKEY key = reinterpret_cast<HKEY>(1);
    DWORD disposition = 0;
    EXPECT_EQ(m_store->CreateKey(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, &disposition),
              ERROR_FILE_CORRUPT);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(m_store->Save(0), -1);
    EXPECT_EQ(StoreBytes(), damaged) << "the damaged file is untouched";
}

TEST_F(StoreFile, LeftTemporaryFilesAreRemovedWhateverTheirProcessAndOthersKept) {
    // Under the writers' lock no save of this file is running, so every temporary file of its
    // saves is a leftover: also one named after this process (under Wine every process has the
    // same id) or after a process that still runs. A new object's first save removes them.
    const std::string self = std::to_string(nsvc::platform::CurrentProcessId());
    const std::string ended = m_path + ".~4000000001-7.tmp";
    const std::string ours = m_path + ".~" + self + "-99.tmp";
    const std::string other = m_path + ".backup";                 // not a save's file
    const std::string another = File("store/Other.dat.~1-1.tmp"); // another file's save
    for (const std::string& file : {ended, ours, other, another})
        ASSERT_TRUE(WriteFileBytes(file, "left"));
    auto store = Reopen();
    store->Load();
    ASSERT_EQ(store->Save(0), 0) << store->Message();
    EXPECT_FALSE(nsvc::test::Exists(ended));
    EXPECT_FALSE(nsvc::test::Exists(ours));
    EXPECT_TRUE(nsvc::test::Exists(other));
    EXPECT_TRUE(nsvc::test::Exists(another));
}

namespace {

/// Holds the first flush of a file that the library's writers make until released, so that a
/// save is caught with its temporary file written and not yet renamed.
class HeldFlush {
  public:
    HeldFlush() {
        s_held = false;
        s_release = false;
        nsvc::platform::Sys().sync = [](nsvc::platform::FileHandle file) {
            if (!s_held.exchange(true)) {
                for (int i = 0; i < 10000 && !s_release; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return nsvc::platform::RealSystemCalls().sync(file);
        };
    }
    ~HeldFlush() { nsvc::platform::Sys() = nsvc::platform::RealSystemCalls(); }
    bool Held() const { return s_held; }
    void Release() { s_release = true; }

  private:
    static inline std::atomic<bool> s_held{false}, s_release{false};
};

} // namespace

TEST_F(StoreFile, ASweepNeverRemovesTheTemporaryFileOfALiveSave) {
    Put(*m_store, "Software\\\\First", "n", "1");
    HKEY key = nullptr;
    ASSERT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\\\First", 0, KEY_ALL_ACCESS, &key),
              0);
    auto other = Reopen(); // another store object of this process: its first save still to come
    ASSERT_GT(other->Load(), 0) << other->Message();
    HeldFlush flush;
    LONG saved = -1;
    std::thread writer([&] {
        saved = m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2);
    });
    for (int i = 0; i < 10000 && !flush.Held(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(flush.Held());
    // The other object makes a key while the save is between write and rename: its save sweeps
    // first, but only once it has the lock, that is after the live save.
    LONG created = -1;
    std::thread maker([&] {
        HKEY made = nullptr;
        DWORD disposition = 0;
        created = other->CreateKey(HKEY_LOCAL_MACHINE, "Software\\\\Second", 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &made, &disposition);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(nsvc::test::TempFilesOf(Dir() + "/store", "RDB.dat"), 1) << "the live save's file";
    flush.Release();
    writer.join();
    maker.join();
    EXPECT_EQ(saved, 0) << m_store->Message();
    EXPECT_EQ(created, 0) << other->Message();
    EXPECT_EQ(nsvc::test::TempFilesOf(Dir() + "/store", "RDB.dat"), 0);
    ASSERT_EQ(other->GetRecordCount(), 2);
    EXPECT_STREQ(other->GetRecord(0)->m_textData.Text(), "2") << "the live save's change stays";
}

TEST_F(StoreFile, ASetMadeAfterAnotherWriterSavedKeepsTheOtherChange) {
    Put(*m_store, "Software\\Mine", "n", "old");
    Put(*m_store, "Software\\Theirs", "n", "old");
    HKEY mine = nullptr;
    ASSERT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Mine", 0, KEY_ALL_ACCESS, &mine), 0);
    auto other = Reopen(); // as another process would
    HKEY theirs = Put(*other, "Software\\Theirs", "n", "theirs");
    auto set = [&](HKEY key, const char* text) {
        return m_store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(std::strlen(text) + 1));
    };
    ASSERT_EQ(set(mine, "mine"), 0);
    auto reader = Reopen();
    reader->Load();
    EXPECT_STREQ(reader->FindKey(HKEY_LOCAL_MACHINE, "Software\\Theirs")->m_textData.Text(),
                 "theirs")
        << "the other writer's change survives";
    EXPECT_STREQ(reader->FindKey(HKEY_LOCAL_MACHINE, "Software\\Mine")->m_textData.Text(), "mine");
    ASSERT_EQ(other->SetValue(theirs, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("again"), 6),
              0);
    EXPECT_EQ(set(mine, "mine again"), 0) << "the handle still names its key";
    // The key deleted by the other writer: the set does not bring it back.
    ASSERT_EQ(other->DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Mine"), 0);
    EXPECT_EQ(set(mine, "lost"), ERROR_KEY_DELETED);
    reader->Load();
    EXPECT_EQ(reader->FindKey(HKEY_LOCAL_MACHINE, "Software\\Mine"), nullptr);
    EXPECT_STREQ(reader->FindKey(HKEY_LOCAL_MACHINE, "Software\\Theirs")->m_textData.Text(),
                 "again");
}

TEST_F(StoreFile, AStoreWhoseLockCannotBeMadeIsReadButNotChanged) {
    // As in a folder this user may only read: the lock file cannot be opened (here a folder is
    // in its place), so no writer of ours can save; reading goes on, changes are refused.
    Put(*m_store, "Software\\Kept", "n", "v");
    const std::string good = StoreBytes();
    std::filesystem::remove(m_path + ".lock");
    ASSERT_EQ(nsvc::platform::CreateFolder((m_path + ".lock").c_str()), 0);
    auto reader = Reopen();
    HKEY key = nullptr;
    ASSERT_EQ(reader->OpenKey(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_READ, &key), 0);
    ASSERT_NE(reader->FindHandle(key), nullptr);
    EXPECT_STREQ(reader->FindHandle(key)->m_textData.Text(), "v");
    EXPECT_NE(reader->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("w"), 2), 0);
    DWORD disposition = 0;
    EXPECT_NE(reader->CreateKey(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition),
              0);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(std::string(reader->Message()).substr(0, 20), "DBReg: Cannot open '");
    // A damaged file is not moved without the lock either.
    const std::string damaged = WithWord(good, 18, 0);
    ASSERT_TRUE(WriteFileBytes(m_path, damaged));
    EXPECT_EQ(reader->Load(), -1);
    EXPECT_EQ(StoreBytes(), damaged);
    EXPECT_FALSE(nsvc::test::Exists(m_path + ".bad"));
}

/// Word 312 must agree with the records there: a count that says fewer leaves bytes after the
/// last announced record, one that says more runs past the end. Either is damage, kept aside.
TEST_F(StoreFile, ACountWordThatDisagreesWithTheRecordsIsDamage) {
    for (const char* path : {"Software\\\\A", "Software\\\\B", "Software\\\\C"})
        Put(*m_store, path, "n", "v");
    const std::string good = StoreBytes();
    const uint32_t count = HeaderWord(good, 312);
    for (int bit = 0; bit < 32; ++bit) {
        SCOPED_TRACE("bit " + std::to_string(bit));
        std::string flipped = WithWord(good, 312, count ^ (1u << bit));
        ASSERT_TRUE(WriteFileBytes(m_path, flipped));
        EXPECT_EQ(m_store->Load(), 0);
        EXPECT_EQ(m_store->GetRecordCount(), 0);
        EXPECT_STREQ(m_store->Message(), ("RegDB: " + m_path + " corrupted2").c_str());
        EXPECT_EQ(ReadFileBytes(m_path + ".bad"), flipped) << "kept aside whole";
        EXPECT_EQ(StoreBytes().size(), 2400u);
    }
}

TEST_F(StoreFile, AFolderInPlaceOfTheStoreFileIsLeftAloneAndChangesAreRefused) {
    ASSERT_EQ(nsvc::platform::CreateFolder(m_path.c_str()), 0);
    ASSERT_TRUE(WriteFileBytes(m_path + "/inside", "not the store's"));
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(m_store->OpenKey(HKEY_LOCAL_MACHINE, "Software\\\\A", 0, KEY_READ, &key),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(std::string(m_store->Message()),
              "RegDB: " + m_path + " is a folder, not a store file: left in place");
    DWORD disposition = 0;
    EXPECT_EQ(m_store->CreateKey(HKEY_LOCAL_MACHINE, "Software\\\\A", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, &disposition),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(std::string(m_store->Message()),
              "DBReg: Cannot replace '" + m_path + "' (Permission denied)");
    EXPECT_TRUE(nsvc::platform::IsFolder(m_path.c_str()));
    EXPECT_EQ(ReadFileBytes(m_path + "/inside"), "not the store's");
    EXPECT_FALSE(nsvc::test::Exists(m_path + ".bad")) << "a folder is not moved";
    // Once the folder is gone, the store works again.
    std::filesystem::remove_all(m_path);
    Put(*m_store, "Software\\\\A", "n", "v");
    EXPECT_EQ(Reopen()->Load(), static_cast<int>(StoreBytes().size()));
}

namespace {

struct Stored {
    uint64_t root;
    const char* path;
    const char* value;
};
constexpr uint64_t kMachine = 0xFFFFFFFF80000002ull, kUser = 0xFFFFFFFF80000001ull;

/// A store file holding \p records in order, as another process's save writes it.
std::string StoreFileOf(const std::vector<Stored>& records) {
    uint32_t header[storeformat::kHeaderWords];
    CQMTRegDB::MakeFreshHeader(header);
    header[storeformat::kCountWord] =
        storeformat::kCountOffset + static_cast<uint32_t>(records.size());
    std::string file;
    for (uint32_t word : header) file += LittleEndian(word, 4);
    for (const Stored& stored : records) {
        CQMTRegDBVal record(stored.root, stored.path);
        record.SetText(stored.value);
        StoreRecordBytes::Append(record, file, kKey);
    }
    return file;
}

} // namespace

/// Reloads that replace a record in place, put records in and take them out: after each, every
/// record is found by its path (the first in list order where two share one) and by its handle,
/// and no handle of before names a record.
TEST_F(StoreFile, AfterEveryReloadEachRecordIsFoundByItsPathAndItsHandle) {
    struct Query {
        uint64_t root;
        const char* path;
        const char* value; ///< of the record found; null: none
    };
    struct Step {
        const char* what;
        std::vector<Stored> file;
        std::vector<Query> queries;
    } steps[] = {
        {"two paths equal but for case",
         {{kMachine, "S\\Dup", "first"},
          {kMachine, "s\\DUP", "second"},
          {kUser, "S\\Dup", "user"},
          {kMachine, "S\\Other", "o"}},
         {{kMachine, "S\\DUP", "first"}, {kUser, "s\\dup", "user"}, {kMachine, "S\\Dip", nullptr}}},
        {"a path replaced in place",
         {{kMachine, "S\\Dip", "first"},
          {kMachine, "s\\DUP", "second"},
          {kUser, "S\\Dup", "user"},
          {kMachine, "S\\Other", "o"}},
         {{kMachine, "S\\DUP", "second"},
          {kMachine, "s\\dip", "first"},
          {kMachine, "S\\Other", "o"}}},
        {"one put in before the end",
         {{kMachine, "S\\Dip", "first"},
          {kMachine, "s\\DUP", "second"},
          {kMachine, "S\\New", "n"},
          {kUser, "S\\Dup", "user"},
          {kMachine, "S\\Other", "o"}},
         {{kMachine, "S\\new", "n"}, {kUser, "S\\Dup", "user"}, {kMachine, "S\\Other", "o"}}},
        {"two taken out",
         {{kMachine, "S\\Dup", "again"}, {kUser, "S\\Dup", "user"}, {kMachine, "S\\Other", "o"}},
         {{kMachine, "S\\Dup", "again"},
          {kMachine, "S\\Dip", nullptr},
          {kMachine, "S\\New", nullptr}}},
    };
    std::vector<uint64_t> before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        std::string file = StoreFileOf(step.file);
        WriteFileBytes(m_path, file);
        ASSERT_EQ(m_store->Load(), static_cast<int>(file.size()));
        for (const Query& query : step.queries) {
            SCOPED_TRACE(query.path);
            const CQMTRegDBVal* found =
                m_store->FindKey(reinterpret_cast<HKEY>(query.root), query.path);
            if (query.value == nullptr) {
                EXPECT_EQ(found, nullptr);
            } else {
                ASSERT_NE(found, nullptr);
                EXPECT_STREQ(found->m_textData.Text(), query.value);
            }
        }
        for (uint64_t old : before)
            EXPECT_EQ(m_store->FindHandle(reinterpret_cast<HKEY>(old)), nullptr);
        before.clear();
        for (int i = 0; i < m_store->GetRecordCount(); ++i) {
            CQMTRegDBVal* record = m_store->GetRecord(i);
            EXPECT_EQ(m_store->FindHandle(reinterpret_cast<HKEY>(record->Handle())), record);
            EXPECT_EQ(std::count(before.begin(), before.end(), record->Handle()), 0);
            before.push_back(record->Handle());
        }
    }
    // A record given a handle of its own: found by it, not by the one before.
    CQMTRegDBVal* record = m_store->GetRecord(1);
    uint64_t listed = record->Handle();
    record->RenewHandle();
    EXPECT_NE(record->Handle(), listed);
    EXPECT_EQ(m_store->FindHandle(reinterpret_cast<HKEY>(listed)), nullptr);
    EXPECT_EQ(m_store->FindHandle(reinterpret_cast<HKEY>(record->Handle())), record);
    EXPECT_EQ(m_store->FindHandle(reinterpret_cast<HKEY>(m_store->GetRecord(2)->Handle())),
              m_store->GetRecord(2));
}

/// The first lookup after a reading compares the file's scrambled paths, the ones after it go
/// through the path table: both find the same record (the first in list order of those equal
/// but for case, under the same root), also when records were made before the first lookup.
TEST_F(StoreFile, TheFirstLookupAfterAReadingFindsWhatTheLookupsAfterItFind) {
    const std::string longPath = "S\\" + std::string(300, 'k') + "\\End";
    const std::string longUpper = "s\\" + std::string(300, 'K') + "\\END";
    std::vector<Stored> records = {
        {kUser, "S\\Dup", "user"},       {kMachine, "S\\Dup", "first"},
        {kMachine, "s\\DUP", "second"},  {kMachine, "S\\Du", "shorter"},
        {kMachine, "S\\Dupe", "longer"}, {kMachine, longPath.c_str(), "long"},
        {kMachine, "", "empty"}};
    std::string file = StoreFileOf(records);
    ASSERT_TRUE(WriteFileBytes(m_path, file));
    struct {
        uint64_t root;
        std::string path;
        const char* value; ///< of the record found; null: none
        int madeFirst;     ///< a record made before the lookup, or -1
    } cases[] = {
        {kMachine, "s\\dup", "first", -1},   {kMachine, "s\\dup", "first", 2},
        {kUser, "S\\DUP", "user", -1},       {kUser, "S\\Du", nullptr, -1},
        {kMachine, "S\\Du", "shorter", 1},   {kMachine, "S\\DUPE", "longer", -1},
        {kMachine, longUpper, "long", -1},   {kMachine, "", "empty", -1},
        {kMachine, "S\\Dup\\", nullptr, -1}, {kMachine, "S\\Dup", "first", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " made first " + std::to_string(c.madeFirst));
        auto store = Reopen();
        ASSERT_EQ(store->Load(), static_cast<int>(file.size()));
        if (c.madeFirst >= 0) {
            ASSERT_NE(store->GetRecord(c.madeFirst), nullptr);
        }
        HKEY root = reinterpret_cast<HKEY>(c.root);
        const CQMTRegDBVal* first = store->FindKey(root, c.path.c_str());
        const CQMTRegDBVal* again = store->FindKey(root, c.path.c_str());
        EXPECT_EQ(first, again);
        if (c.value == nullptr) {
            EXPECT_EQ(first, nullptr);
        } else {
            ASSERT_NE(first, nullptr);
            EXPECT_STREQ(first->m_textData.Text(), c.value);
        }
        // A cold OpenKey: its reading looks for the key on the way, its lookup takes that.
        auto opener = Reopen();
        HKEY key = nullptr;
        LONG rc = opener->OpenKey(root, c.path.c_str(), 0, KEY_READ, &key);
        EXPECT_EQ(rc, c.value == nullptr ? ERROR_PATH_NOT_FOUND : ERROR_SUCCESS);
        const CQMTRegDBVal* opened = opener->FindHandle(key);
        EXPECT_EQ(opened == nullptr, c.value == nullptr);
        if (opened != nullptr) {
            EXPECT_STREQ(opened->m_textData.Text(), c.value);
            EXPECT_EQ(opener->FindKey(root, c.path.c_str()), opened);
        }
    }
}

/// The facade's own changes keep the lookups: keys created one after another, one deleted.
TEST_F(StoreFile, KeysCreatedAndDeletedAreFoundOrGoneAtOnce) {
    for (int i = 0; i < 100; ++i)
        Put(*m_store, ("S\\K" + std::to_string(i)).c_str(), "n", std::to_string(i).c_str());
    ASSERT_EQ(m_store->DeleteKey(HKEY_LOCAL_MACHINE, "s\\k40"), 0);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        HKEY key = nullptr;
        LONG rc = m_store->OpenKey(HKEY_LOCAL_MACHINE, ("S\\k" + std::to_string(i)).c_str(), 0,
                                   KEY_READ, &key);
        if (i == 40) {
            EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
            continue;
        }
        ASSERT_EQ(rc, 0);
        char data[16] = {};
        DWORD type = 0, length = sizeof data;
        ASSERT_EQ(
            m_store->QueryValue(key, "n", nullptr, &type, reinterpret_cast<BYTE*>(data), &length),
            0);
        EXPECT_EQ(std::string(data), std::to_string(i));
    }
    auto other = Reopen();
    other->Load();
    EXPECT_EQ(other->FindKey(HKEY_LOCAL_MACHINE, "S\\K40"), nullptr);
    EXPECT_NE(other->FindKey(HKEY_LOCAL_MACHINE, "S\\K41"), nullptr);
}
