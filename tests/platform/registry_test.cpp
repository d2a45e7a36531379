// The registry's behaviour as one table of call sequences, run against Wine's real registry on
// Windows and against our file-kept registry on POSIX: the real one is the oracle for ours.
// Then what only the POSIX registry has: its file, the system's values, several processes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/regfile.h"
#include "platform/registry.h"
#include "support/child_process.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/registry_sandbox.h"
#include "support/tempdir.h"

namespace {

using namespace std::string_literals;
namespace platform = nsvc::platform;
using nsvc::test::OnWindows;

enum class Op { Create, Open, Query, Set, Delete, Close };

constexpr int kSandbox = -1;    // the step works below the sandbox key (HKEY_CURRENT_USER)
constexpr int kNullData = -2;   // Query: no data buffer, only the size
constexpr int kNullLength = -3; // Query: a buffer but no length
constexpr int kReserved = -4;   // Query: a reserved pointer that is not null
constexpr int kLargeBuffer = 64;

/// One registry call. Key paths are below the sandbox; handles live in numbered slots.
struct Step {
    Op op;
    const char* arg;   ///< key path (Create, Open, Delete) or value name (Query, Set); may be null
    LONG expect;       ///< the call's result
    int slot = 0;      ///< Create/Open: slot that receives the handle; Query/Set/Close: slot used
    int on = kSandbox; ///< Create/Open/Delete: kSandbox, or the slot whose key they start from
    std::string data = "";       ///< Set: bytes given; Query: bytes expected (on success)
    DWORD type = REG_SZ;         ///< Set: type given; Query: type expected (on success)
    int capacity = kLargeBuffer; ///< Query: buffer size, or kNullData, kNullLength, kReserved
    DWORD out = 0;               ///< Create: disposition; Query: length expected (0 and 234)
    REGSAM access = KEY_ALL_ACCESS;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"keys are found without regard to case and nest",
         {{Op::Create, "A\\B", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Create, "a\\b", 0, 1, kSandbox, "", 0, 0, REG_OPENED_EXISTING_KEY},
          {Op::Open, "A", 0, 2},
          {Op::Open, "a\\B", 0, 3},
          {Op::Open, "A\\B\\C", ERROR_FILE_NOT_FOUND, 4},
          {Op::Open, "B", 0, 4, 2},
          {Op::Create, "C", 0, 5, 2, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Open, "A\\C", 0, 6}}},
        {"path forms: leading, trailing and doubled separators",
         {{Op::Create, "P", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Open, "\\P", ERROR_BAD_PATHNAME, 1},
          {Op::Create, "\\Q", ERROR_BAD_PATHNAME, 1},
          {Op::Open, "P\\", 0, 1},
          {Op::Create, "T\\U\\", 0, 2, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Open, "T\\\\U", 0, 3},
          {Op::Open, "", 0, 4, 3},
          {Op::Open, nullptr, 0, 5, 3}}},
        {"text values and the sizes the caller is told",
         {{Op::Create, "V", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Set, "Name", 0, 0, kSandbox, "abc\0"s, REG_SZ},
          {Op::Query, "NAME", 0, 0, kSandbox, "abc\0"s, REG_SZ},
          {Op::Query, "name", ERROR_MORE_DATA, 0, kSandbox, "", 0, 3, 4},
          {Op::Query, "name", 0, 0, kSandbox, "", REG_SZ, kNullData, 4},
          {Op::Query, "name", ERROR_INVALID_PARAMETER, 0, kSandbox, "", 0, kNullLength},
          {Op::Query, "name", ERROR_INVALID_PARAMETER, 0, kSandbox, "", 0, kReserved},
          {Op::Query, "other", ERROR_FILE_NOT_FOUND, 0},
          {Op::Set, "bare", 0, 0, kSandbox, "xyz"s, REG_SZ},
          {Op::Query, "bare", 0, 0, kSandbox, "xyz\0"s, REG_SZ},
          {Op::Set, "empty", 0, 0, kSandbox, ""s, REG_SZ},
          {Op::Query, "empty", 0, 0, kSandbox, ""s, REG_SZ}}},
        {"binary, numbers and the default value",
         {{Op::Create, "W", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Set, "bin", 0, 0, kSandbox, "\x01\0\xff\x7f\n"s, REG_BINARY},
          {Op::Query, "bin", 0, 0, kSandbox, "\x01\0\xff\x7f\n"s, REG_BINARY},
          {Op::Set, "num", 0, 0, kSandbox, "\x2c\x01\0\0"s, REG_DWORD},
          {Op::Query, "num", 0, 0, kSandbox, "\x2c\x01\0\0"s, REG_DWORD},
          {Op::Set, "num", 0, 0, kSandbox, "now text\0"s, REG_SZ},
          {Op::Query, "num", 0, 0, kSandbox, "now text\0"s, REG_SZ},
          {Op::Query, nullptr, ERROR_FILE_NOT_FOUND, 0},
          {Op::Set, "", 0, 0, kSandbox, "default\0"s, REG_SZ},
          {Op::Query, nullptr, 0, 0, kSandbox, "default\0"s, REG_SZ},
          {Op::Set, nullptr, 0, 0, kSandbox, "again\0"s, REG_SZ},
          {Op::Query, "", 0, 0, kSandbox, "again\0"s, REG_SZ}}},
        {"handles keep the rights they were opened with",
         {{Op::Create, "R", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Set, "v", 0, 0, kSandbox, "1\0"s, REG_SZ},
          {Op::Open, "R", 0, 1, kSandbox, "", 0, 0, 0, KEY_READ},
          {Op::Query, "v", 0, 1, kSandbox, "1\0"s, REG_SZ},
          {Op::Set, "v", ERROR_ACCESS_DENIED, 1, kSandbox, "2\0"s, REG_SZ},
          {Op::Open, "R", 0, 2, kSandbox, "", 0, 0, 0, KEY_WRITE},
          {Op::Query, "v", ERROR_ACCESS_DENIED, 2},
          {Op::Set, "v", 0, 2, kSandbox, "3\0"s, REG_SZ},
          {Op::Query, "v", 0, 1, kSandbox, "3\0"s, REG_SZ}}},
        {"deleting keys: leaves only, values with them",
         {{Op::Create, "D\\E", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Set, "v", 0, 0, kSandbox, "x\0"s, REG_SZ},
          {Op::Delete, "D", ERROR_ACCESS_DENIED},
          {Op::Delete, "D\\missing", ERROR_FILE_NOT_FOUND},
          {Op::Delete, "\\D\\E", ERROR_BAD_PATHNAME},
          {Op::Delete, "d\\e", 0},
          {Op::Open, "D\\E", ERROR_FILE_NOT_FOUND, 1},
          {Op::Delete, "D\\E", ERROR_FILE_NOT_FOUND},
          {Op::Create, "D\\E", 0, 1, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Query, "v", ERROR_FILE_NOT_FOUND, 1},
          {Op::Delete, "D\\E\\", 0},
          {Op::Delete, "D", 0}}},
        {"a handle to a deleted key, and closed handles",
         {{Op::Create, "G", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Set, "v", 0, 0, kSandbox, "x\0"s, REG_SZ},
          {Op::Delete, "G", 0},
          {Op::Query, "v", ERROR_KEY_DELETED, 0},
          {Op::Set, "v", ERROR_KEY_DELETED, 0, kSandbox, "y\0"s, REG_SZ},
          {Op::Open, "", ERROR_KEY_DELETED, 1, 0},
          {Op::Close, nullptr, 0, 0},
          {Op::Close, nullptr, ERROR_INVALID_HANDLE, 0},
          {Op::Query, "v", ERROR_INVALID_HANDLE, 0}}},
    };
    return scenarios;
}

