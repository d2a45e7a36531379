// The registry's behaviour as one table of call sequences, run against Wine's real registry on
// Windows and against our file-kept registry on POSIX: the real one is the oracle for ours.
// Then what only the POSIX registry has: its file, the system's values, several processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "formats/regfile.h"
#include "platform/registry.h"
#include "support/child_process.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/readychild.h"
#include "support/registry_sandbox.h"
#include "support/tempdir.h"

namespace {

using namespace std::string_literals;
namespace platform = nsvc::platform;
using nsvc::test::OnWindows;

// RunStep turns each of these into one call of the platform registry functions, except that Query
// goes through QueryStep, which also prepares the buffer and checks what came back.
enum class Op { Create, Open, Query, Set, Delete, Close };

// Negative, so it cannot be mistaken for a slot number, which runs from 0 to 7.
constexpr int kSandbox = -1;    // the step works below the sandbox key (HKEY_CURRENT_USER)
// This and the two values below stand in Step::capacity in place of a size. They are negative
// because QueryStep takes zero and above as a real buffer size.
constexpr int kNullData = -2;   // Query: no data buffer, only the size
constexpr int kNullLength = -3; // Query: a buffer but no length
constexpr int kReserved = -4;   // Query: a reserved pointer that is not null
// This is both the default capacity of a Query step and the true size of QueryStep's buffer. A
// step that gives a larger capacity would tell the registry of room that does not exist.
constexpr int kLargeBuffer = 64;

/// One registry call. Key paths are below the sandbox; handles live in numbered slots.
struct Step {
    Op op;
    const char* arg;   ///< key path (Create, Open, Delete) or value name (Query, Set); may be null
    LONG expect;       ///< the call's result
    // Must be 0 to 7. Neither Create nor Open closes a handle already in the slot, so within one
    // scenario a slot should receive only one successful handle; a slot whose earlier steps were
    // expected to fail can be used again.
    int slot = 0;      ///< Create/Open: slot that receives the handle; Query/Set/Close: slot used
    int on = kSandbox; ///< Create/Open/Delete: kSandbox, or the slot whose key they start from
    // Text that contains a zero byte needs the s suffix, as in "abc\0"s, which has four
    // characters. Without the suffix the string would end at the first zero byte and the length
    // given or expected would be wrong.
    std::string data = "";       ///< Set: bytes given; Query: bytes expected (on success)
    DWORD type = REG_SZ;         ///< Set: type given; Query: type expected (on success)
    int capacity = kLargeBuffer; ///< Query: buffer size, or kNullData, kNullLength, kReserved
    DWORD out = 0;               ///< Create: disposition; Query: length expected (0 and 234)
    REGSAM access = KEY_ALL_ACCESS;
};

struct Scenario {
    // Shown in the failure trace, together with the index of the step.
    const char* name;
    std::vector<Step> steps;
};

/// Texts of \p count letters, and a key path of \p length characters made of two-letter levels.
const char* Letters(size_t count) {
    // The steps hold bare pointers to these strings, so the strings must live as long as the
    // scenario table does. A map never moves its elements when others are added, and emplace
    // leaves an existing entry alone, so a pointer once returned stays valid.
    static std::map<size_t, std::string> made;
    return made.emplace(count, std::string(count, 'n')).first->second.c_str();
}
// Builds the path from one-letter levels and closes it with a level of one or two letters, so that
// it never ends in a separator. For 260 the loop stops at 258 characters and two letters follow;
// for 261 it stops at 260 and one letter follows. The result is kept for the life of the process,
// as in Letters.
const char* PathOfLength(size_t length) {
    static std::map<size_t, std::string> made;
    std::string path;
    while (path.size() + 2 < length) path += "p\\";
    path.append(length - path.size(), 'p');
    return made.emplace(length, path).first->second.c_str();
}

// The steps of a scenario depend on their order: handles stay in their slots and keys stay in the
// registry from one step to the next. Scenarios do not depend on each other, because Run closes
// the slots and takes a new sandbox key for each. A step that goes wrong does not stop the ones
// after it, so one wrong answer may bring further failures in the same scenario.
const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        // One call's key path is at most 260 characters and a level's name at most 256; what is
        // longer is refused before any key is looked at. The number of levels has no limit.
        {"long names and long paths in one call",
         {{Op::Create, "L", 0, 0, kSandbox, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Create, Letters(256), 0, 1, 0, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Open, Letters(256), 0, 2, 0},
          {Op::Create, Letters(257), ERROR_INVALID_PARAMETER, 3, 0},
          {Op::Open, Letters(260), ERROR_INVALID_PARAMETER, 3, 0},
          {Op::Create, Letters(261), ERROR_MORE_DATA, 3, 0},
          {Op::Open, Letters(261), ERROR_MORE_DATA, 3, 0},
          {Op::Delete, Letters(261), ERROR_MORE_DATA, 0, 0},
          {Op::Create, Letters(32766), ERROR_MORE_DATA, 3, 0},
          {Op::Create, Letters(32767), ERROR_INVALID_PARAMETER, 3, 0},
          {Op::Open, Letters(100000), ERROR_INVALID_PARAMETER, 3, 0},
          {Op::Create, PathOfLength(260), 0, 3, 0, "", 0, 0, REG_CREATED_NEW_KEY},
          {Op::Open, PathOfLength(260), 0, 4, 0},
          {Op::Create, PathOfLength(261), ERROR_MORE_DATA, 5, 0},
          {Op::Create, PathOfLength(20000), ERROR_MORE_DATA, 5, 0},
          {Op::Delete, PathOfLength(261), ERROR_MORE_DATA, 0, 0},
          {Op::Create, "p", 0, 5, 4, "", 0, 0, REG_CREATED_NEW_KEY}, // deeper, from a handle
          {Op::Set, "v", 0, 5, kSandbox, "deep\0"s, REG_SZ},
          {Op::Query, "v", 0, 5, kSandbox, "deep\0"s, REG_SZ},
          {Op::Delete, "p", 0, 0, 4},
          {Op::Delete, PathOfLength(260), 0, 0, 0},
          {Op::Delete, Letters(256), 0, 0, 0}}},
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
    // Runs even when a test has stopped at a failed ASSERT. The handles are closed before their
    // keys are deleted, and m_registry is still alive here, because members are destroyed only
    // after TearDown.
    void TearDown() override {
        CloseSlots();
        nsvc::test::DeleteKeys(HKEY_CURRENT_USER, m_made, "Software\\nsvc-test");
    }

