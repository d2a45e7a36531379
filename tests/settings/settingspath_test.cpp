// Where the settings file lies: the program folder and settings path of given executable paths
// under both folder rules, and the running test program's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/environment.h"
#include <nativesvc/settings.h>
#include "support/tempdir.h"
#include <nativesvc/fields.h>

namespace nsvc::test {
namespace {

TEST(SettingsPathTest, FolderAndFileOfAnExecutable) {
    struct {
        const char* exe;
        int lowerCase;
        const char* folder;
        const char* settings;
    } cases[] = {
        {"C:\\Tools\\Ledger\\Release\\LedgerDebug.exe", 1, "C:/tools/ledger",
         "C:/tools/ledger/Ledger.ini"},
        {"D:\\Apps\\Tool.exe", 1, "D:/apps", "D:/apps/Tool.ini"},
        {"C:\\Tool.exe", 1, "C:", "C:/Tool.ini"},
        {"C:\\Debug\\Tools\\Tool.exe", 1, "C:/debug/tools", "C:/debug/tools/Tool.ini"},
        {"C:\\Tools\\DEBUG\\ToolRELEASE.exe", 1, "C:/tools", "C:/tools/Tool.ini"},
        // One last folder is removed: debug is tested first, then release.
        {"C:\\Tools\\Release\\Debug\\T.exe", 1, "C:/tools/release", "C:/tools/release/T.ini"},
        {"C:\\Tools\\Debug\\Release\\T.exe", 1, "C:/tools/debug", "C:/tools/debug/T.ini"},
        {"C:\\Tools\\ReleaseX\\T.exe", 1, "C:/tools/releasex", "C:/tools/releasex/T.ini"},
        {"C:\\Tools\\x.tar.exe", 1, "C:/tools", "C:/tools/x.tar.ini"},
        {"C:/Mixed\\Slashes/T.exe", 1, "C:/mixed/slashes", "C:/mixed/slashes/T.ini"},
        // Where folder names keep their case, only the letter case of the folder is kept.
        {"C:\\Tools\\Ledger\\Release\\LedgerDebug.exe", 0, "C:/Tools/Ledger",
         "C:/Tools/Ledger/Ledger.ini"},
        {"/home/Ann/Build/Release/toolDebug", 0, "/home/Ann/Build", "/home/Ann/Build/tool.ini"},
        {"/home/Ann/Build/debug/tool", 0, "/home/Ann/Build", "/home/Ann/Build/tool.ini"},
        {"/home/Ann/Build/tool", 1, "/home/ann/build", "/home/ann/build/tool.ini"},
        {"/opt/My.App/run", 0, "/opt/My.App", "/opt/My.App/run.ini"},
        {"/tool", 0, "", "/tool.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.exe) + (c.lowerCase ? " (lower-cased)" : " (case kept)"));
        char out[520];
        EXPECT_EQ(ProgramFolderOf(c.exe, c.lowerCase, out, sizeof out),
                  static_cast<int>(std::strlen(c.folder)));
        EXPECT_STREQ(out, c.folder);
        EXPECT_EQ(SettingsPathOf(c.exe, c.lowerCase, out, sizeof out),
                  static_cast<int>(std::strlen(c.settings)));
        EXPECT_STREQ(out, c.settings);
    }
}

TEST(SettingsPathTest, ResultIsCutToTheBuffer) {
    char out[8];
    EXPECT_EQ(ProgramFolderOf("C:\\Tools\\Ledger\\L.exe", 1, out, sizeof out), 7);
    EXPECT_STREQ(out, "C:/tool");
}

TEST(SettingsPathTest, RunningProgramsSettingsFileLiesBesideIt) {
    char exe[1024];
    ASSERT_GT(platform::ExecutablePath(exe, sizeof exe), 0);
    char expected[520], folder[260], path[520];
    ProgramFolderOf(exe, platform::FolderNamesIgnoreCase() ? 1 : 0, expected, sizeof expected);
    EXPECT_EQ(GetProgramFolder(folder), static_cast<int>(std::strlen(expected)));
    EXPECT_STREQ(folder, expected);
    // The folder must name the folder that holds the program, in a form this file system finds.
    EXPECT_EQ(CompareText(folder, ProgramFolder().c_str(), 1), 0) << folder;
    int length = GetSettingsPath(path);
    EXPECT_EQ(length, static_cast<int>(std::strlen(path)));
    EXPECT_EQ(std::string(path), std::string(folder) + "/settingspath_test.ini");
}

} // namespace
} // namespace nsvc::test