/// Runs the steps below a fresh sandbox key and removes every key it made afterwards.
class RegistryTable : public ::testing::Test {
  protected:
    void TearDown() override {
        CloseSlots();
        nsvc::test::DeleteKeys(HKEY_CURRENT_USER, m_made, "Software\\nsvc-test");
    }

    void Run(const Scenario& scenario) {
        CloseSlots();
        m_sandbox = nsvc::test::UniqueTestKey("table");
        m_made.push_back(m_sandbox);
        ASSERT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, m_sandbox, "-", ""), 0);
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            RunStep(scenario.steps[i]);
        }
    }

  private:
    void CloseSlots() {
        for (HKEY& key : m_slots) {
            if (key != nullptr) platform::RegCloseKey(key);
            key = nullptr;
        }
    }

    HKEY Base(int on, std::string& path, const char* arg) {
        if (on != kSandbox) {
            path = arg ? arg : "";
            return m_slots[on];
        }
        path = m_sandbox;
        if (arg != nullptr) path.append("\\").append(arg);
        if (arg && arg[0] == '\\') path = arg; // a leading separator must reach the call
        return HKEY_CURRENT_USER;
    }

    void RunStep(const Step& s) {
        std::string path;
        switch (s.op) {
            case Op::Create: {
                HKEY base = Base(s.on, path, s.arg);
                DWORD disposition = 0;
                LONG rc = platform::RegCreateKey(base, path.c_str(), 0, nullptr, 0, s.access,
                                                 nullptr, &m_slots[s.slot], &disposition);
                EXPECT_EQ(rc, s.expect);
                if (rc == 0) {
                    EXPECT_EQ(disposition, s.out);
                }
                if (s.on == kSandbox) m_made.push_back(path);
                break;
            }
            case Op::Open: {
                HKEY base = Base(s.on, path, s.arg);
                HKEY key = nullptr;
                EXPECT_EQ(
                    platform::RegOpenKey(base, s.arg || s.on == kSandbox ? path.c_str() : nullptr,
                                         0, s.access, &key),
                    s.expect);
                if (key != nullptr) m_slots[s.slot] = key;
                break;
            }
            case Op::Query:
                QueryStep(s);
                break;
            case Op::Set: {
                DWORD length = static_cast<DWORD>(s.data.size());
                EXPECT_EQ(
                    platform::RegSetValue(m_slots[s.slot], s.arg, 0, s.type,
                                          reinterpret_cast<const BYTE*>(s.data.data()), length),
                    s.expect);
                break;
            }
            case Op::Delete: {
                HKEY base = Base(s.on, path, s.arg);
                EXPECT_EQ(platform::RegDeleteKey(base, path.c_str()), s.expect);
                break;
            }
            case Op::Close:
                EXPECT_EQ(platform::RegCloseKey(m_slots[s.slot]), s.expect);
                break;
        }
    }

    void QueryStep(const Step& s) {
        BYTE buffer[kLargeBuffer];
        std::memset(buffer, 0xAB, sizeof buffer);
        DWORD type = 0xDEAD, length = s.capacity >= 0 ? static_cast<DWORD>(s.capacity) : 0;
        DWORD reservedWord = 0;
        LPDWORD reserved = s.capacity == kReserved ? &reservedWord : nullptr;
        LPBYTE data = s.capacity == kNullData ? nullptr : buffer;
        LPDWORD lengthOut = s.capacity == kNullLength ? nullptr : &length;
        if (s.capacity == kReserved) length = sizeof buffer;
        LONG rc = platform::RegQueryValue(m_slots[s.slot], s.arg, reserved, &type, data, lengthOut);
        EXPECT_EQ(rc, s.expect);
        if (rc == ERROR_MORE_DATA || (rc == 0 && data == nullptr)) {
            EXPECT_EQ(length, s.out);
        }
        if (rc == 0 && data == nullptr) {
            EXPECT_EQ(type, s.type);
        }
        if (rc != 0 || data == nullptr) return;
        EXPECT_EQ(type, s.type);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), s.data);
    }

    nsvc::test::PrivateRegistry m_registry;
    std::string m_sandbox;
    std::vector<std::string> m_made;
    HKEY m_slots[8] = {};
};