    // A failed ASSERT leaves only this function, so the caller's loop still goes on to the next
    // scenario.
    void Run(const Scenario& scenario) {
        CloseSlots();
        m_sandbox = nsvc::test::UniqueTestKey("table");
        // Noted before the key is written, so that cleanup knows of it even if the next line
        // fails.
        m_made.push_back(m_sandbox);
        // Writing a value brings the sandbox key into being, so that a first step which only opens
        // or deletes would meet an existing parent.
        ASSERT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, m_sandbox, "-", ""), 0);
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            RunStep(scenario.steps[i]);
        }
    }

  private:
    // The results are ignored because a scenario may have closed a slot itself: the Close step
    // leaves the old handle value in place. Setting the slot to null keeps the next scenario, and
    // TearDown, from closing it again.
    void CloseSlots() {
        for (HKEY& key : m_slots) {
            if (key != nullptr) platform::RegCloseKey(key);
            key = nullptr;
        }
    }

    // Splits a step's key into the handle to start from and the path to pass. In the sandbox,
    // "A\B" becomes the sandbox path followed by "\A\B" below HKEY_CURRENT_USER; with on = 2, "B"
    // stays "B" and the handle is the one in slot 2.
    HKEY Base(int on, std::string& path, const char* arg) {
        if (on != kSandbox) {
            // A std::string cannot be built from a null pointer, so null becomes an empty path
            // here; the Open step turns it back into null for the call.
            path = arg ? arg : "";
            return m_slots[on];
        }
        path = m_sandbox;
        if (arg != nullptr) path.append("\\").append(arg);
        // Appended to the sandbox path, "\P" would only make a doubled separator in the middle,
        // which is accepted, as the scenario with "T\\U" shows. The sandbox is therefore dropped,
        // so that the separator is the first character the registry sees.
        if (arg && arg[0] == '\\') path = arg; // a leading separator must reach the call
        return HKEY_CURRENT_USER;
    }

    /// The path below HKEY_CURRENT_USER of a step's key (\p path as Base gave it).
    std::string PathBelow(int on, const std::string& path) const {
        // A sandbox path already starts at HKEY_CURRENT_USER, while a path from a handle needs the
        // path of that slot in front. With "L" created in slot 0, the step that creates "pp" from
        // slot 0 gives the sandbox path followed by "\L\pp".
        return on == kSandbox ? path : m_paths[on] + "\\" + path;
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
                // The disposition says something only about a call that succeeded.
                if (rc == 0) {
                    EXPECT_EQ(disposition, s.out);
                }
                // Keys made from a handle are removed too, by their path below the sandbox.
                std::string full = PathBelow(s.on, path);
                if (rc == 0) m_paths[s.slot] = full;
                // A refused key below a handle is left off the list, which keeps the very long
                // refused names, of 32767 letters for example, away from cleanup.
                if (s.on == kSandbox || rc == 0) m_made.push_back(full);
                break;
            }
            case Op::Open: {
                HKEY base = Base(s.on, path, s.arg);
                // The handle is received in a local variable, so a refused open leaves the slot
                // and its path as they were.
                HKEY key = nullptr;
                // Null reaches the call only when the step starts from a handle and has no path.
                // That keeps the null and the empty path apart as two cases, both expected to open
                // the handle's own key again.
                EXPECT_EQ(
                    platform::RegOpenKey(base, s.arg || s.on == kSandbox ? path.c_str() : nullptr,
                                         0, s.access, &key),
                    s.expect);
                if (key != nullptr) {
                    m_slots[s.slot] = key;
                    m_paths[s.slot] = PathBelow(s.on, path);
                }
                break;
            }
            case Op::Query:
                QueryStep(s);
                break;
            case Op::Set: {
                // The length is just what the step gives, with no terminator added. The "bare"
                // value depends on this: three bytes are set as text, and four, with a final zero,
                // are expected back.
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
                // The handle stays in the slot after closing on purpose: later steps use it to
                // check that closing again, or querying, gives ERROR_INVALID_HANDLE.
                EXPECT_EQ(platform::RegCloseKey(m_slots[s.slot]), s.expect);
                break;
        }
    }

    // Turns the step's capacity into the arguments of one query, then checks only what the result
    // makes meaningful: the length when the buffer was too small or missing, the type on success,
    // and the bytes on success with a buffer.
    void QueryStep(const Step& s) {
        BYTE buffer[kLargeBuffer];
        // With a filler that is not zero, a terminator that the call counts but does not write
        // shows up as 0xAB instead of passing for a real zero byte.
        std::memset(buffer, 0xAB, sizeof buffer);
        // The odd starting type makes a call that succeeds without setting the type fail the
        // comparison. The special capacities begin with length 0, so a query for the size alone
        // cannot pass by returning the number it was given.
        DWORD type = 0xDEAD, length = s.capacity >= 0 ? static_cast<DWORD>(s.capacity) : 0;
        DWORD reservedWord = 0;
        LPDWORD reserved = s.capacity == kReserved ? &reservedWord : nullptr;
        LPBYTE data = s.capacity == kNullData ? nullptr : buffer;
        LPDWORD lengthOut = s.capacity == kNullLength ? nullptr : &length;
        // The length is put right for this case, so that the reserved pointer is the only thing
        // wrong with the call.
        if (s.capacity == kReserved) length = sizeof buffer;
        LONG rc = platform::RegQueryValue(m_slots[s.slot], s.arg, reserved, &type, data, lengthOut);
        EXPECT_EQ(rc, s.expect);
        // Both cases must report the full size of the value. "abc" with its terminator, read into
        // 3 bytes, gives ERROR_MORE_DATA and a length of 4; without a buffer it gives success and
        // the same 4.
        if (rc == ERROR_MORE_DATA || (rc == 0 && data == nullptr)) {
            EXPECT_EQ(length, s.out);
        }
        if (rc == 0 && data == nullptr) {
            EXPECT_EQ(type, s.type);
        }
        if (rc != 0 || data == nullptr) return;
        EXPECT_EQ(type, s.type);
        // Built from the returned length rather than up to a zero byte, so zeros inside binary
        // data and the terminator of a text both take part in the comparison.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), s.data);
    }

    // Declared first, so it is set up before the other members and destroyed after them.
    nsvc::test::PrivateRegistry m_registry;
    std::string m_sandbox;
    std::vector<std::string> m_made;
    HKEY m_slots[8] = {};
    // Open steps fill this too, so a key created from an opened handle also gets its full path for
    // cleanup.
    std::string m_paths[8]; ///< the key path of each slot made by Create
};

