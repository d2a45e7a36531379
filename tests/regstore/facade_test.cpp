// The facade on a store object of its own: finding keys, the one value of a record, the
// "Microsoft" exception, handles that outlive a reload, the log lines, and the calls that go to
// the real registry when the store is not in use.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/registry.h"
#include "platform/syscalls.h"
#include "support/registry_sandbox.h"
#include "support/store_fixture.h"
#include <nativesvc/regdb.h>

namespace {

using namespace std::string_literals;
namespace platform = nsvc::platform;

/// Counts the saves that start while it lives.
class SaveCounter {
  public:
    // The count is set back to zero here because it is shared by every instance, so two counters
    // alive at once would count into the same number. Build one after the setup that itself saves,
    // or that setup is counted too.
    SaveCounter() {
        s_count = 0;
        // A save begins by creating its temporary file; nothing else creates a new file.
        platform::Sys().open = [](const char* path, platform::OpenFor how,
                                  platform::FileHandle& file) {
            // The count goes up before the real call, so a save whose temporary file can't be
            // created is counted as well.
            if (how == platform::OpenFor::CreateNew) ++s_count;
            return platform::RealSystemCalls().open(path, how, file);
        };
    }
    // Puts back the whole table, not just `open`, so an override another helper had set would be
    // lost with it.
    ~SaveCounter() { platform::Sys() = platform::RealSystemCalls(); }
    int Count() const { return s_count; }

  private:
    // Static because the lambda put into the table captures nothing and so has no object to count
    // in.
    static inline int s_count = 0;
};

// What one query gave back. `data` holds the bytes as returned, with a text's closing zero, and
// stays empty when `rc` is not 0.
struct Answer {
    LONG rc;
    DWORD type;
    std::string data;
};

// `capacity` is what the store is told, while the buffer is always 64 bytes: a larger capacity
// would allow writes past its end.
Answer Query(CQMTRegDB& store, HKEY key, const char* name = "any", DWORD capacity = 64) {
    BYTE buffer[64];
    std::memset(buffer, 0xAB, sizeof buffer);
    Answer answer{0, 0, ""};
    DWORD length = capacity;
    answer.rc = store.QueryValue(key, name, nullptr, &answer.type, buffer, &length);
    // The length counts only on success. After ERROR_MORE_DATA it is the size needed, which can be
    // larger than what the buffer holds.
    answer.data.assign(reinterpret_cast<char*>(buffer), answer.rc == 0 ? length : 0);
    return answer;
}

class Facade : public nsvc::test::StoreTest {
  protected:
    // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    // A failed creation is thus reported, but the test goes on with whatever `key` holds. The
    // disposition may be left out; the call then gets a local variable to fill.
    HKEY Create(const char* path, DWORD* disposition = nullptr, HKEY root = HKEY_LOCAL_MACHINE) {
        HKEY key = nullptr;
        DWORD ignored = 0;
        EXPECT_EQ(m_store->CreateKey(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                     disposition ? disposition : &ignored),
                  0);
        return key;
    }
    LONG Open(const char* path, HKEY& key, HKEY root = HKEY_LOCAL_MACHINE) {
        return m_store->OpenKey(root, path, 0, KEY_READ, &key);
    }
    // The length comes from the string, so zero bytes inside it are passed on, provided the caller
    // builds it from an `s` literal. An empty string gives length 0 with a pointer that is not
    // null, unlike the null pointer in BinaryDataThatIsNotThereIsRefused.
    LONG SetBinary(HKEY key, const char* name, const std::string& bytes) {
        return m_store->SetValue(key, name, 0, REG_BINARY,
                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size()));
    }
};