TEST_F(RegistryTable, EveryScenarioGivesTheSystemRegistrysAnswers) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        Run(scenario);
    }
}

TEST(RegistryRoots, PredefinedRootsAndBadHandles) {
    nsvc::test::PrivateRegistry registry;
    EXPECT_EQ(platform::RegCloseKey(HKEY_LOCAL_MACHINE), 0);
    HKEY key = nullptr;
    EXPECT_EQ(platform::RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\nsvc-test-no-such-key", 0,
                                   KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x5D00000000001234ULL));
    DWORD type = 0, length = 4;
    BYTE data[4];
    EXPECT_EQ(platform::RegQueryValue(bogus, "v", nullptr, &type, data, &length),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(platform::RegSetValue(bogus, "v", 0, REG_SZ, data, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(platform::RegOpenKey(bogus, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

/// Reads a value through a fresh handle. \returns the result code.
LONG ReadValue(HKEY root, const char* path, const char* name, DWORD& type, std::string& data) {
    HKEY key = nullptr;
    LONG rc = platform::RegOpenKey(root, path, 0, KEY_READ, &key);
    if (rc != 0) return rc;
    char buffer[256];
    DWORD length = sizeof buffer;
    rc = platform::RegQueryValue(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                 &length);
    if (rc == 0) data.assign(buffer, length);
    platform::RegCloseKey(key);
    return rc;
}

constexpr const char* kZoneKey = "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";

TEST(PosixRegistry, TimeZoneValuesComeFromTheSystemUnlessTheFileHasThem) {
    if (OnWindows()) GTEST_SKIP() << "the time-zone values are the system registry's own";
    nsvc::test::PrivateRegistry registry;
    nsvc::test::ScopedEnv zone({"TZ=EST5EDT"});
    struct {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"Bias", REG_DWORD, "\x2c\x01\0\0"s},
        {"StandardBias", REG_DWORD, "\0\0\0\0"s},
        {"DaylightBias", REG_DWORD, "\xc4\xff\xff\xff"s},
        {"StandardName", REG_SZ, "EST\0"s},
        {"DaylightName", REG_SZ, "EDT\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kZoneKey, c.name, type, data), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
    }
    DWORD type = 0;
    std::string active;
    ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kZoneKey, "ActiveTimeBias", type, active), 0);
    int32_t bias = 0;
    std::memcpy(&bias, active.data(), 4);
    EXPECT_TRUE(bias == 300 || bias == 240) << bias;

    // A value written to the key wins over the system's; the key itself cannot go.
    HKEY key = nullptr;
    ASSERT_EQ(platform::RegOpenKey(HKEY_LOCAL_MACHINE, kZoneKey, 0, KEY_ALL_ACCESS, &key), 0);
    DWORD fixed = 480;
    ASSERT_EQ(platform::RegSetValue(key, "Bias", 0, REG_DWORD, reinterpret_cast<BYTE*>(&fixed), 4),
              0);
    platform::RegCloseKey(key);
    std::string data;
    ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kZoneKey, "Bias", type, data), 0);
    EXPECT_EQ(data, "\xe0\x01\0\0"s);
    EXPECT_EQ(platform::RegDeleteKey(HKEY_LOCAL_MACHINE, kZoneKey), ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::RegDeleteKey(HKEY_LOCAL_MACHINE, "SYSTEM"), ERROR_ACCESS_DENIED);
}

TEST(PosixRegistry, HttpOpenCommandIsTheDesktopOpener) {
    if (OnWindows()) GTEST_SKIP() << "the http handler is the system registry's own";
    nsvc::test::PrivateRegistry registry;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        const char* path = root == HKEY_CLASSES_ROOT
                               ? "http\\shell\\open\\command"
                               : "Software\\Classes\\http\\shell\\open\\command";
        SCOPED_TRACE(path);
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(ReadValue(root, path, nullptr, type, data), 0);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(data, "xdg-open \"%1\"\0"s);
    }
}