// All scenarios share one fixture object, so m_made gathers the keys of the whole table and
// TearDown removes them together.
TEST_F(RegistryTable, EveryScenarioGivesTheSystemRegistrysAnswers) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        Run(scenario);
    }
}

TEST(RegistryRoots, PredefinedRootsAndBadHandles) {
    nsvc::test::PrivateRegistry registry;
    // Closing a predefined root succeeds and must have no effect: the next call opens a path below
    // the same root and has to fail for the missing key, not for the handle.
    EXPECT_EQ(platform::RegCloseKey(HKEY_LOCAL_MACHINE), 0);
    HKEY key = nullptr;
    EXPECT_EQ(platform::RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\nsvc-test-no-such-key", 0,
                                   KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // A handle value made up here, not one returned by an open. Query, set and open must each
    // refuse it with a result code.
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x5D00000000001234ULL));
    DWORD type = 0, length = 4;
    BYTE data[4];
    EXPECT_EQ(platform::RegQueryValue(bogus, "v", nullptr, &type, data, &length),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(platform::RegSetValue(bogus, "v", 0, REG_SZ, data, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(platform::RegOpenKey(bogus, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

// Creates subKey below base with full access. The handle is set to null first, so the caller does
// not see an older one after a failure; after a success the caller has to close it.
LONG CreateBelow(HKEY base, const std::string& subKey, HKEY& key) {
    DWORD disposition = 0;
    key = nullptr;
    return platform::RegCreateKey(base, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, &disposition);
}

/// Where the registry refuses a key for its size, found by trying ever larger ones: a key path
/// of one call, a level's name, and the depth reached one level per call.
class RegistryLimits : public ::testing::Test {
  protected:
    // If this fails, the test body is skipped but TearDown still runs, which is why TearDown
    // checks m_base for null.
    void SetUp() override {
        m_sandbox = nsvc::test::UniqueTestKey("limits");
        ASSERT_EQ(CreateBelow(HKEY_CURRENT_USER, m_sandbox, m_base), 0);
    }
    void TearDown() override {
        if (m_base != nullptr) platform::RegCloseKey(m_base);
        // FirstRefused deletes only the last level of each path it made, so the levels above
        // remain. The paths tried all run down the same chain of "p" levels, so naming the longest
        // accepted one, of 260 characters, covers that chain.
        nsvc::test::DeleteKeys(HKEY_CURRENT_USER, {m_sandbox, m_sandbox + "\\" + PathOfLength(260)},
                               "Software\\nsvc-test");
    }

    /// The first size from \p from up whose key \p make(size) cannot be created, with the code.
    template <typename Make>
    std::pair<size_t, LONG> FirstRefused(size_t from, size_t to, Make make) {
        for (size_t size = from; size <= to; ++size) {
            std::string subKey = make(size);
            HKEY key = nullptr;
            LONG rc = CreateBelow(m_base, subKey, key);
            if (rc != 0) return {size, rc};
            platform::RegCloseKey(key);
            platform::RegDeleteKey(m_base, subKey.c_str());
        }
        return {0, 0};
    }

    nsvc::test::PrivateRegistry m_registry;
    std::string m_sandbox;
    HKEY m_base = nullptr;
};

TEST_F(RegistryLimits, OneCallsPathAndALevelsNameAreBoundedButDepthIsNot) {
    auto path = [](size_t length) { return std::string(PathOfLength(length)); };
    auto name = [](size_t length) { return std::string(length, 'n'); };
    // Starting at 250 also checks that each size up to the limit is accepted. The two limits
    // differ in their code: a name of 257 letters still fits in a path of 260 and is refused as a
    // bad parameter, while a path of 261 characters is refused with ERROR_MORE_DATA.
    EXPECT_EQ(FirstRefused(250, 400, path), std::make_pair(size_t{261}, LONG{ERROR_MORE_DATA}));
    EXPECT_EQ(FirstRefused(250, 300, name),
              std::make_pair(size_t{257}, LONG{ERROR_INVALID_PARAMETER}));

    // One level per call, past the 512 levels that some documents name, and a 130-level path
    // (259 characters) opened in one call from 130 levels up.
    constexpr int kLevels = 1000;
    // chain[n] is the handle n levels below the sandbox, with m_base itself at index 0.
    std::vector<HKEY> chain{m_base};
    for (int level = 0; level < kLevels; ++level) {
        HKEY next = nullptr;
        ASSERT_EQ(CreateBelow(chain.back(), "d", next), 0) << "level " << level;
        chain.push_back(next);
    }
    // The length 5 counts the four letters and the terminator.
    ASSERT_EQ(platform::RegSetValue(chain.back(), "v", 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>("deep"), 5),
              0);
    std::string down;
    // 130 letters and 129 separators make 259 characters, just inside the limit for one call.
    for (int i = 0; i < 130; ++i) down.append(i > 0 ? "\\" : "").append("d");
    DWORD type = 0;
    char data[8] = {};
    DWORD length = sizeof data;
    HKEY deep = nullptr;
    // Starts at level 870 and goes down 130 levels, which ends at level 1000, where the value was
    // set. Reading "deep" there proves that the long path reaches the same key as the single
    // steps.
    ASSERT_EQ(platform::RegOpenKey(chain[kLevels - 130], down.c_str(), 0, KEY_READ, &deep), 0);
    EXPECT_EQ(
        platform::RegQueryValue(deep, "v", nullptr, &type, reinterpret_cast<BYTE*>(data), &length),
        0);
    EXPECT_STREQ(data, "deep");
    platform::RegCloseKey(deep);
    // Goes from the deepest level upwards, because a key that still has a subkey cannot be
    // deleted. It stops at level 1: chain[0] is m_base, which TearDown closes.
    for (int level = kLevels; level > 0; --level) {
        platform::RegCloseKey(chain[level]);
        EXPECT_EQ(platform::RegDeleteKey(chain[level - 1], "d"), 0) << "level " << level;
    }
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

// Biases are minutes as 32-bit little-endian numbers. EST5 is five hours behind UTC, so Bias is
// 300, or 0x012C, stored as 2C 01 00 00; DaylightBias is -60, stored as C4 FF FF FF.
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
    // The answer depends on the day the test runs: 300 in standard time, and 300 - 60 = 240 in
    // daylight time.
    EXPECT_TRUE(bias == 300 || bias == 240) << bias;

    // A value written to the key wins over the system's; the key itself cannot go.
    HKEY key = nullptr;
    ASSERT_EQ(platform::RegOpenKey(HKEY_LOCAL_MACHINE, kZoneKey, 0, KEY_ALL_ACCESS, &key), 0);
    // 480 is 0x01E0, so the bytes read back must be E0 01 00 00. It differs from the zone's own
    // 300, which shows which of the two sources answered.
    DWORD fixed = 480;
    ASSERT_EQ(platform::RegSetValue(key, "Bias", 0, REG_DWORD, reinterpret_cast<BYTE*>(&fixed), 4),
              0);
    platform::RegCloseKey(key);
    std::string data;
    ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kZoneKey, "Bias", type, data), 0);
    EXPECT_EQ(data, "\xe0\x01\0\0"s);
    EXPECT_EQ(platform::RegDeleteKey(HKEY_LOCAL_MACHINE, kZoneKey), ERROR_ACCESS_DENIED);
    // The parent is refused as well, since deleting it would take the time-zone key with it.
    EXPECT_EQ(platform::RegDeleteKey(HKEY_LOCAL_MACHINE, "SYSTEM"), ERROR_ACCESS_DENIED);
}

/// Reads the zone's names and standard bias from the registry while other threads convert times
/// of 1850 and of now through the library's local time (the C library's localtime_r): the C
/// library sets its zone globals to the rules of the year it converts (the names of 1850 are
/// "LMT"), so a reader of those globals sees another year's zone, or a name mid-change (null).
TEST(PosixRegistry, ZoneValuesHoldWhileOtherThreadsConvertLocalTimes) {
    if (OnWindows()) GTEST_SKIP() << "the time-zone values are the system registry's own";
    nsvc::test::PrivateRegistry registry;
    nsvc::test::ScopedEnv zone({"TZ=America/New_York"});
    DWORD type = 0;
    std::string name;
    // Checked once before any thread starts, so that a machine without this zone stops here with a
    // clear message instead of counting every reading as wrong.
    ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kZoneKey, "StandardName", type, name), 0);
    ASSERT_EQ(name, "EST\0"s) << "the zone file America/New_York is needed";
    constexpr int kConverters = 4, kReaders = 4, kRounds = 300;
    std::atomic<bool> stop{false};
    // The threads only count their wrong readings; the one check is made on the main thread after
    // all of them have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kConverters; ++i)
        threads.emplace_back([&stop, i] {
            SYSTEMTIME out{};
            for (int64_t n = 0; !stop.load(); ++n) {
                // Adding i puts neighbouring converters out of step: the first begins with the
                // present, the second with 1850. Both kinds of conversion are thus likely to be
                // under way at the same time.
                int64_t when = (n + i) % 2 ? -3786825600 : std::time(nullptr); // 1850, now
                platform::LocalTimeOf(when, out);
            }
        });
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&wrong] {
            struct {
                const char* name;
                std::string data;
            } expected[] = {
                {"StandardName", "EST\0"s}, {"DaylightName", "EDT\0"s}, {"Bias", "\x2c\x01\0\0"s}};
            for (int round = 0; round < kRounds; ++round) {
                for (const auto& e : expected) {
                    DWORD type = 0;
                    std::string data;
                    if (ReadValue(HKEY_LOCAL_MACHINE, kZoneKey, e.name, type, data) != 0 ||
                        data != e.data)
                        ++wrong;
                }
            }
        });
    // The order matters. The readers end by themselves after their rounds, while the converters
    // run until stop is set; joining the converters first would wait for ever, and setting stop
    // earlier would let readers run without any disturbance.
    for (std::thread& reader : readers) reader.join();
    stop = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << kReaders * kRounds * 3 << " readings";
}

