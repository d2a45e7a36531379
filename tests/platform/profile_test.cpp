// The profile (INI) service: one table of reads and one of writes, run against ours on every
// target and, in the Windows build, against the Windows service too, whose answers are the ones
// ours must give. Then what our writer promises beyond the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomicwrite.h"
#include "platform/errors.h"
#include "platform/profile.h"
#include "platform/syscalls.h"
#include "support/faultycalls.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

using nsvc::test::Call;
using platform::ReadProfileValue;
using platform::WriteProfileValue;
namespace systemprofile = platform::systemprofile;

// Prepare knows this value by its address, not its text, so a table must use the constant itself;
// the same characters written out again could count as content.
constexpr const char* kMissing = "\x01missing"; // a file that is not there

/// The permission bits of \p path (0 when it cannot be read).
unsigned FileMode(const std::string& path) {
    // The overload with an error code reports a failure without throwing. The mask keeps the nine
    // read, write and execute bits and drops the set-ID and sticky ones.
    std::error_code ec;
    auto perms = std::filesystem::status(path, ec).permissions();
    return ec ? 0u : static_cast<unsigned>(perms) & 0777u;
}

/// Creates \p path as the atomic write creates its temporary file (default mode, the umask
/// applied by the system) and \returns the mode it got.
unsigned NewFileMode(const std::string& path) {
    platform::FileHandle file = platform::kNoFile;
    // CreateNew refuses a file that exists, so the caller must clear the path first. A failed open
    // gives 0, which no comparison for bits that are too wide will count.
    if (platform::Sys().open(path.c_str(), platform::OpenFor::CreateNew, file) != 0) return 0;
    platform::Sys().close(file);
    return FileMode(path);
}

// Shared by all the profile tests: Prepare lays down the file, Read asks our service, and
// SystemRead asks the one of Windows with the same arguments, so that both answers can be held
// against one expected text.
class ProfileTest : public TempDirTest {
  protected:
    // Every call uses the same path. For kMissing nothing is written, but a file left by an
    // earlier case is not removed either, so a loop over cases has to remove it itself. The
    // content ends at its first zero byte, which rules out UTF-16 text here.
    std::string Prepare(const char* content) {
        std::string path = File("p.ini");
        if (content != kMissing) {
            EXPECT_TRUE(WriteFileBytes(path, content));
        }
        return path;
    }
    std::string Read(const char* section, const char* key, const std::string& path,
                     const char* defaultText = "<default>", int size = 200, int* count = nullptr) {
        // The buffer starts full of '#', so the text given back ends where the service put its
        // terminator, not at a zero that was there beforehand.
        std::vector<char> out(static_cast<size_t>(size) + 1, '#');
        int n = ReadProfileValue(section, key, defaultText, out.data(), size, path.c_str());
        if (count) *count = n;
        return std::string(out.data());
    }
    /// Read, through the system's service.
    std::string SystemRead(const char* section, const char* key, const std::string& path,
                           const char* defaultText = "<default>", int size = 200,
                           int* count = nullptr) {
        // Callers ask systemprofile::Available() first, since this goes to the service of Windows
        // itself.
        std::vector<char> out(static_cast<size_t>(size) + 1, '#');
        int n = systemprofile::Read(section, key, defaultText, out.data(), size, path.c_str());
        if (count) *count = n;
        return std::string(out.data());
    }
};