TEST(PosixRegistry, ValuesLiveInTheFileAndChangesByOthersAreSeen) {
    if (OnWindows()) GTEST_SKIP() << "the registry's file is the POSIX registry's";
    nsvc::test::PrivateRegistry registry;
    ASSERT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, "Software\\Kept", "Name", "first"), 0);
    std::string text = nsvc::test::ReadFileBytes(registry.File());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Kept]\n\"Name\"=sz:\"first\"\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(nsvc::test::Exists(registry.File() + ".tmp"));

    // Another process replaces the file: the next call reads the new one.
    size_t at = text.find("first");
    ASSERT_TRUE(nsvc::test::WriteFileBytes(registry.File(), text.replace(at, 5, "other")));
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(ReadValue(HKEY_CURRENT_USER, "Software\\Kept", "name", type, data), 0);
    EXPECT_EQ(data, "other\0"s);
}

TEST(PosixRegistry, AChangeThatCannotBeSavedFailsAndIsNotKept) {
    if (OnWindows()) GTEST_SKIP() << "the registry's file is the POSIX registry's";
    nsvc::test::PrivateRegistry registry;
    // The file's folder is a plain file, so nothing can be written there, even by the super-user.
    std::string blocker = registry.File() + ".blocker";
    ASSERT_TRUE(nsvc::test::WriteFileBytes(blocker, "x"));
    std::string unwritable = blocker + "/registry.ini";
    platform::SetEnvVar("NATIVESVC_REGISTRY_FILE", unwritable.c_str());
    EXPECT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, "Software\\Lost", "-", ""),
              ERROR_PATH_NOT_FOUND);
    HKEY key = nullptr;
    EXPECT_EQ(platform::RegOpenKey(HKEY_CURRENT_USER, "Software\\Lost", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST(PosixRegistry, EveryRealCallOfAChangeFailsAsWhatItIs) {
    if (OnWindows()) GTEST_SKIP() << "the registry's file is the POSIX registry's";
    using nsvc::test::FaultyCalls;
    nsvc::test::PrivateRegistry registry;
    ASSERT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, "Software\\Swept", "Name", "v0"), 0);
    ASSERT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, "Software\\Other", "Name", "kept"), 0);
    HKEY key = nullptr;
    ASSERT_EQ(platform::RegOpenKey(HKEY_CURRENT_USER, "Software\\Swept", 0, KEY_ALL_ACCESS, &key),
              0);
    auto set = [&](const std::string& text) {
        return platform::RegSetValue(key, "Name", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>(text.size() + 1));
    };
    auto value = [](const char* path) {
        DWORD type = 0;
        std::string data;
        ReadValue(HKEY_CURRENT_USER, path, "Name", type, data);
        return data;
    };
    int calls = nsvc::test::CountCalls([&] { set("v1"); });
    ASSERT_GE(calls, 11); // the reading of the file, then the atomic write
    std::string previous = "v1";
    std::string folder = registry.File().substr(0, registry.File().rfind('/'));
    std::string name = registry.File().substr(folder.size() + 1);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        std::string before = nsvc::test::ReadFileBytes(registry.File());
        std::string changed = "v" + std::to_string(k + 1);
        LONG rc = 0;
        bool kept = false;
        {
            FaultyCalls failing(k);
            rc = set(changed);
            ASSERT_TRUE(failing.Failed());
            bool readingClose = failing.FailedCall() == nsvc::test::Call::Close && k == 5;
            kept = failing.FailedAfterRename() || readingClose;
            if (!kept) {
                EXPECT_EQ(rc, nsvc::test::FaultCode(failing.FailedCall()));
            }
        }
        if (kept) {
            EXPECT_EQ(rc, 0);
            previous = changed;
        } else {
            EXPECT_EQ(nsvc::test::ReadFileBytes(registry.File()), before);
        }
        EXPECT_EQ(value("Software\\Swept"), previous + '\0');
        EXPECT_EQ(value("Software\\Other"), "kept\0"s) << "a failed reading wipes nothing";
        EXPECT_EQ(nsvc::test::TempFilesOf(folder, name), 0);
    }
    platform::RegCloseKey(key);
}

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
    nsvc::test::PrivateRegistry registry;
    std::string key = nsvc::test::UniqueTestKey("writers");
    constexpr int kEach = 40;
    nsvc::test::Child first, second;
    std::string writer = nsvc::test::HelperProgram("registry_writer");
    ASSERT_TRUE(
        first.Start(writer, {key, "a", std::to_string(kEach)}, {}, nsvc::test::ErrStream::WithOut));
    ASSERT_TRUE(second.Start(writer, {key, "b", std::to_string(kEach)}, {},
                             nsvc::test::ErrStream::WithOut));
    EXPECT_EQ(first.Wait(120000), 0) << first.Output();
    EXPECT_EQ(second.Wait(120000), 0) << second.Output();
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kEach; ++i) {
            std::string name = prefix + std::to_string(i);
            SCOPED_TRACE(name);
            DWORD type = 0;
            std::string data;
            EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, key.c_str(), name.c_str(), type, data), 0);
            EXPECT_EQ(data, name + '\0');
        }
    }
    nsvc::test::DeleteKeys(HKEY_CURRENT_USER, {key}, "Software\\nsvc-test");
}

} // namespace