TEST(PosixRegistry, HttpOpenCommandIsTheDesktopOpener) {
    if (OnWindows()) GTEST_SKIP() << "the http handler is the system registry's own";
    nsvc::test::PrivateRegistry registry;
    // The same command must be found by both routes, through HKEY_CLASSES_ROOT and through
    // Software\Classes of HKEY_LOCAL_MACHINE. The null name passed below asks for the key's
    // default value.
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
    // Fixes the file's form: the full key path in brackets, then the name, the type tag and the
    // text in quotes. The terminator is not written out, yet it is there again when the value is
    // read.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Kept]\n\"Name\"=sz:\"first\"\n"),
              std::string::npos)
        << text;
    // A finished save must leave no temporary file beside the registry's file.
    EXPECT_FALSE(nsvc::test::Exists(registry.File() + ".tmp"));

    // Another process replaces the file: the next call reads the new one.
    size_t at = text.find("first");
    // "first" and "other" have the same length, so the size of the file does not change and cannot
    // be what reveals the new content.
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
    // Set after PrivateRegistry has chosen its file, so the calls that follow work on the path
    // that cannot be written.
    platform::SetEnvVar("NATIVESVC_REGISTRY_FILE", unwritable.c_str());
    EXPECT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, "Software\\Lost", "-", ""),
              ERROR_PATH_NOT_FOUND);
    HKEY key = nullptr;
    // The failed change must not live on in memory either: if it did, this open would find the key
    // although no file holds it.
    EXPECT_EQ(platform::RegOpenKey(HKEY_CURRENT_USER, "Software\\Lost", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

// Makes each system call of one value change fail in turn. The change must either report the
// failure and leave the file as it was, or succeed and be in the file; in both cases no other
// value is lost and no temporary file remains.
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
    // Gives an empty string when the value cannot be read, which no expected text equals, since
    // those all end in a zero byte.
    auto value = [](const char* path) {
        DWORD type = 0;
        std::string data;
        ReadValue(HKEY_CURRENT_USER, path, "Name", type, data);
        return data;
    };
    // A run without faults that counts the calls a change makes, and so how many turns the loop
    // needs. It really saves "v1", which is why previous starts with that text.
    int calls = nsvc::test::CountCalls([&] { set("v1"); });
    ASSERT_GE(calls, 11); // the reading of the file, then the atomic write
    std::string previous = "v1";
    // Splits at the last slash: "/t/r.ini" gives the folder "/t" and the name "r.ini", the form in
    // which TempFilesOf takes them.
    std::string folder = registry.File().substr(0, registry.File().rfind('/'));
    std::string name = registry.File().substr(folder.size() + 1);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        std::string before = nsvc::test::ReadFileBytes(registry.File());
        // Turn 1 writes "v2", turn 2 "v3" and so on, so each change differs from all earlier ones
        // and a value that was not saved cannot look like one that was.
        std::string changed = "v" + std::to_string(k + 1);
        LONG rc = 0;
        bool kept = false;
        {
            FaultyCalls failing(k);
            rc = set(changed);
            ASSERT_TRUE(failing.Failed());
            // The fifth call is the close that ends the reading of the file. The content is
            // already in memory by then, so this failure does not spoil the change. The number
            // depends on the order of calls in the reading and has to follow it if that order
            // changes.
            bool readingClose = failing.FailedCall() == nsvc::test::Call::Close && k == 5;
            // Once the rename is done the new file is in place, so a later failure must not be
            // reported as a change that was lost.
            kept = failing.FailedAfterRename() || readingClose;
            if (!kept) {
                EXPECT_EQ(rc, nsvc::test::FaultCode(failing.FailedCall()));
            }
        }
        if (kept) {
            EXPECT_EQ(rc, 0);
            previous = changed;
        } else {
            // Compared byte for byte, so a failed change may not even rewrite the file in another
            // form.
            EXPECT_EQ(nsvc::test::ReadFileBytes(registry.File()), before);
        }
        EXPECT_EQ(value("Software\\Swept"), previous + '\0');
        EXPECT_EQ(value("Software\\Other"), "kept\0"s) << "a failed reading wipes nothing";
        EXPECT_EQ(nsvc::test::TempFilesOf(folder, name), 0);
    }
    platform::RegCloseKey(key);
}