// A key counts only within the asked section, and the first match wins: with key=1 and then KEY=2
// the answer is 1. Bytes in front of a '[' or a key name, other than blanks or one byte-order mark
// at the start of the file, make the line a different one, so the default is returned.
TEST_F(ProfileTest, ReadsAnswerAsTheWindowsServiceDoes) {
    struct {
        const char* name;
        const char* content;
        const char* section;
        const char* key;
        const char* defaultText;
        // The size includes the terminator: with 4, the value abcdef comes back as abc. Defaults
        // are cut in the same way.
        int size;
        const char* expected;
    } cases[] = {
        {"plain", "[SYS]\r\nLogShowTime=YES\r\n", "SYS", "LogShowTime", "d", 100, "YES"},
        {"names ignore case", "[sys]\r\nlogshowtime=Yes\r\n", "SYS", "LOGSHOWTIME", "d", 100,
         "Yes"},
        {"blanks around key and value", "[A]\r\n   key  =   two words   \r\n", "A", "key", "d", 100,
         "two words"},
        {"tabs around key and value", "[A]\r\n\tkey\t=\tv\t\r\n", "A", "key", "d", 100, "v"},
        {"blanks around asked names", "[A]\r\nkey=v\r\n", " A ", " key ", "d", 100, "v"},
        {"present but empty", "[A]\r\nkey=\r\n", "A", "key", "d", 100, ""},
        {"empty after blanks", "[A]\r\nkey =   \r\n", "A", "key", "d", 100, ""},
        {"absent key", "[A]\r\nother=1\r\n", "A", "key", "d", 100, "d"},
        {"absent section", "[B]\r\nkey=1\r\n", "A", "key", "d", 100, "d"},
        {"absent file", kMissing, "A", "key", "fallback", 100, "fallback"},
        {"default loses trailing blanks", "", "A", "key", "dflt   ", 100, "dflt"},
        {"double quotes dropped", "[A]\r\nkey=\"quoted value\"\r\n", "A", "key", "d", 100,
         "quoted value"},
        {"single quotes dropped", "[A]\r\nkey='x y'\r\n", "A", "key", "d", 100, "x y"},
        {"unmatched quotes kept", "[A]\r\nkey=\"x'\r\n", "A", "key", "d", 100, "\"x'"},
        {"first of two equal keys", "[A]\r\nkey=1\r\nKEY=2\r\n", "A", "key", "d", 100, "1"},
        {"key of the asked section", "[A]\r\nkey=1\r\n[B]\r\nkey=2\r\n", "B", "key", "d", 100, "2"},
        {"value holding '='", "[A]\r\nkey=a=b\r\n", "A", "key", "d", 100, "a=b"},
        {"commented key", "[A]\r\n;key=1\r\n", "A", "key", "d", 100, "d"},
        {"key without '='", "[A]\r\nkey\r\n", "A", "key", "d", 100, "d"},
        {"text after the header", "[A] ; note\r\nkey=v\r\n", "A", "key", "d", 100, "v"},
        {"line feeds only", "[A]\nkey=v\nnext=w\n", "A", "next", "d", 100, "w"},
        {"no final line end", "[A]\r\nkey=last", "A", "key", "d", 100, "last"},
        {"cut to the buffer", "[A]\r\nkey=abcdef\r\n", "A", "key", "d", 4, "abc"},
        {"default cut to the buffer", "", "A", "key", "abcdef", 4, "abc"},
        // A UTF-8 byte-order mark opens the file, as editors save it: one is passed over.
        {"byte-order mark before a section", "\xEF\xBB\xBF[A]\r\nkey=v\r\n", "A", "key", "d", 100,
         "v"},
        {"byte-order mark before a blank", "\xEF\xBB\xBF [A]\r\nkey=v\r\n", "A", "key", "d", 100,
         "v"},
        {"byte-order mark before a comment", "\xEF\xBB\xBF;c\r\n[A]\r\nkey=v\r\n", "A", "key", "d",
         100, "v"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\r\nkey=v\r\n", "A", "key", "d", 100,
         "d"},
        {"a cut byte-order mark", "\xEF\xBB[A]\r\nkey=v\r\n", "A", "key", "d", 100, "d"},
        {"byte-order mark inside the file", "[A]\r\n\xEF\xBB\xBFkey=v\r\n", "A", "key", "d", 100,
         "d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Prepare(c.content);
        int count = -1;
        EXPECT_EQ(Read(c.section, c.key, path, c.defaultText, c.size, &count), c.expected);
        // The count is the length of what was stored, without the terminator, so a value cut to
        // abc gives 3 and an empty value gives 0.
        EXPECT_EQ(count, static_cast<int>(std::string(c.expected).size()));
        if (systemprofile::Available()) {
            SCOPED_TRACE("the Windows service");
            EXPECT_EQ(SystemRead(c.section, c.key, path, c.defaultText, c.size, &count),
                      c.expected);
            EXPECT_EQ(count, static_cast<int>(std::string(c.expected).size()));
        }
        // The absent-file case needs the path to be free, since Prepare leaves whatever it finds
        // there.
        std::filesystem::remove(path);
    }
}

TEST_F(ProfileTest, WritesAnswerAsTheWindowsServiceDoes) {
    // The name "key" stands in both sections with different values, so a write that reaches the
    // wrong section shows in the probes. The comments and the blank line show whether the rest of
    // the file survives.
    const char* base =
        "; top comment\r\n[A]\r\nkey=old\r\nother=2\r\n; note\r\n\r\n"
        "[B]\r\nkey=3\r\n";
    struct Probe {
        const char* section;
        const char* key;
        // This is the default text that Read and SystemRead pass on, which tells an absent key
        // from one that is present with an empty value.
        const char* expected; // "<default>" when absent
    };
    struct {
        const char* name;
        const char* content;
        const char* section;
        const char* key;
        const char* value;
        // What must be read back after the write, including neighbours that must not have changed.
        std::vector<Probe> probes;
        std::vector<const char*> kept; // texts the file must still hold
    } cases[] = {
        {"creates the file", kMissing, "A", "key", "v", {{"A", "key", "v"}}, {}},
        {"replaces a value, keeping the rest",
         base,
         "A",
         "key",
         "new",
         {{"A", "key", "new"}, {"A", "other", "2"}, {"B", "key", "3"}},
         {"; top comment", "; note", "other=2"}},
        {"names ignore case on write",
         base,
         "a",
         "KEY",
         "z",
         {{"A", "key", "z"}, {"B", "key", "3"}},
         {"; note"}},
        {"adds a key to its section",
         base,
         "A",
         "added",
         "x",
         {{"A", "added", "x"}, {"B", "added", "<default>"}, {"A", "key", "old"}},
         {"; top comment", "; note"}},
        {"adds a section",
         base,
         "C",
         "key",
         "c",
         {{"C", "key", "c"}, {"A", "key", "old"}, {"B", "key", "3"}},
         {"; top comment"}},
        {"an empty value stays empty", base, "A", "key", "", {{"A", "key", ""}}, {}},
        {"blanks of a value are not kept",
         base,
         "A",
         "key",
         "  padded  ",
         {{"A", "key", "padded"}},
         {}},
        {"a null value removes the key",
         base,
         "A",
         "key",
         nullptr,
         {{"A", "key", "<default>"}, {"A", "other", "2"}, {"B", "key", "3"}},
         {"; note"}},
        {"a null key removes the section",
         base,
         "A",
         nullptr,
         nullptr,
         {{"A", "other", "<default>"}, {"B", "key", "3"}},
         {"; top comment"}},
        {"a byte-order mark stays in front of its section",
         "\xEF\xBB\xBF[A]\r\nkey=old\r\n",
         "A",
         "key",
         "new",
         {{"A", "key", "new"}},
         {"\xEF\xBB\xBF[A]\r\nkey=new"}},
        {"a byte-order mark alone",
         "\xEF\xBB\xBF",
         "A",
         "key",
         "v",
         {{"A", "key", "v"}},
         {"\xEF\xBB\xBF[A]\r\nkey=v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Prepare(c.content);
        // The result is nonzero on success, the opposite of the platform calls that return 0 or an
        // error code.
        EXPECT_NE(WriteProfileValue(c.section, c.key, c.value, path.c_str()), 0);
        // The same write through the Windows service, on a copy: each reader must find every
        // probe in both files as the table says.
        std::string reference = File("reference.ini");
        if (systemprofile::Available()) {
            // For the absent-file case the copy stays absent too, so the Windows service also has
            // to create its file.
            if (c.content != kMissing) {
                ASSERT_TRUE(WriteFileBytes(reference, c.content));
            }
            EXPECT_NE(systemprofile::Write(c.section, c.key, c.value, reference.c_str()), 0);
        }
        for (const Probe& p : c.probes) {
            // The trace takes its names from the probe, where they are never null; the key of the
            // case is null when a whole section is removed.
            SCOPED_TRACE(std::string(p.section) + "/" + p.key);
            EXPECT_EQ(Read(p.section, p.key, path), p.expected);
            if (!systemprofile::Available()) continue;
            EXPECT_EQ(SystemRead(p.section, p.key, path), p.expected) << "ours, read by Windows";
            EXPECT_EQ(SystemRead(p.section, p.key, reference), p.expected) << "Windows' own";
            EXPECT_EQ(Read(p.section, p.key, reference), p.expected) << "Windows', read by ours";
        }
        std::string after = ReadFileBytes(path);
        // The texts are searched in the raw bytes, since comments and a byte-order mark cannot be
        // seen through a read of a key.
        for (const char* text : c.kept) EXPECT_NE(after.find(text), std::string::npos) << text;
        std::filesystem::remove(path);
        // Where there is no system service this copy was never made; removing a file that is
        // absent is not an error.
        std::filesystem::remove(reference);
    }
}

/// \p text as UTF-16 bytes with the byte-order mark of its order.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // The unit U+00E9 splits into 00 and E9: little-endian order stores E9 00, big-endian 00
        // E9.
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST_F(ProfileTest, AFileWithAByteOrderMarkHoldsUnicode) {
    // "café" in the file is the callers' narrow text: the system code page (1252) on Windows,
    // as the Windows service gives it; UTF-8 elsewhere. A write keeps the file's encoding.
    const std::string narrow = OnWindows() ? "caf\xE9" : "caf\xC3\xA9";
    // The key name holds a letter outside ASCII as well, so the write has to convert names and
    // values alike.
    const std::string name = OnWindows() ? "k\xE9" : "k\xC3\xA9";
    const std::u16string before = u"[A]\r\nkey=caf\u00E9\r\n";
    // A new key goes on a line of its own at the end of its section, which here is the end of the
    // file.
    const std::u16string after = before + u"k\u00E9=caf\u00E9\r\n";
    struct {
        const char* name;
        std::string content;
        std::string written;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF[A]\r\nkey=caf\xC3\xA9\r\n",
         "\xEF\xBB\xBF[A]\r\nkey=caf\xC3\xA9\r\nk\xC3\xA9=caf\xC3\xA9\r\n"},
        {"UTF-16, little-endian", Utf16(before, false), Utf16(after, false)},
        {"UTF-16, big-endian", Utf16(before, true), Utf16(after, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = File("u.ini");
        // The content is written as a std::string and not through Prepare, because UTF-16 text is
        // full of zero bytes.
        ASSERT_TRUE(WriteFileBytes(path, c.content));
        EXPECT_EQ(Read("A", "key", path), narrow);
        ASSERT_NE(WriteProfileValue("A", name.c_str(), narrow.c_str(), path.c_str()), 0);
        // The whole file is compared, so the mark must appear once, the old line must be unchanged
        // and the new line must be in the file's own encoding.
        EXPECT_EQ(ReadFileBytes(path), c.written);
        EXPECT_EQ(Read("A", name.c_str(), path), narrow);
        if (systemprofile::Available()) {
            SCOPED_TRACE("the Windows service");
            EXPECT_EQ(SystemRead("A", name.c_str(), path), narrow);
            // Our write has already added the second key, so the first content is put back for the
            // service to start from the same bytes.
            ASSERT_TRUE(WriteFileBytes(path, c.content));
            EXPECT_EQ(SystemRead("A", "key", path), narrow);
            ASSERT_NE(systemprofile::Write("A", name.c_str(), narrow.c_str(), path.c_str()), 0);
            EXPECT_EQ(ReadFileBytes(path), c.written);
        }
    }
    // Without a mark the bytes are the text, on every target.
    std::string path = Prepare("[A]\r\nkey=caf\xC3\xA9\r\n");
    EXPECT_EQ(Read("A", "key", path), "caf\xC3\xA9");
}

TEST_F(ProfileTest, ValueIsReplacedInItsOwnLine) {
    std::string path = Prepare("[A]\r\nfirst=1\r\nkey=old\r\nlast=3\r\n");
    ASSERT_NE(WriteProfileValue("A", "key", "new", path.c_str()), 0);
    std::string after = ReadFileBytes(path);
    // The positions of the three lines in the file stand for their order: a value that was removed
    // and added at the end of the section would come after last=3.
    size_t first = after.find("first=1"), key = after.find("key=new"), last = after.find("last=3");
    ASSERT_NE(key, std::string::npos) << after;
    EXPECT_LT(first, key);
    EXPECT_LT(key, last);
    EXPECT_EQ(after.find("old"), std::string::npos);
}

// A changed value makes the line anew as name, '=' and value. Blanks before the name, around '='
// and after the old value go, and so do leading blanks of the new value, but its trailing blanks
// stay. A line whose value, without its outer blanks, already equals the new one is left as it is:
// "key=  old  " given "old" keeps its blanks, while "key=old" given "old  " is rewritten.
TEST_F(ProfileTest, ARewrittenValueTakesTheWholeValuePartOfItsLine) {
    // Each case writes its value three times over the line, as a caller that stores the same
    // setting on every call does; the line must come out as the Windows service leaves it.
    struct {
        const char* name;
        const char* line;
        const char* value;
        const char* expected;
    } cases[] = {
        {"trailing blank of the value", "key=old", "new ", "key=new "},
        {"old trailing blanks", "key=old   ", "new", "key=new"},
        {"old blanks both sides", "key =  old  ", "new ", "key=new "},
        {"tab after the old value", "key=old\t", "x", "key=x"},
        {"leading blanks of the value", "key=old", "  new", "key=new"},
        {"quoted value with a blank", "key=\"q\"  ", "\"q\" ", "key=\"q\" "},
        {"blanks before the name", "  key=old", "new ", "key=new "},
        {"blanks around '='", "key =  old", "new", "key=new"},
        {"no '=' yet", "key", "v ", "key=v "},
        {"an equal value leaves the line", "key=  old  ", "old", "key=  old  "},
        {"equal but for its trailing blank", "key=old", "old  ", "key=old  "},
        {"empty value over blanks", "key=   ", "", "key=   "},
        {"inner blanks kept", "key=old", "a  b  ", "key=a  b  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line after the key shows that a rewrite stops at the line end.
        const std::string content = "[A]\r\n" + std::string(c.line) + "\r\nnext=1\r\n";
        const std::string expected = "[A]\r\n" + std::string(c.expected) + "\r\nnext=1\r\n";
        std::string path = Prepare(content.c_str());
        // One write would not show a line that grows. If the old trailing blank were kept, storing
        // "new " three times would leave three blanks after the word instead of one.
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(WriteProfileValue("A", "key", c.value, path.c_str()), 0);
        EXPECT_EQ(ReadFileBytes(path), expected);
        if (systemprofile::Available()) {
            SCOPED_TRACE("the Windows service");
            // The service must start from the first line too, not from the one our writer has
            // already put in order.
            ASSERT_TRUE(WriteFileBytes(path, content));
            for (int i = 0; i < 3; ++i)
                ASSERT_NE(systemprofile::Write("A", "key", c.value, path.c_str()), 0);
            EXPECT_EQ(ReadFileBytes(path), expected);
        }
        std::filesystem::remove(path);
    }
}

TEST_F(ProfileTest, WriteIntoMissingFolderFails) {
    std::string path = File("no-such-folder/p.ini");
    EXPECT_EQ(WriteProfileValue("A", "key", "v", path.c_str()), 0);
    EXPECT_FALSE(Exists(path));
    // The lock file would stand beside the target, so it cannot be made in a missing folder
    // either, and the write fails without creating the folder.
    EXPECT_FALSE(Exists(path + ".lock"));
    // No file at all: no lock is taken (none on ".lock" in the working folder) and nothing is
    // written.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        // A lock that could not be taken is reported by Held(). Both forms of the write must then
        // fail: the one given the lock and the one given the path, which has to take a lock of its
        // own.
        platform::ProfileLock lock(none);
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(WriteProfileValue(lock, "A", "key", "v"), 0);
        EXPECT_EQ(WriteProfileValue("A", "key", "v", none), 0);
    }
    EXPECT_FALSE(Exists(".lock"));
}

TEST_F(ProfileTest, OurWriterReplacesTheFileWhole) {
    if (OnWindows()) GTEST_SKIP() << "symbolic links are a POSIX case";
    std::string target = Prepare("[A]\r\nkey=1\r\n");
    std::string link = File("link.ini");
    std::filesystem::create_symlink(target, link);
    // The writes go through the link with the values 0 to 4, so the file ends with key=4.
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(WriteProfileValue("A", "key", std::to_string(i).c_str(), link.c_str()), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The lock is named after the file the link leads to, not after the link, so writers that come
    // by either name meet at the same lock.
    EXPECT_EQ(names, (std::vector<std::string>{"link.ini", "p.ini", "p.ini.lock"}))
        << "no temporary file may be left";
    // A rename onto the link's own path would put a plain file in its place and leave the real
    // target with its old value; the target has to be found first.
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link must still lead to the file";
    EXPECT_EQ(ReadFileBytes(target), "[A]\r\nkey=4\r\n");
}

// Makes each system call of one write fail in turn. After every failure the file must hold the old
// text or the new one in full, the failure must be on record and no temporary file may remain.
TEST_F(ProfileTest, EveryRealCallOfOurWriterFailsLeavingTheOldFileOrTheNew) {
    const std::string old = "[A]\r\nkey=old\r\nother=2\r\n";
    const std::string fresh = "[A]\r\nkey=new\r\nother=2\r\n";
    std::string path = Prepare(old.c_str());
    auto write = [&] { return WriteProfileValue("A", "key", "new", path.c_str()); };
    // The reading (open, size, a read of the bytes and one of the end, close), then the atomic
    // write with its folder sync.
    constexpr int kReadingClose = 5;
    // Counting performs the write once, so the file already holds the new value when the loop
    // begins.
    int calls = CountCalls(write);
    // Five of the calls are the reading, which leaves at least six for the atomic write on POSIX
    // and five on Windows.
    ASSERT_GE(calls, OnWindows() ? 10 : 11); // Windows' rename writes through: no folder sync
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        // The old text is put back before the failing calls are installed. Otherwise the new value
        // would already be there, and an old file could not be told from a new one.
        ASSERT_TRUE(WriteFileBytes(path, old));
        FaultyCalls failing(k);
        int rc = write();
        ASSERT_TRUE(failing.Failed());
        Call call = failing.FailedCall();
        bool afterRename = failing.FailedAfterRename();
        // The failure is recorded even when the write goes on to succeed. The expected name
        // depends on whether the rename had been done, not only on the kind of call.
        EXPECT_EQ(std::string(platform::LastFailure().call), RecordedName(call, afterRename));
        EXPECT_EQ(platform::LastFailure().code, FaultCode(call));
        if (afterRename || k == kReadingClose) {
            // The folder's sync after the rename, or the close of a file read whole.
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(ReadFileBytes(path), fresh);
        } else {
            // Up to and including the rename, a failure ends the write with the target untouched,
            // because the new text goes to a temporary file first.
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(ReadFileBytes(path), old);
        }
        EXPECT_EQ(TempFilesOf(Dir(), "p.ini"), 0);
    }
}

TEST_F(ProfileTest, OurWriterRefusesWhatTheFileCannotHold) {
    // The Windows service writes such texts through as given; ours refuses them on every target.
    const char* content = "[A]\r\nkey=1\r\n";
    // Written as given, these would read back as something else: "one\nnew=line" would add a key
    // named new, "A\r\n[B" would open a second section, "a=b" would be read as key a, ";note" as a
    // comment and "[B]" as a section header. Empty names and a null section are refused too.
    struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "key", "two\r\nlines"},
        {"A", "key", "one\nnew=line"},
        {"A", "k\ney", "v"},
        {"A\r\n[B", "key", "v"},
        {"A]", "key", "v"},
        {"", "key", "v"},
        {"A", "", "v"},
        {"A", "a=b", "v"},
        {"A", "[B]", "v"},
        {"A", ";note", "v"},
        {nullptr, "key", "v"},
    };
    for (const auto& c : cases) {
        // The section is null in one case, and a std::string cannot be made from a null pointer.
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" + c.key);
        std::string path = Prepare(content);
        EXPECT_EQ(WriteProfileValue(c.section, c.key, c.value, path.c_str()), 0);
        // A refused write leaves the file as it was, byte for byte.
        EXPECT_EQ(ReadFileBytes(path), content);
    }
}

// New files never get a wider mode than the process's umask allows, whatever another thread
// does meanwhile: a writer that learnt the umask by setting it to 0 for a moment gave files that
// other threads created in that moment the mode 0666.
TEST_F(ProfileTest, NewFilesKeepTheUmaskWhileAnotherThreadWritesNewFiles) {
    if (OnWindows()) GTEST_SKIP() << "Windows has no umask";
    // The mode is taken from a real file before any thread starts, so the umask itself is never
    // read or changed by the test.
    const unsigned allowed = NewFileMode(File("probe"));
    ASSERT_NE(allowed, 0u);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The step of an atomic write that gives a new file its mode, for a target not there yet.
        platform::FileHandle temp = platform::kNoFile;
        // A failed assertion inside the lambda leaves only this thread's function; the creators
        // still run and are joined.
        ASSERT_EQ(platform::Sys().open(File("temp").c_str(), platform::OpenFor::CreateNew, temp),
                  0);
        // The bound ends the loop even if stop is never set. In the usual course the creators
        // finish first and stop cuts it short.
        for (int i = 0; i < 2000000 && !stop; ++i)
            platform::replace::MatchPermissions(temp, File("not-there.ini"));
        platform::Sys().close(temp);
    });
    std::vector<std::thread> creators;
    std::atomic<int> widerSeen{0}, createdSeen{0};
    for (int t = 0; t < 4; ++t)
        creators.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // The thread number in the name keeps the four threads apart, and each goes round
                // 50 names: step 73 of thread 2 uses c2-23. That makes 80000 creations with at
                // most 200 files on disk.
                std::string path = File("c" + std::to_string(t) + "-" + std::to_string(i % 50));
                // The name comes round again every 50 steps, and CreateNew would refuse a file
                // that is still there.
                std::filesystem::remove(path);
                unsigned mode = NewFileMode(path);
                // Only bits beyond the allowed ones count: with 0644 allowed, a mode of 0666
                // leaves 0022. A creation that failed has mode 0 and adds nothing here.
                if ((mode & ~allowed) != 0) ++widerSeen;
                ++createdSeen;
            }
        });
    // The creators are joined before stop is set, so the other thread is not told to end while
    // files are still being created.
    for (std::thread& creator : creators) creator.join();
    stop = true;
    writer.join();
    EXPECT_EQ(widerSeen.load(), 0)
        << "of " << createdSeen.load() << " files, modes wider than " << std::oct << allowed;
    // A settings file made by our writer gets what the umask allows, too.
    ASSERT_NE(WriteProfileValue("A", "key", "v", File("fresh.ini").c_str()), 0);
    // Here the mode must be equal and not merely no wider, so a settings file that came out
    // narrower than the umask allows would fail as well.
    EXPECT_EQ(FileMode(File("fresh.ini")), allowed);
}

} // namespace
} // namespace nsvc::test
