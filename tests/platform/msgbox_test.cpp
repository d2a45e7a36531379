// The message box: the hook that takes boxes in place of the screen, and the standard-error
// line that a headless run gets instead of a box that would wait for someone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/msgbox.h"
#include "support/child_process.h"
#include "support/platform_info.h"

namespace nsvc::test {
namespace {

struct Seen {
    std::string text, caption;
    unsigned type = 0;
    int calls = 0;
} g_seen;

int Record(const char* text, const char* caption, unsigned type) {
    g_seen = {text, caption, type, g_seen.calls + 1};
    return 7; // as if the box were closed with its second button
}

TEST(MessageBoxTest, HookTakesTheBoxAndGivesItsResult) {
    platform::MessageBoxHook previous = platform::SetMessageBoxHook(Record);
    EXPECT_EQ(platform::ShowMessageBox("the text", "the caption", MB_OK | MB_ICONERROR), 7);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.text, "the text");
    EXPECT_EQ(g_seen.caption, "the caption");
    EXPECT_EQ(g_seen.type, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(platform::SetMessageBoxHook(previous), Record);
}

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(MessageBoxTest, HeadlessBoxIsOneLineOnStandardError) {
    bool noDisplay = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
    struct {
        const char* name;
        std::vector<std::string> env;
        bool run;
        const char* result;
    } cases[] = {
        {"asked for", {"NATIVESVC_MESSAGE_BOX=stderr"}, true, "box rc=1"},
        // Without a box to show, POSIX always writes the line; Windows falls back to it when the
        // system cannot show the box (no display), and then reports no button.
        {"no box possible",
         {"NATIVESVC_MESSAGE_BOX"},
         !OnWindows() || noDisplay,
         OnWindows() ? "box rc=0" : "box rc=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.run) continue; // a real box would wait for someone to close it
        ChildResult child = RunChild(HelperProgram("log_child"),
                                     {"box", "first\\nsecond\\r\\nthird", "Caption"}, c.env, 30000);
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(WithoutCarriageReturns(child.out), std::string(c.result) + "\n");
        EXPECT_EQ(WithoutCarriageReturns(child.err), "Caption: first second  third\n");
    }
}

} // namespace
} // namespace nsvc::test
