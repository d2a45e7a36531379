// FileLaunch with real child programs: the prefixes and their order, waiting and exit codes,
// the editor command, plain paths, and the launch error box for a missing path and a refused
// start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nativesvc/launch.h>
#include "platform/environment.h"
#include "platform/process.h"
#include <nativesvc/wintypes.h>
#include <nativesvc/settings.h>
#include "support/child_process.h"
#include "support/launchchild.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

#if !defined(_WIN32)
#include <cerrno>
#include <sys/wait.h>
#endif

using namespace nsvc::test;

namespace {

// The longest wait for a started program's marker: a hang guard, as a loaded machine (Wine
// above all) can take many seconds to start a process.
constexpr int kMarkerTimeoutMs = 60000;

class FileLaunchTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        WriteSetting("SYS", "EDITOR", nullptr);
    }
    void TearDown() override {
        WriteSetting("SYS", "EDITOR", nullptr);
        TempDirTest::TearDown();
    }
    // The launch child with its marker in the test's folder, then \p args.
    std::string Child(const std::string& args) const {
        return LaunchChildCommand(Marker()) + " " + args;
    }
    std::string Marker() const { return File("marker"); }

    ScopedEnv m_ntFamily{{"OS=Windows_NT"}};
    MessageBoxCatcher m_boxes;
};

// FileLaunch of \p prefixes followed by \p rest.
int Launch(const char* prefixes, const std::string& rest, int showErrors) {
    std::string command = prefixes;
    command += rest;
    return FileLaunch(command.c_str(), showErrors);
}

std::string SystemMessage(int code) {
    char text[1000];
    nsvc::platform::SystemErrorMessage(code, text, sizeof text);
    return text;
}

TEST_F(FileLaunchTest, PrefixesChooseWaitingWindowAndDetachment) {
    const unsigned kFullScreen = STARTF_USESHOWWINDOW | STARTF_RUNFULLSCREEN;
    struct {
        const char* prefixes;
        unsigned startFlags;
        unsigned show;
        bool detached;
    } cases[] = {
        {"<!", STARTF_USESHOWWINDOW, SW_SHOW, true},
        {"<#!", kFullScreen, SW_SHOW, false},
        {"<~!", STARTF_USESHOWWINDOW, SW_MINIMIZE, true},
        {"<@!", STARTF_USESHOWWINDOW, SW_SHOW, false},
        {"<#~!", kFullScreen, SW_MINIMIZE, false},
        {"<#~@!", STARTF_USESHOWWINDOW, SW_MINIMIZE, false},
    };
    int code = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefixes);
        std::remove(Marker().c_str());
        ++code;
        EXPECT_EQ(Launch(c.prefixes, Child("--exit " + std::to_string(code) + " tail"), 1), code);
        ChildMarker marker;
        ASSERT_TRUE(ReadChildMarker(Marker(), marker))
            << "the call returned before the child ended";
        EXPECT_EQ(marker.args.back(), "tail");
        EXPECT_EQ(marker.start, ExpectedStartLine(c.startFlags, c.show, c.detached));
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FileLaunchTest, WithoutWaitingReturnsOneWhileTheProgramRuns) {
    std::string release = File("release");
    ASSERT_EQ(Launch("!", Child("--wait-for \"" + release + "\""), 1), 1);
    ChildMarker marker;
    EXPECT_FALSE(ReadChildMarker(Marker(), marker)) << "the child ended before it was released";
    ASSERT_TRUE(WriteFileBytes(release, ""));
    ASSERT_TRUE(ReadChildMarker(Marker(), marker, kMarkerTimeoutMs));
    EXPECT_TRUE(marker.released);
    EXPECT_EQ(marker.start, ExpectedStartLine(STARTF_USESHOWWINDOW, SW_SHOW, true));
}

TEST_F(FileLaunchTest, ExitCodeOf259ComesBackAsItIs) {
    if (!OnWindows()) GTEST_SKIP() << "exit codes above 255 do not exist here";
    // 259 is also the "still running" answer of an exit-code query: waiting on the process
    // first is what tells the two apart.
    EXPECT_EQ(Launch("<!", Child("--exit 259"), 1), 259);
}

