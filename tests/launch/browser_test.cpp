// ViewInBrowser with real child programs as the browser: the command rebuilt from the http
// open command of the registry, the target as one argument, the log line, the setting when
// the handler is missing, a refused start, and a plain path handed over by FileLaunch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nativesvc/launch.h>
#include <nativesvc/log.h>
#include "platform/registry.h"
#include <nativesvc/settings.h>
#include "support/child_process.h"
#include "support/launchchild.h"
#include "support/platform_info.h"
#include "support/registry_sandbox.h"
#include "support/tempdir.h"

using namespace nsvc::test;
using Words = std::vector<std::string>;

namespace {

const char kHandlerKey[] = "Software\\Classes\\http\\shell\\open\\command";
// The longest wait for a started program's marker: a hang guard, as a loaded machine (Wine
// above all) can take many seconds to start a process.
constexpr int kMarkerTimeoutMs = 60000;

std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string BrowserSetting() {
    char value[1001];
    ReadSetting("INTERNET", "Browser", "", value, sizeof value);
    return value;
}

class ViewInBrowserTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        RemoveHandler();
        WriteSetting("INTERNET", "Browser", nullptr);
    }
    void TearDown() override {
        RemoveHandler();
        WriteSetting("INTERNET", "Browser", nullptr);
        TempDirTest::TearDown();
    }
    static void RemoveHandler() {
        DeleteKeys(HKEY_LOCAL_MACHINE, {kHandlerKey}, "Software\\Classes", KEY_WOW64_32KEY);
    }
    static void SetHandler(const std::string& command) {
        ASSERT_EQ(
            SetTextValue(HKEY_LOCAL_MACHINE, kHandlerKey, "", command.c_str(), KEY_WOW64_32KEY), 0);
    }
    std::string Marker() const { return File("marker"); }
    // What the log writer wrote while \p run ran, into a log file of the test's own.
    template <class Run>
    std::string LoggedWhile(Run run) {
        std::string log = File("view.log");
        LogWrite("*CLOSE", nullptr, 0);
        EXPECT_EQ(LogWrite("*OPENLOG", log.data(), 1), 1);
        run();
        LogWrite("*CLOSE", nullptr, 0);
        return ReadFileBytes(log);
    }
    // The launch child and its marker as an http open command writes them: with backslashes.
    std::string ChildInHandler() const {
        return Concat(
            {Quoted(Backslashed(LaunchChildPath())), " --marker ", Quoted(Backslashed(Marker()))});
    }
    // The arguments the browser got after "--marker FILE", once it has ended.
    Words BrowserArguments() const {
        ChildMarker seen;
        if (!ReadChildMarker(Marker(), seen) || seen.args.size() < 2) return {"(not started)"};
        return Words(seen.args.begin() + 2, seen.args.end());
    }

    PrivateRegistry m_registry;
    // ViewInBrowser with a browser that starts: a start the system refused for a moment (a
    // loaded Wine does) is tried again, at most three times; the last refusal's box stays.
    int View(const char* target) {
        int rc = ViewInBrowser(target, 1);
        for (int retry = 1; rc != 0 && retry < 3 && m_boxes.Boxes().size() == 1; ++retry) {
            std::fprintf(stderr, "start refused, tried again: %s\n",
                         m_boxes.Boxes()[0].text.c_str());
            m_boxes.Clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(500 * retry));
            rc = ViewInBrowser(target, 1);
        }
        return rc;
    }
    MessageBoxCatcher m_boxes;
};