// Both processes write 40 values into the same key. Where the registry is one file, a writer that
// saved from an outdated reading would wipe out values of the other, so each of the 80 must be
// found at the end.
TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
    nsvc::test::PrivateRegistry registry;
    std::string key = nsvc::test::UniqueTestKey("writers");
    constexpr int kEach = 40;
    nsvc::test::Child first, second;
    std::string writer = nsvc::test::HelperProgram("registry_writer");
    ASSERT_TRUE(
        first.Start(writer, {key, "a", std::to_string(kEach)}, {}, nsvc::test::ErrStream::WithOut));
    // The second writer is started before the first is waited for; otherwise they would run one
    // after the other and never compete.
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
            // Each value holds its own name, so a value stored under the wrong name is noticed
            // too.
            EXPECT_EQ(data, name + '\0');
        }
    }
    nsvc::test::DeleteKeys(HKEY_CURRENT_USER, {key}, "Software\\nsvc-test");
}

/// Writers killed at random moments, each in the middle of its stream of changes: the file is
/// always one whole save, and the temporary files of the killed saves do not pile up, since the
/// next writer sweeps what an ended one left.
TEST(RegistryProcesses, KilledWritersLeaveOneTemporaryFileAtMost) {
    if (OnWindows())
        GTEST_SKIP() << "on Windows the registry is the system's, with no file of ours";
    nsvc::test::PrivateRegistry registry;
    ASSERT_EQ(nsvc::test::SetTextValue(HKEY_CURRENT_USER, "Software\\Kept", "Name", "kept"), 0);
    std::string folder = registry.File().substr(0, registry.File().rfind('/'));
    std::string name = registry.File().substr(folder.size() + 1);
    std::string writer = nsvc::test::HelperProgram("registry_writer");
    // The seed is part of the trace, so the pauses of a failing run can be drawn again.
    unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Microseconds, so a writer is killed up to 30 milliseconds after it is ready, at any point of
    // its stream of saves.
    std::uniform_int_distribution<int> pause(0, 30000);
    int midSave = 0; // kills that left a temporary file: the sweep had something to do

    for (int kill = 0; kill < 200; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", seed " + std::to_string(seed));
        nsvc::test::Child child;
        // Killed only once it has saved: a loaded machine may take longer than any pause to
        // start it, and a kill before its first save tests nothing.
        ASSERT_TRUE(
            nsvc::test::StartUntilReady(child, writer, {"Software\\Killed", "v", "1000000"}))
            << child.Output();
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        child.Kill();
        // Counted, like the reading of the file below, before this process makes its next registry
        // call, so what is seen is the state the killed writer left.
        int temps = nsvc::test::TempFilesOf(folder, name);
        midSave += temps > 0 ? 1 : 0;
        ASSERT_LE(temps, 1);
        std::string text = nsvc::test::ReadFileBytes(registry.File());
        nsvc::formats::regfile::Hive hive;
        nsvc::formats::regfile::Parse(text, hive);
        // A whole save comes out of Parse and Write byte for byte the same. Text that broke off in
        // the middle of a line would not be written back in the same form.
        ASSERT_EQ(nsvc::formats::regfile::Write(hive), text) << "a save cut short";
        DWORD type = 0;
        std::string data;
        // This value was saved before the first writer started, so it must have passed through
        // every save that the writers made.
        ASSERT_EQ(ReadValue(HKEY_CURRENT_USER, "Software\\Kept", "Name", type, data), 0);
        EXPECT_EQ(data, "kept\0"s);
    }
    std::printf("kills in the middle of a save: %d of 200\n", midSave);
    EXPECT_GT(midSave, 0) << "no kill landed inside a save, so nothing was swept";
}