TEST_F(FileLaunchTest, WaitsForTheCommandInterpreter) {
    char line[64];
    nsvc::platform::InterpreterCommandLine("exit 3", line, sizeof line);
    EXPECT_EQ(Launch("<!", line, 1), 3);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FileLaunchTest, PrefixOutOfOrderStaysInTheText) {
    // "~" is taken; the "<" after it is not, so "<!..." is left, which is no command line but
    // a path, and a missing one.
    EXPECT_EQ(Launch("~<!", Child("--exit 4"), 0), -1);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("in:\r\n<!\""), std::string::npos);
    ChildMarker marker;
    EXPECT_FALSE(ReadChildMarker(Marker(), marker));
    EXPECT_EQ(Launch("<~!", Child("--exit 4"), 0), 4);
}

TEST_F(FileLaunchTest, MissingPathShowsTheBoxAlwaysAndReturnsMinusOne) {
    std::string path = File("no-such-document.txt");
    for (int showErrors : {0, 1}) {
        SCOPED_TRACE(showErrors);
        MessageBoxCatcher boxes;
        EXPECT_EQ(FileLaunch(path.c_str(), showErrors), -1);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const CaughtBox& box = boxes.Boxes()[0];
        EXPECT_EQ(box.text, "File Launch Error (2) in:\r\n" + path + "\r\n" + SystemMessage(2));
        EXPECT_FALSE(SystemMessage(2).empty());
        char program[1024];
        nsvc::platform::ExecutablePath(program, sizeof program);
        EXPECT_EQ(box.caption, program);
        EXPECT_EQ(box.type, static_cast<unsigned>(MB_OK | MB_ICONEXCLAMATION));
    }
}

TEST_F(FileLaunchTest, RefusedStartGivesTheNegatedCode) {
    std::string line = File("no-such-program") + " --flag";
    for (int showErrors : {0, 1, 2}) {
        SCOPED_TRACE(showErrors);
        MessageBoxCatcher boxes;
        EXPECT_EQ(Launch("!", line, showErrors), -2);
        if (showErrors != 1) {
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  "File Launch Error (2) in:\r\n" + line + "\r\n" + SystemMessage(2));
    }
}

TEST_F(FileLaunchTest, PlainPathOpensTheProgramAndCanWait) {
    ScopedEnv marker({Concat({"NSVC_CHILD_MARKER=", Marker()})});
    ScopedEnv code({"NSVC_CHILD_EXIT=6"});
    EXPECT_EQ(Launch("<", LaunchChildPath(), 1), 6);
    ChildMarker seen;
    ASSERT_TRUE(ReadChildMarker(Marker(), seen));
    EXPECT_TRUE(seen.args.empty());
    std::remove(Marker().c_str());
    EXPECT_EQ(FileLaunch(LaunchChildPath().c_str(), 1), 1);
    EXPECT_TRUE(ReadChildMarker(Marker(), seen, kMarkerTimeoutMs));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FileLaunchTest, LongCommandLineIsPassedWhole) {
    std::string longArgument(3000, 'x');
    EXPECT_EQ(Launch("<!", Child("--exit 9 " + longArgument), 1), 9);
    ChildMarker marker;
    ASSERT_TRUE(ReadChildMarker(Marker(), marker));
    EXPECT_EQ(marker.args.back(), longArgument);
}

// The path of "^" as the platform's programs write it, without trailing separators: every
// separator, '/' or '\\', is the platform's own.
std::string NativeDocumentPath(std::string path) {
    for (char& c : path)
        if (c == '/' || c == '\\') c = nsvc::platform::NativePathSeparator();
    while (!path.empty() && path.back() == nsvc::platform::NativePathSeparator()) path.pop_back();
    return path;
}