// Only the full path has a record: creating `Software\A\B` makes none for `Software\A`, and a
// closing backslash makes it a different path.
TEST_F(Facade, KeysAreFoundByRootAndWholePathIgnoringCase) {
    HKEY created = Create("Software\\A\\B");
    struct {
        HKEY root;
        const char* path;
        LONG expect;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\a\\b", 0},
        {HKEY_LOCAL_MACHINE, "Software\\A\\B", 0},
        {HKEY_CURRENT_USER, "Software\\A\\B", ERROR_PATH_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, "Software\\A\\B\\", ERROR_PATH_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, "Software\\A", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts as a value that is not null, so that finding null after a failed open proves
        // OpenKey cleared it.
        HKEY key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(Open(c.path, key, c.root), c.expect);
        if (c.expect != 0) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(Query(*m_store, key).rc, 0) << "the handle names the record";
    }
    // The successful opens above have made this handle stale (see
    // AHandleFromBeforeAReloadGoesToTheRegistry), so nothing is read through it here.
    EXPECT_NE(created, nullptr);
}

// The steps build on one another: each SetValue has to replace both the data and the name left by
// the one before, and each query passes a name that need not match.
TEST_F(Facade, ARecordHoldsOneValueWhateverItsName) {
    HKEY key = Create("Software\\V");
    Answer fresh = Query(*m_store, key, "never set");
    EXPECT_EQ(fresh.rc, 0);
    EXPECT_EQ(fresh.type, static_cast<DWORD>(REG_SZ));
    // One zero byte, not an empty string. Without the `s` suffix the literal would end at its
    // first zero and compare as no bytes at all.
    EXPECT_EQ(fresh.data, "\0"s);

    ASSERT_EQ(m_store->SetValue(key, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("hello"), 6),
              0);
    Answer text = Query(*m_store, key, "other name");
    EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text.data, "hello\0"s);

    ASSERT_EQ(SetBinary(key, "bin", "\x01\0\x02"s), 0);
    Answer binary = Query(*m_store, key);
    EXPECT_EQ(binary.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(binary.data, "\x01\0\x02"s);
    const CQMTRegDBVal* record = m_store->FindHandle(key);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->m_valueName.Text(), "bin");
    EXPECT_STREQ(record->m_textData.Text(), "") << "only the binary data is left";

    // Zero bytes of binary data drop the three stored before, and the record then reads as an
    // empty text, just like a fresh one.
    ASSERT_EQ(SetBinary(key, "none", ""), 0);
    Answer empty = Query(*m_store, key);
    EXPECT_EQ(empty.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(empty.data, "\0"s);
}

TEST_F(Facade, ATextValueIsReadWithinItsLength) {
    // Each text comes in a heap block exactly as long as the length passed, so a reading past
    // it is an overflow the address sanitizer reports.
    struct {
        const char* what;
        std::string bytes;
        const char* stored;
    } cases[] = {
        {"no zero: the text is every byte", "unterminated", "unterminated"},
        {"a zero inside ends the text", "cut\0after"s, "cut"},
        {"the zero at the end", "whole\0"s, "whole"},
        {"length 0: the empty text", "", ""},
        {"a zero first", "\0rest"s, ""},
    };
    HKEY key = Create("Software\\Texts");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For the empty case this is an array of no elements: the pointer is valid to pass, but
        // reading even one byte through it is an overflow.
        std::unique_ptr<BYTE[]> block(new BYTE[c.bytes.size()]);
        std::memcpy(block.get(), c.bytes.data(), c.bytes.size());
        ASSERT_EQ(
            m_store->SetValue(key, "t", 0, REG_SZ, block.get(), static_cast<DWORD>(c.bytes.size())),
            0);
        Answer answer = Query(*m_store, key);
        EXPECT_EQ(answer.type, static_cast<DWORD>(REG_SZ));
        // Exactly one zero closes the answer, whatever was passed in: the 9 bytes of "cut\0after"
        // come back as 4, and the 12 of "unterminated" as 13.
        EXPECT_EQ(answer.data, std::string(c.stored) + '\0');
        auto other = Reopen();
        other->Load();
        // Every round sets the same key, so the file holds one record however many texts have gone
        // through it.
        ASSERT_EQ(other->GetRecordCount(), 1);
        EXPECT_STREQ(other->GetRecord(0)->m_textData.Text(), c.stored) << "as the file holds it";
    }
}