TEST_F(ViewInBrowserTest, HandlerIsRebuiltWithoutItsPlaceholders) {
    struct {
        const char* options; // after the browser and its marker in the http open command
        const char* kept;    // what the stored browser command keeps of them
        Words arguments;     // what the browser gets after its marker
    } cases[] = {
        {" -url \"%1\"", " -url", {"-url", "https://example.org/"}},
        {" %1", "", {"https://example.org/"}}, // stored in quotes: it begins and ends with one
        {" HTTP://%1 -nohome \"%1\"", " -nohome", {"-nohome", "https://example.org/"}},
        {" h -x",
         " -x",
         {"-x", "https://example.org/"}}, // "h" agrees with "http:" as far as it goes
        {" -path C:\\dir\\x", " -path C:/dir/x", {"-path", "C:/dir/x", "https://example.org/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::remove(Marker().c_str());
        SetHandler(ChildInHandler() + c.options);
        EXPECT_EQ(View("https://example.org/"), 0);
        EXPECT_EQ(BrowserSetting(), LaunchChildCommand(Marker()) + c.kept);
        EXPECT_EQ(BrowserArguments(), c.arguments);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ViewInBrowserTest, ProgramPathWithBlanksSurvivesTheSettingsFile) {
    std::string folder = Dir() + "/my browser";
    std::string browser = folder + "/" + ProgramFileName("launch_child");
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(LaunchChildPath(), browser);
    SetHandler(Quoted(Backslashed(browser)) + " \"%1\"");
    ScopedEnv marker({Concat({"NSVC_CHILD_MARKER=", Marker()})});
    EXPECT_EQ(View("https://example.org/"), 0);
    EXPECT_EQ(BrowserSetting(), Quoted(browser));
    ChildMarker seen;
    ASSERT_TRUE(ReadChildMarker(Marker(), seen));
    EXPECT_EQ(seen.args, Words{"https://example.org/"});
}

TEST_F(ViewInBrowserTest, TargetIsOneArgumentWithItsBackslashesTurned) {
    struct {
        const char* target;
        const char* received;
    } cases[] = {
        {"https://example.org/a?b=1&c=2;d", "https://example.org/a?b=1&c=2;d"},
        {"C:\\docs\\my file.html", "C:/docs/my file.html"},
        {"say \"hi\" --marker elsewhere", "say \"hi\" --marker elsewhere"},
        {"x\" --evil \"y", "x\" --evil \"y"},
        {"trail\\", "trail/"},
        {"$HOME `id` 'q'", "$HOME `id` 'q'"},
    };
    SetHandler(ChildInHandler() + " \"%1\"");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::remove(Marker().c_str());
        EXPECT_EQ(View(c.target), 0);
        EXPECT_EQ(BrowserArguments(), Words{c.received});
    }
}

// The hostile names, and one of 32,000 characters, as targets: each is the browser's last
// argument exactly (backslashes turned into "/"), and no shell or command interpreter runs.
TEST_F(ViewInBrowserTest, HostileTargetReachesTheBrowserWhole) {
    std::vector<HostileName> names = HostileNames();
    names.push_back({"32,000 characters", std::string(32000, 'x'), true});
    HostileScene scene;
    SetHandler(ChildInHandler() + " \"%1\"");
    for (const HostileName& name : names) {
        SCOPED_TRACE(name.label);
        std::remove(Marker().c_str());
        EXPECT_EQ(View(name.text.c_str()), 0);
        std::string slashed = name.text;
        for (char& c : slashed)
            if (c == '\\') c = '/';
        EXPECT_EQ(BrowserArguments(), Words{slashed});
        EXPECT_EQ(scene.Leftovers(), Words{});
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ViewInBrowserTest, LogsTheCommandLineUnderTest) {
    SetHandler(ChildInHandler() + " -url \"%1\"");
    std::string content = LoggedWhile([this] { EXPECT_EQ(View("C:\\pages\\index.html"), 0); });
    std::string expected =
        Concat({"HELP: Cmd=", LaunchChildCommand(Marker()), " -url \"C:/pages/index.html\"<\r\n"});
    size_t at = content.find(expected);
    ASSERT_NE(at, std::string::npos) << content;
    size_t lineStart = content.rfind('\n', at) + 1;
    EXPECT_EQ(content.substr(lineStart, 17), "Test            |");
}

TEST_F(ViewInBrowserTest, SettingDecidesWhenTheHandlerIsMissing) {
    if (!OnWindows()) GTEST_SKIP() << "the POSIX registry always holds the system's http command";
    std::string configured = ChildInHandler() + " %1";
    struct {
        bool keyWithoutValue;
        std::string stored; // the setting after the call
        Words arguments;
    } cases[] = {
        // No key: the setting is used as it stands.
        {false, configured, {"%1", "site"}},
        // A key without its value: the setting itself is rebuilt.
        {true, LaunchChildCommand(Marker()), {"site"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyWithoutValue);
        std::remove(Marker().c_str());
        RemoveHandler();
        if (c.keyWithoutValue) {
            ASSERT_EQ(SetTextValue(HKEY_LOCAL_MACHINE, kHandlerKey, "-", "", KEY_WOW64_32KEY), 0);
        }
        ASSERT_NE(WriteSetting("INTERNET", "Browser", configured.c_str()), 0);
        EXPECT_EQ(View("site"), 0);
        EXPECT_EQ(BrowserSetting(), c.stored);
        EXPECT_EQ(BrowserArguments(), c.arguments);
    }
}

TEST_F(ViewInBrowserTest, EmptyBrowserCommandAsksThePlatformToStartTheTarget) {
    SetHandler("\"%1\"");
    ScopedEnv marker({Concat({"NSVC_CHILD_MARKER=", Marker()})});
    int result = 0;
    std::string log = LoggedWhile([&] { result = ViewInBrowser(LaunchChildPath().c_str(), 1); });
    EXPECT_EQ(BrowserSetting(), "");
    // One blank and the quoted target: whether the platform starts a command line that opens
    // with a blank is its own affair (POSIX does; Wine refuses it).
    std::string line = Concat({"HELP: Cmd= ", Quoted(LaunchChildPath()), "<\r\n"});
    EXPECT_NE(log.find(line), std::string::npos) << log;
    ChildMarker seen;
    if (result == 0) {
        ASSERT_TRUE(ReadChildMarker(Marker(), seen));
        EXPECT_TRUE(seen.args.empty());
        EXPECT_TRUE(m_boxes.Boxes().empty());
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(ReadChildMarker(Marker(), seen));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].caption, "View Error");
        EXPECT_EQ(m_boxes.Boxes()[0].text.rfind("Cannot start '' (", 0), 0u);
    }
}

TEST_F(ViewInBrowserTest, RefusedStartShowsTheViewErrorBox) {
    std::string missing = File("no-such-browser");
    SetHandler(Quoted(Backslashed(missing)) + " -url \"%1\"");
    EXPECT_EQ(ViewInBrowser("https://example.org/", 0), -1);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "View Error");
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              Concat({"Cannot start '", Quoted(missing), " -url' (2)\r\n"}));
    EXPECT_EQ(m_boxes.Boxes()[0].type, static_cast<unsigned>(MB_OK));
}

TEST_F(ViewInBrowserTest, PlainPathOutsideTheNtFamilyGoesToTheBrowser) {
    ScopedEnv family({"OS"});
    SetHandler(ChildInHandler() + " \"%1\"");
    std::string document = Dir() + "/report.html";
    EXPECT_EQ(FileLaunch(Concat({"<", document}).c_str(), 1), 0);
    EXPECT_EQ(BrowserArguments(), Words{document});
    std::remove(Marker().c_str());
    EXPECT_EQ(FileLaunch(document.c_str(), 1), 0);
    ChildMarker seen;
    EXPECT_TRUE(ReadChildMarker(Marker(), seen, kMarkerTimeoutMs));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

} // namespace
