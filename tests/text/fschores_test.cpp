// File-system and environment chores on the real file system: folders, deletion, sizes,
// folder texts and the operating-system family.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "support/platform_info.h"
#include "support/tempdir.h"
#include <nativesvc/fields.h>

namespace {

using nsvc::test::Exists;
using nsvc::test::TempDirTest;
using nsvc::test::WriteFileBytes;
namespace platform = nsvc::platform;

// Runs the file and environment chores against the real system. The FsChores tests build what they
// need in a temporary folder and confirm the result on disk, not just by return code; the
// folder-text test needs no files. OsFamily changes the process's OS variable, so its fixture puts
// the old state back after each test.
class FsChores : public TempDirTest {};

TEST_F(FsChores, MakeDirPathCreatesEveryFolderButAFileName) {
    std::string path = Dir() + "/a/b/file.txt";
    // The flag 1 says that the last piece is a file name, so "a" and "a/b" are made but file.txt
    // is not.
    EXPECT_EQ(MakeDirPath(path.c_str(), 1), 0);
    EXPECT_TRUE(platform::IsFolder((Dir() + "/a").c_str()));
    EXPECT_TRUE(platform::IsFolder((Dir() + "/a/b").c_str()));
    EXPECT_FALSE(Exists(path));
    // Folders that already exist are no error, so the call can be repeated.
    EXPECT_EQ(MakeDirPath(path.c_str(), 1), 0);
    // Backslashes separate folders on both targets, and with flag 0 the last piece is made as
    // well.
    std::string deep = Dir() + "\\c\\d";
    EXPECT_EQ(MakeDirPath(deep.c_str(), 0), 0);
    EXPECT_TRUE(platform::IsFolder((Dir() + "/c/d").c_str()));
    EXPECT_EQ(MakeDirPath((Dir() + "/e/").c_str(), 0), 0);
    EXPECT_TRUE(platform::IsFolder((Dir() + "/e").c_str()));
}

TEST_F(FsChores, MakeDirPathReportsFoldersThatCannotBeMade) {
    ASSERT_TRUE(WriteFileBytes(File("plain"), "x"));
    // A plain file stands where a folder is needed, so nothing can be made below it.
    EXPECT_EQ(MakeDirPath((Dir() + "/plain/sub").c_str(), 0), -1);
    EXPECT_EQ(MakeDirPath((Dir() + "/plain/sub/file").c_str(), 1), -1);
    // With flag 1 the long last piece would not be created anyway, so the -1 comes from the length
    // of the path.
    std::string tooLong = Dir() + "/" + std::string(1001, 'x');
    EXPECT_EQ(MakeDirPath(tooLong.c_str(), 1), -1);
    EXPECT_EQ(MakeDirPath(nullptr, 0), -1);
}

TEST_F(FsChores, RemoveFileResults) {
    // A missing file gives 1, apart from 0 for a deletion and negative codes for failures.
    EXPECT_EQ(RemoveFile(File("missing").c_str(), 0), 1);
    ASSERT_TRUE(WriteFileBytes(File("doomed"), "x"));
    EXPECT_EQ(RemoveFile(File("doomed").c_str(), 0), 0);
    EXPECT_FALSE(Exists(File("doomed")));
    ASSERT_TRUE(WriteFileBytes(File("ro"), "x"));
    ASSERT_EQ(platform::SetFileReadOnly(File("ro").c_str()), 0);
    // The flag 1 lets the call delete a read-only file too.
    EXPECT_EQ(RemoveFile(File("ro").c_str(), 1), 0);
    EXPECT_FALSE(Exists(File("ro")));
    // A folder is there but is not a file: the system's code comes back negated.
    EXPECT_EQ(RemoveFile(Dir().c_str(), 0), -5);
}

TEST_F(FsChores, ReadOnlyFileIsKeptWithoutTheFlag) {
    if (!nsvc::test::OnWindows())
        GTEST_SKIP() << "POSIX deletes by the folder's permission, not the file's";
    ASSERT_TRUE(WriteFileBytes(File("ro"), "x"));
    ASSERT_EQ(platform::SetFileReadOnly(File("ro").c_str()), 0);
    EXPECT_EQ(RemoveFile(File("ro").c_str(), 0), -5);
    EXPECT_TRUE(Exists(File("ro")));
    platform::SetFileNormal(File("ro").c_str());
}

TEST_F(FsChores, FileSizeOfFilesAndMissingOnes) {
    ASSERT_TRUE(WriteFileBytes(File("three"), "abc"));
    EXPECT_EQ(FileSize(File("three").c_str()), 3);
    ASSERT_TRUE(WriteFileBytes(File("zero"), ""));
    EXPECT_EQ(FileSize(File("zero").c_str()), 0);
    // Missing files give -1, since 0 is the valid size of an empty file.
    EXPECT_EQ(FileSize(File("missing").c_str()), -1);
    EXPECT_EQ(FileSize(nullptr), -1);
}

TEST(NormalizeFolder, SlashesAndTrailingSeparators) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Database\\Korbal\\", "C:/Database/Korbal"},
        {"a//", "a"},
        {"", ""},
        {"/", ""},
        {"\\\\srv\\x", "//srv/x"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char buffer[64];
        std::strcpy(buffer, c.in);
        // Both overloads edit in place and must agree; for the CTxt the stored length has to
        // follow the shortened text.
        NormalizeFolder(buffer);
        EXPECT_STREQ(buffer, c.out);
        CTxt text(c.in);
        NormalizeFolder(text);
        EXPECT_STREQ(text.Text(), c.out);
        EXPECT_EQ(text.Length(), static_cast<int>(std::strlen(c.out)));
    }
    NormalizeFolder(static_cast<char*>(nullptr));
}

class OsFamily : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* os = platform::GetEnvVar("OS");
        m_had = os != nullptr;
        // The value is copied because the tests change the variable, after which the returned
        // pointer may no longer be valid.
        if (m_had) m_saved = os;
    }
    // Null removes the variable, so one that was unset before does not come back as an empty
    // value.
    void TearDown() override { platform::SetEnvVar("OS", m_had ? m_saved.c_str() : nullptr); }

  private:
    bool m_had = false;
    std::string m_saved;
};

TEST_F(OsFamily, ReadsTheOsVariable) {
    struct {
        const char* value;
        int family;
    } cases[] = {
        {"Windows_NT", 701},  {"WINDOWS_NT", 701}, {"windows_nt_x", 701},
        {"Windows_9x", 9501}, {"Windows", 9501},   {"Linux", 9501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(platform::SetEnvVar("OS", c.value), 0);
        // Anything that begins with "Windows_NT", in any case, gives 701, so a suffix does no
        // harm; other values give 9501.
        EXPECT_EQ(GetOsFamily(), c.family);
    }
    platform::SetEnvVar("OS", nullptr);
    // The answer without the variable is checked only off Windows.
    if (!nsvc::test::OnWindows()) {
        EXPECT_EQ(GetOsFamily(), 9501);
    }
}

} // namespace