TEST_F(Facade, OtherTypesOnlyRenameRestampAndSave) {
    HKEY key = Create("Software\\D");
    ASSERT_EQ(SetBinary(key, "before", "\x05\x06"s), 0);
    std::string fileBefore = StoreBytes();
    DWORD number = 7;
    {
        // The counter starts after the creation and the binary value, which save too, so it sees
        // just the REG_DWORD call.
        SaveCounter saves;
        ASSERT_EQ(
            m_store->SetValue(key, nullptr, 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), 0);
        EXPECT_EQ(saves.Count(), 1);
    }
    const CQMTRegDBVal* record = m_store->FindHandle(key);
    EXPECT_STREQ(record->m_valueName.Text(), "");
    EXPECT_TRUE(record->m_stamp.IsValid());
    // The number 7 is stored nowhere: the two bytes set earlier are still the record's value, with
    // their type unchanged in the record.
    EXPECT_EQ(Query(*m_store, key).data, "\x05\x06"s);
    EXPECT_NE(StoreBytes(), fileBefore);
}

TEST_F(Facade, BinaryDataThatIsNotThereIsRefused) {
    HKEY key = Create("Software\\N");
    SaveCounter saves;
    EXPECT_EQ(m_store->SetValue(key, "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(saves.Count(), 0);
    // The refusal comes before anything is changed, so the record still reads as one never set.
    EXPECT_EQ(Query(*m_store, key).data, "\0"s);
}

TEST_F(Facade, FindingWhatIsThereSavesNothing) {
    Create("Software\\Here");
    SaveCounter saves;
    DWORD disposition = 0;
    HKEY again = Create("software\\here", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_NE(again, nullptr);
    // Deleting a path that has no record counts as success, and nothing is written for it.
    EXPECT_EQ(m_store->DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Elsewhere"), 0);
    EXPECT_EQ(saves.Count(), 0);
    // Shows that the counter does work: without this step, a counter that never counted would pass
    // the checks above.
    Create("Software\\New", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(saves.Count(), 1);
}

// The path is compared whole and not as a prefix, so `S\A\Below` outlives the deletion of `s\a`,
// and the three left keep the order in which they were created.
TEST_F(Facade, DeleteRemovesExactlyThePathAndKeepsTheOrder) {
    for (const char* path : {"S\\A", "S\\A\\Below", "S\\B", "S\\C"}) Create(path);
    EXPECT_EQ(m_store->DeleteKey(HKEY_LOCAL_MACHINE, "s\\a"), 0);
    auto other = Reopen();
    other->Load();
    ASSERT_EQ(other->GetRecordCount(), 3);
    const char* left[] = {"S\\A\\Below", "S\\B", "S\\C"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(other->GetRecord(i)->m_keyPath.Text(), left[i]);
}

TEST_F(Facade, QueryNeverWritesPastTheBuffer) {
    HKEY key = Create("Software\\Q");
    ASSERT_EQ(m_store->SetValue(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 7), 0);
    BYTE buffer[8];
    std::memset(buffer, 0xAB, sizeof buffer);
    // One byte short: the text takes 7 with its zero. The call must then report 7 and leave all 8
    // bytes of the buffer as they were, with no partial copy.
    DWORD type = 0, length = 6;
    EXPECT_EQ(m_store->QueryValue(key, "", nullptr, &type, buffer, &length), ERROR_MORE_DATA);
    EXPECT_EQ(length, 7u);
    for (BYTE b : buffer) EXPECT_EQ(b, 0xAB);
    // With no buffer the call is a question about size: it succeeds even though the length passed
    // is 0, and gives the 7 bytes needed.
    length = 0;
    EXPECT_EQ(m_store->QueryValue(key, "", nullptr, &type, nullptr, &length), 0);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    length = 7;
    EXPECT_EQ(m_store->QueryValue(key, "", nullptr, &type, buffer, &length), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abcdef");
}

// Opening a key gives it a new handle and ends the one from its creation. The store no longer
// finds the old one and passes it on, so the error is the registry's answer.
TEST_F(Facade, AHandleFromBeforeAReloadGoesToTheRegistry) {
    nsvc::test::PrivateRegistry registry;
    HKEY old = Create("Software\\Stale");
    HKEY fresh = nullptr;
    ASSERT_EQ(Open("Software\\Stale", fresh), 0);
    ASSERT_NE(fresh, old);
    EXPECT_EQ(m_store->FindHandle(old), nullptr);
    EXPECT_EQ(Query(*m_store, old).rc, ERROR_INVALID_HANDLE);
    EXPECT_EQ(m_store->SetValue(old, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(Query(*m_store, fresh).rc, 0);
}

TEST_F(Facade, PathsWithMicrosoftOpenInTheRegistry) {
    nsvc::test::PrivateRegistry registry;
    std::string path = nsvc::test::UniqueTestKey("MICROSOFT-like");
    ASSERT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, path, "v", "from the registry"), 0);
    std::string lower = path;
    // The cast is needed because `tolower` is undefined for negative values, which a plain `char`
    // can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    HKEY key = nullptr;
    ASSERT_EQ(Open(lower.c_str(), key, HKEY_CURRENT_USER), 0);
    Answer answer = Query(*m_store, key, "v");
    EXPECT_EQ(answer.rc, 0);
    EXPECT_EQ(answer.data, "from the registry\0"s);
    platform::RegCloseKey(key);

    DWORD disposition = 0;
    // The same path is already in the registry, yet a new record is made: the exception applies to
    // opening, so the two now exist side by side.
    HKEY record = Create(path.c_str(), &disposition, HKEY_CURRENT_USER);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY)) << "CreateKey has no exception";
    EXPECT_NE(m_store->FindHandle(record), nullptr);
    nsvc::test::DeleteKeys(HKEY_CURRENT_USER, {path}, "Software\\nsvc-test");
}

TEST_F(Facade, DumpLines) {
    HKEY key = Create("Software\\A");
    CTxt line;
    m_store->FindHandle(key)->Describe(line);
    EXPECT_STREQ(line.Text(), "Date=0/0/1900,00:00:00, Path=A, Key=LOCAL, Name=, Data=");
    struct {
        uint64_t root;
        const char* name;
    } roots[] = {{0xFFFFFFFF80000000ull, "ROOT"},  {0xFFFFFFFF80000001ull, "USER"},
                 {0xFFFFFFFF80000003ull, "USERS"}, {0xFFFFFFFF80000005ull, "CONFIG"},
                 {0xFFFFFFFF80000004ull, ""},      {0x80000002ull, "LOCAL"}};
    for (const auto& r : roots) {
        SCOPED_TRACE(r.name);
        CQMTRegDBVal record(r.root, "Top\\Middle\\Leaf");
        const BYTE bytes[3] = {1, 2, 3};
        record.SetBinary(bytes, 3);
        record.m_valueName = "nm";
        // The stamp takes its date and time as decimal digits: 20240305 is printed as 3/5/2024
        // without leading zeros, and 140709 as 14:07:09 with them.
        record.m_stamp.Set(20240305, 140709);
        record.Describe(line);
        std::string expected =
            "Date=3/5/2024,14:07:09, Path=Leaf, Key="s + r.name + ", Name=nm, Data=3 Bytes";
        EXPECT_EQ(line.Text(), expected);
    }
}

TEST_F(Facade, VerbosityAboveOneLogsEveryOperation) {
    for (int verbosity : {0, 1, 2}) {
        SCOPED_TRACE(verbosity);
        auto store = Reopen(verbosity);
        std::string path = "Log\\K" + std::to_string(verbosity);
        std::string other = "log\\k" + std::to_string(verbosity);
        // Taken anew in each round, so that the lines read back are those of this round's calls.
        size_t from = nsvc::test::LogEnd();
        HKEY key = nullptr;
        DWORD disposition = 0;
        // The first pass creates the key and the second finds it, which gives two different lines.
        for (int i = 0; i < 2; ++i)
            store->CreateKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key,
                             &disposition);
        store->OpenKey(HKEY_LOCAL_MACHINE, "Log\\Missing", 0, 0, &key);
        // Has to follow the failed open, since the query and the SetValue below use the handle it
        // leaves in `key`.
        store->OpenKey(HKEY_LOCAL_MACHINE, other.c_str(), 0, 0, &key);
        Query(*store, key);
        store->SetValue(key, "n", 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2);
        store->DeleteKey(HKEY_LOCAL_MACHINE, "Log\\Missing");
        store->DeleteKey(HKEY_LOCAL_MACHINE, path.c_str());
        std::vector<std::string> lines = nsvc::test::LogMessages("RDB", from);
        if (verbosity < 2) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // Eight calls and eight lines, but not one for one: SetValue logs the record before and
        // after its change, and deleting a missing path logs nothing.
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0], "Created Log\\K2");
        EXPECT_EQ(lines[1], "Create Found Log\\K2");
        EXPECT_EQ(lines[2], "Open failed Log\\Missing");
        // The open line shows the path as the caller wrote it, while the record's own lines keep
        // the case it was created with.
        EXPECT_EQ(lines[3], "Open log\\k2");
        EXPECT_EQ(lines[4], "Read: Date=0/0/1900,00:00:00, Path=K2, Key=LOCAL, Name=, Data=");
        EXPECT_EQ(lines[5], "Set1: Date=0/0/1900,00:00:00, Path=K2, Key=LOCAL, Name=, Data=");
        // The stamp is the time of the run, so the line is checked only up to "Date=" and from the
        // path on.
        EXPECT_EQ(lines[6].substr(0, 11), "Set2: Date=");
        EXPECT_NE(lines[6].find(", Path=K2, Key=LOCAL, Name=n, Data=v"), std::string::npos);
        EXPECT_EQ(lines[7], "Deleted Log\\K2");
    }
}

TEST(FacadeOff, EveryCallGoesToTheRegistryAndNoStoreFileIsMade) {
    nsvc::test::PrivateRegistry registry;
    nsvc::test::TempDir dir;
    std::string storePath = dir.File("RDB.dat");
    CQMTRegDB store(storePath.c_str(), 0, 2);
    std::string path = nsvc::test::UniqueTestKey("facade-off");
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              0);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(store.SetValue(key, "name", 0, REG_SZ, reinterpret_cast<const BYTE*>("value"), 6), 0);
    EXPECT_EQ(Query(store, key, "name").data, "value\0"s);
    EXPECT_EQ(Query(store, key, "other").rc, ERROR_FILE_NOT_FOUND) << "the registry's own answer";
    platform::RegCloseKey(key);
    // Opened without the store, to prove that the value is in the registry itself. The store also
    // has to accept a handle it never gave out.
    HKEY direct = nullptr;
    ASSERT_EQ(platform::RegOpenKey(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &direct), 0);
    EXPECT_EQ(Query(store, direct, "name").data, "value\0"s);
    platform::RegCloseKey(direct);
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER, (path + "\\none").c_str(), 0, KEY_READ, &direct),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, path.c_str()), 0);
    // Here a second deletion fails, whereas a store in use answers 0 for a path it doesn't have.
    EXPECT_EQ(store.DeleteKey(HKEY_CURRENT_USER, path.c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(nsvc::test::Exists(storePath));
    nsvc::test::DeleteKeys(HKEY_CURRENT_USER, {path}, "Software\\nsvc-test");
}

} // namespace
