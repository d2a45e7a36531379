// The one error table of the platform layer, on both targets: each errno name gives the same
// Windows code, each code one text, and real failing calls give the same code and record the
// call and the path on Linux and under Windows.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

using platform::ErrnoToWindowsError;
using platform::ErrorText;
using platform::LastFailure;

// The errno values are the platform's own and may differ between targets, while the expected codes
// are plain numbers, so the table holds one answer for both. Several names may share a code:
// EACCES, EPERM and EISDIR all give 5.
TEST(ErrorTableTest, EachErrnoNameGivesTheSameCodeOnBothTargets) {
    struct {
        const char* name;
        int err;
        int code;
    } cases[] = {
        {"ENOENT", ENOENT, 2},         {"ENOTDIR", ENOTDIR, 3},      {"EMFILE", EMFILE, 4},
        {"ENFILE", ENFILE, 4},         {"EACCES", EACCES, 5},        {"EPERM", EPERM, 5},
        {"EISDIR", EISDIR, 5},         {"EBADF", EBADF, 6},          {"ENOMEM", ENOMEM, 8},
        {"EROFS", EROFS, 19},          {"EIO", EIO, 29},             {"EBUSY", EBUSY, 32},
        {"EINVAL", EINVAL, 87},        {"EPIPE", EPIPE, 109},        {"ENOSPC", ENOSPC, 112},
        {"ENOTEMPTY", ENOTEMPTY, 145}, {"EEXIST", EEXIST, 183},      {"ENOEXEC", ENOEXEC, 193},
        {"ENAMETOOLONG", ENAMETOOLONG, 206},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrnoToWindowsError(c.err), c.code);
    }
    EXPECT_EQ(ErrnoToWindowsError(0), 0);
    // An errno outside the table still gives a nonzero code, so an unknown failure cannot be taken
    // for success, which is 0.
    EXPECT_EQ(ErrnoToWindowsError(-12345), ERROR_INVALID_FUNCTION);
}

TEST(ErrorTableTest, EveryRowIsNamedAndEveryCodeHasOneText) {
    int count = 0;
    const platform::ErrorRow* rows = platform::ErrorTable(count);
    // Nineteen is the number of names in the table of the test above; further rows are welcome,
    // fewer are not.
    ASSERT_GE(count, 19);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].errnoName);
        // The lookup gives one code per errno value, so a second row for the same value with
        // another code would fail here.
        EXPECT_EQ(ErrnoToWindowsError(rows[i].errnoValue), rows[i].windowsCode)
            << "each errno value stands in one row";
        EXPECT_EQ(ErrorText(rows[i].windowsCode), rows[i].text)
            << "rows of one code share its text";
    }
    EXPECT_EQ(ErrorText(ERROR_DISK_FULL), "No space left on device");
    EXPECT_EQ(ErrorText(ERROR_ACCESS_DENIED), "Permission denied");
    EXPECT_EQ(ErrorText(ERROR_FILE_EXISTS), "File exists");
    // A code without a row gets a text made from its number.
    EXPECT_EQ(ErrorText(99999), "Error 99999");
}

class FailingCallTest : public TempDirTest {};

TEST_F(FailingCallTest, RealFailuresGiveTheSameCodeAndRecordCallAndPath) {
    // The cases below rely on these two entries: a plain file named "plain" and a folder named
    // "folder".
    ASSERT_TRUE(WriteFileBytes(File("plain"), "x"));
    std::filesystem::create_directory(File("folder"));
    platform::SystemCalls& sys = platform::Sys();
    platform::FileHandle file = platform::kNoFile;
    // The calls run while this array is being filled, from top to bottom, so all six have failed
    // before the loop checks the first. A row added after the last one would change the record
    // that the checks below the loop expect.
    struct {
        const char* name;
        int rc;
        int code;
        const char* call;
        std::string path;
    } cases[] = {
        {"open a missing file", sys.open(File("none").c_str(), platform::OpenFor::Read, file),
         ERROR_FILE_NOT_FOUND, "open", File("none")},
        {"open below a plain file",
         sys.open(File("plain/x").c_str(), platform::OpenFor::Read, file), ERROR_PATH_NOT_FOUND,
         "open", File("plain/x")},
        {"create a file that exists",
         sys.open(File("plain").c_str(), platform::OpenFor::CreateNew, file), ERROR_FILE_EXISTS,
         "open", File("plain")},
        {"rename over a folder", sys.rename(File("plain").c_str(), File("folder").c_str()),
         ERROR_ACCESS_DENIED, "rename", File("folder")},
        {"remove a missing file", sys.remove(File("none").c_str()), ERROR_FILE_NOT_FOUND,
         "remove", File("none")},
        {"create a folder that exists", platform::CreateFolder(File("folder").c_str()),
         ERROR_ALREADY_EXISTS, "create folder", File("folder")},
    };
    // The record is that of the last case; each case's code must match on its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rc, c.code) << ErrorText(c.rc);
    }
    EXPECT_EQ(LastFailure().call, "create folder");
    EXPECT_EQ(LastFailure().path, File("folder"));
    EXPECT_EQ(LastFailure().code, ERROR_ALREADY_EXISTS);
    // Renaming again replaces the record left by the folder case. The path recorded is the
    // destination, not the file being moved.
    EXPECT_EQ(sys.rename(File("plain").c_str(), File("folder").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(LastFailure().call, "rename");
    EXPECT_EQ(LastFailure().path, File("folder"));
    // The text is put together as call, quoted path, text of the code and the code in decimal,
    // here 5 for ERROR_ACCESS_DENIED.
    EXPECT_EQ(platform::FailureText(LastFailure()),
              "rename '" + File("folder") + "': Permission denied (5)");
}

TEST_F(FailingCallTest, ReadingAFolderOrAMissingFileIsRecordedWithItsPath) {
    std::filesystem::create_directory(File("folder"));
    // The old text shows that a failed read empties the caller's string instead of leaving what it
    // held.
    std::string content = "stale";
    EXPECT_EQ(platform::ReadWholeFile(File("none").c_str(), content), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(content, "");
    EXPECT_EQ(LastFailure().path, File("none"));
    // Linux opens a folder and refuses the read; Windows refuses the open: the same code.
    EXPECT_EQ(platform::ReadWholeFile(File("folder").c_str(), content), ERROR_ACCESS_DENIED);
    EXPECT_EQ(LastFailure().path, File("folder"));
}

} // namespace
} // namespace nsvc::test
