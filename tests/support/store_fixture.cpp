// Store fixtures: store objects on files of a temporary folder, and store-file byte readers.
#include "support/store_fixture.h"

#include <cstring>

#include <nativesvc/log.h>
#include "platform/environment.h"
#include "platform/files.h"
#include "support/faultycalls.h"
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace nsvc::test {
namespace platform = nsvc::platform;

// Reads and builds the little-endian records of a store file, picks messages out of the log, and
// gives each test a store in a fresh folder. Log checks work in two steps: the log's size is taken
// before the action, then passed as the starting byte when the messages are read. Setting up a
// test redirects the log before any store is made, and a reopened store works on the same path as
// the first.
uint32_t HeaderWord(const std::string& file, int index) {
    if (file.size() < static_cast<size_t>(4 * index + 4)) return 0;
    uint32_t word = 0;
    for (int b = 3; b >= 0; --b) word = word << 8 | static_cast<unsigned char>(file[4 * index + b]);
    return word;
}

// Index 2 replaces bytes 8 to 11. The word must lie inside the bytes, since replace throws for a
// start past the end.
std::string WithWord(std::string bytes, int index, uint32_t value) {
    bytes.replace(static_cast<size_t>(4 * index), 4, LittleEndian(value, 4));
    return bytes;
}

// The value 258 in 4 bytes gives 02 01 00 00. At most 8 bytes may be asked for, as a wider shift
// is undefined.
std::string LittleEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

std::string CountedScrambled(const std::string& text, int key) {
    CTxt scrambled(text.c_str());
    scrambled.Scramble(1, key);
    // The count includes the final zero, which is not scrambled: "abc" gives 4, three scrambled
    // bytes and 0. The explicit length keeps a zero among the scrambled bytes from cutting the
    // text short.
    return LittleEndian(text.size() + 1, 4) + std::string(scrambled.Text(), text.size()) + '\0';
}

void UsePrivateLog() {
    static TempDir folder; // lives until the process ends, like the log file
    // A static initializer runs once, so later calls keep the first folder.
    static bool done = platform::SetEnvVar("NATIVESVC_LOG_ROOT", folder.Path().c_str()) == 0;
    (void)done;
}

static std::string LogFile() {
    char name[1024];
    return LogFileName(name, sizeof name) > 0 ? std::string(name) : std::string();
}

size_t LogEnd() {
    std::string name = LogFile();
    int64_t size = name.empty() ? -1 : platform::FileStatusSize(name.c_str());
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// The tag may have at most 16 characters, because it is padded with spaces to that width before
// being compared with everything ahead of the first bar.
std::vector<std::string> LogMessages(const char* tag, size_t since) {
    std::vector<std::string> messages;
    std::string log = ReadFileBytes(LogFile());
    for (size_t start = since, end; start < log.size(); start = end + 1) {
        end = log.find('\n', start);
        // A last line without a newline still counts.
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        size_t bar = line.find('|');
        if (bar == std::string::npos ||
            line.compare(0, bar, std::string(tag).append(16 - std::strlen(tag), ' ')) != 0)
            continue;
        // The message follows the time column ("HH:MM:SS.mmmL|") when there is one.
        size_t from = line.size() > bar + 14 && line[bar + 14] == '|' ? bar + 15 : bar + 1;
        std::string message = line.substr(from);
        if (!message.empty() && message.back() == '\r') message.pop_back();
        messages.push_back(message);
    }
    return messages;
}

void StoreTest::SetUp() {
    UsePrivateLog();
    TempDirTest::SetUp();
    m_path = File("store/RDB.dat");
    MakeDirPath(m_path.c_str(), 1);
    m_store = Reopen();
}

void StoreTest::TearDown() {
    // The store goes before the folder that holds its file.
    m_store.reset();
    TempDirTest::TearDown();
}

std::unique_ptr<CQMTRegDB> StoreTest::Reopen(int verbosity) const {
    return std::make_unique<CQMTRegDB>(m_path.c_str(), 1, verbosity);
}

// The key is returned open. A failed call is reported as a test failure, but the test runs on.
HKEY StoreTest::Put(CQMTRegDB& store, const char* path, const char* name, const char* text) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(store.CreateKey(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              0);
    EXPECT_EQ(store.SetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1)),
              0);
    return key;
}

int StoreTest::ReadingCalls(CQMTRegDB& store) {
    auto reading = [&] {
        HKEY key = nullptr;
        // The result is ignored, because only the file calls made on the way matter.
        store.OpenKey(HKEY_LOCAL_MACHINE, "Software\\NotAKeyOfTheTests", 0, KEY_READ, &key);
    };
    reading(); // the list is then the file's, as it is after any reading or save
    return CountCalls(reading);
}

void StoreTest::PutKept(int count) {
    for (int i = 0; i < count; ++i) {
        std::string path = "Software\\Kept" + std::to_string(i);
        Put(*m_store, path.c_str(), "n", ("old " + std::to_string(i)).c_str());
    }
}

} // namespace nsvc::test