// The hostile names, and one of 32,000 characters, as documents for the editor: each is the
// editor's last argument exactly, and no shell or command interpreter carries out any part.
TEST_F(FileLaunchTest, HostileDocumentReachesTheEditorWhole) {
    std::vector<HostileName> names = HostileNames();
    names.push_back({"32,000 characters", "", true});
    HostileScene scene;
    // Within one more pair of quotes, which the settings file takes off a value that begins
    // and ends with one.
    ASSERT_NE(WriteSetting("SYS", "EDITOR", Quoted(Child("-w \"two words\"")).c_str()), 0);
    for (HostileName& name : names) {
        SCOPED_TRACE(name.label);
        std::string document = Dir() + "/" + name.text;
        if (name.text.empty()) document.resize(32000, 'x');
        std::remove(Marker().c_str());
        EXPECT_EQ(Launch("^", document, 1), 1);
        ChildMarker seen;
        EXPECT_TRUE(ReadChildMarker(Marker(), seen, kMarkerTimeoutMs)) << "the editor did not run";
        std::vector<std::string> expected = {"--marker", Marker(), "-w", "two words",
                                             NativeDocumentPath(document)};
        EXPECT_EQ(seen.args, expected);
        EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A copy of the launch child under each hostile name a file name can hold here, started by
// its plain path: that program runs with its own path as its name, and nothing else runs.
TEST_F(FileLaunchTest, HostilePathRunsThatProgramAlone) {
    HostileScene scene;
    ScopedEnv marker({Concat({"NSVC_CHILD_MARKER=", Marker()})});
    ScopedEnv code({"NSVC_CHILD_EXIT=6"});
    for (const HostileName& name : HostileNames()) {
        if (OnWindows() && !name.windowsName) continue;
        SCOPED_TRACE(name.label);
        std::string program = File(ProgramFileName(name.text));
        std::filesystem::copy_file(LaunchChildPath(), program);
        std::remove(Marker().c_str());
        EXPECT_EQ(Launch("<", program, 1), 6);
        ChildMarker seen;
        EXPECT_TRUE(ReadChildMarker(Marker(), seen)) << "the program did not run";
        EXPECT_EQ(seen.program, program);
        EXPECT_EQ(seen.args, std::vector<std::string>{});
        EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The longest plain path the launch takes: on Windows one short of MAX_PATH - 1 (the command
// interpreter under Wine finds no program of 259 characters), on POSIX a path near PATH_MAX
// of nested folders.
TEST_F(FileLaunchTest, LongestPlainPathRunsItsProgram) {
    const size_t limit = OnWindows() ? 258 : 4000;
    std::string program = Dir();
    while (program.size() + 200 < limit) {
        program += Concat({"/", std::string(150, 'd')});
        std::filesystem::create_directory(program);
    }
    std::string name = ProgramFileName("&x");
    program += Concat({"/", std::string(limit - program.size() - 1 - name.size(), 'p'), name});
    ASSERT_EQ(program.size(), limit);
    std::filesystem::copy_file(LaunchChildPath(), program);
    ScopedEnv marker({Concat({"NSVC_CHILD_MARKER=", Marker()})});
    EXPECT_EQ(Launch("<", program, 1), 0);
    ChildMarker seen;
    ASSERT_TRUE(ReadChildMarker(Marker(), seen));
    EXPECT_EQ(seen.program, program);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FileLaunchTest, EditorOpensTheDocumentAndKeepsItsSetting) {
    std::string editor = Child("--exit 0");
    ASSERT_NE(WriteSetting("SYS", "EDITOR", editor.c_str()), 0);
    std::string document = Dir() + "/notes/today.txt/";
    EXPECT_EQ(Launch("^", document, 1), 1);
    ChildMarker marker;
    ASSERT_TRUE(ReadChildMarker(Marker(), marker, kMarkerTimeoutMs));
    EXPECT_EQ(marker.args.back(), NativeDocumentPath(document));
    char stored[1000];
    ReadSetting("SYS", "EDITOR", "", stored, sizeof stored);
    EXPECT_EQ(std::string(stored), editor);
}

TEST_F(FileLaunchTest, QuotedEditorPathWithABlankWorksEveryTime) {
    std::string folder = Dir() + "/my editor";
    std::string program = folder + "/" + ProgramFileName("launch_child");
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(LaunchChildPath(), program);
    // The settings file reads a value within one pair of quotes without them: this line reads
    // back as the quoted program path.
    ASSERT_NE(WriteSetting("SYS", "EDITOR", Quoted(Quoted(program)).c_str()), 0);
    ScopedEnv marker({Concat({"NSVC_CHILD_MARKER=", Marker()})});
    std::string document = Dir() + "/memo.txt";
    for (int use = 1; use <= 3; ++use) {
        SCOPED_TRACE(use);
        std::remove(Marker().c_str());
        EXPECT_EQ(Launch("^", document, 1), 1);
        ChildMarker seen;
        ASSERT_TRUE(ReadChildMarker(Marker(), seen, kMarkerTimeoutMs)) << "the editor did not run";
        EXPECT_EQ(seen.args, std::vector<std::string>{NativeDocumentPath(document)});
        char stored[1000];
        ReadSetting("SYS", "EDITOR", "", stored, sizeof stored);
        EXPECT_EQ(std::string(stored), Quoted(program));
    }
}

TEST_F(FileLaunchTest, DefaultEditorIsNotepadAndIsWrittenBack) {
    // A stand-in NOTEPAD in a folder of our own, found first: on PATH for the shell, and as the
    // current folder, which process creation searches before the system's folders.
    std::filesystem::copy_file(LaunchChildPath(), File(ProgramFileName("NOTEPAD")));
    ScopedEnv searched({Concat({"PATH=", PathWithFolderFirst(Dir())})});
    ScopedEnv marker({Concat({"NSVC_CHILD_MARKER=", Marker()})});
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Dir());
    std::string document = Dir() + "/memo.txt";
    int result = Launch("^", document, 1);
    ChildMarker seen;
    bool started = ReadChildMarker(Marker(), seen, kMarkerTimeoutMs);
    std::filesystem::current_path(before);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(started);
    ASSERT_EQ(seen.args.size(), 1u);
    EXPECT_EQ(seen.args[0], NativeDocumentPath(document));
    char stored[1000];
    ReadSetting("SYS", "EDITOR", "", stored, sizeof stored);
    EXPECT_STREQ(stored, "NOTEPAD");
}

TEST_F(FileLaunchTest, DocumentOpensWithTheDesktopOpener) {
#if defined(_WIN32)
    GTEST_SKIP() << "a document opens through its file association, a desktop program";
#else
    // A stand-in xdg-open first on PATH, recording its arguments.
    std::string opener = File("xdg-open");
    ASSERT_TRUE(WriteFileBytes(
        opener, "#!/bin/sh\nprintf 'arg=%s\\n' \"$@\" > \"" + Marker() + "\"\nexit 5\n"));
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    ScopedEnv searched({Concat({"PATH=", PathWithFolderFirst(Dir())})});
    std::string document = File("it's a letter.txt");
    ASSERT_TRUE(WriteFileBytes(document, "Dear reader"));
    EXPECT_EQ(Launch("<", document, 1), 5);
    ChildMarker seen;
    ASSERT_TRUE(ReadChildMarker(Marker(), seen));
    EXPECT_EQ(seen.args, std::vector<std::string>{document});
#endif
}

TEST_F(FileLaunchTest, StartedProgramGetsNoHandlesOfOurs) {
    if (OnWindows()) GTEST_SKIP() << "Windows hands no handle over without being asked";
    std::FILE* open = std::fopen(File("held-open").c_str(), "w"); // inheritable by default
    ASSERT_NE(open, nullptr);
    for (const char* prefixes : {"<!", "!"}) {
        SCOPED_TRACE(prefixes);
        std::remove(Marker().c_str());
        EXPECT_EQ(Launch(prefixes, Child("--exit 1"), 1), 1);
        ChildMarker seen;
        ASSERT_TRUE(ReadChildMarker(Marker(), seen, kMarkerTimeoutMs));
        EXPECT_EQ(seen.inherited, 0);
    }
    std::fclose(open);
}

TEST_F(FileLaunchTest, LeavesNoChildToReapWhenNotWaiting) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows keeps no exit status for a parent to collect";
#else
    ASSERT_EQ(Launch("!", Child("--exit 0"), 1), 1);
    ChildMarker seen;
    ASSERT_TRUE(ReadChildMarker(Marker(), seen, kMarkerTimeoutMs));
    int status = 0;
    errno = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a started program is left to this process to reap";
#endif
}

} // namespace