/// A chain of keys made one level per call, as a caller walks down, costs the file its deepest
/// path once rather than every level's path; removing its leaf leaves the level above.
TEST(PosixRegistry, ADeepChainIsKeptAsItsDeepestPath) {
    if (OnWindows()) GTEST_SKIP() << "the registry's file is the POSIX registry's";
    nsvc::test::PrivateRegistry registry;
    constexpr int kLevels = 600;
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(platform::RegCreateKey(HKEY_CURRENT_USER, "Software\\Deep", 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, &disposition),
              0);
    ASSERT_EQ(platform::RegSetValue(key, "top", 0, REG_SZ, reinterpret_cast<const BYTE*>("t"), 2),
              0);
    // chain[0] is the key "Deep" and chain[n] the key n levels below it, so the last entry is
    // chain[600].
    std::vector<HKEY> chain{key};
    for (int level = 0; level < kLevels; ++level) {
        HKEY next = nullptr;
        ASSERT_EQ(platform::RegCreateKey(chain.back(), "lvl", 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, &next, &disposition),
                  0)
            << level;
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
        chain.push_back(next);
    }
    // Each level adds the four characters of "\lvl". The start has 31 characters, so the deepest
    // path has 31 + 4 * 600 = 2431.
    size_t deepest = std::string("HKEY_CURRENT_USER\\Software\\Deep").size() + 4 * kLevels;
    size_t size = nsvc::test::ReadFileBytes(registry.File()).size();
    // The bound is 2 * 2431 + 1000 = 5862 bytes. A file that listed every level's path would need
    // more than 700,000, so the bound leaves room for the form of the file but not for that
    // growth.
    EXPECT_LT(size, 2 * deepest + 1000) << "the deepest path has " << deepest << " characters";
    // The leaf goes; the level above it, and every value above, stay.
    ASSERT_EQ(platform::RegDeleteKey(chain[kLevels - 1], "lvl"), 0);
    HKEY above = nullptr;
    // A null path opens the handle's own key, which succeeds only while that key still exists.
    EXPECT_EQ(platform::RegOpenKey(chain[kLevels - 1], nullptr, 0, KEY_READ, &above), 0);
    EXPECT_EQ(platform::RegOpenKey(chain[kLevels - 1], "lvl", 0, KEY_READ, &above),
              ERROR_FILE_NOT_FOUND);
    // The same once more one level up, this time checking the parent with an empty path instead of
    // null.
    EXPECT_EQ(platform::RegDeleteKey(chain[kLevels - 2], "lvl"), 0);
    EXPECT_EQ(platform::RegOpenKey(chain[kLevels - 2], "", 0, KEY_READ, &above), 0);
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, "Software\\Deep", "top", type, data), 0);
    EXPECT_EQ(data, "t\0"s);
    // The last two handles belong to deleted keys; they are closed like the others and the results
    // are not checked.
    for (HKEY open : chain) platform::RegCloseKey(open);
}

} // namespace
