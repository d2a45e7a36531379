// AfxMessageBox: the exclamation icon unless the caller names an icon, and the running
// program's path as the title, caught through the message-box hook.
#include <gtest/gtest.h>

#include <nativesvc/messagebox.h>
#include "platform/environment.h"
#include "platform/msgbox.h"
#include "support/launchchild.h"

namespace {

TEST(AfxMessageBox, AddsTheExclamationIconAndTitlesWithTheProgram) {
    const unsigned kOkCancel = 0x1;
    struct {
        unsigned type;
        unsigned shown;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {kOkCancel, kOkCancel | MB_ICONEXCLAMATION},
        {MB_ICONERROR, MB_ICONERROR},
        {kOkCancel | MB_ICONERROR, kOkCancel | MB_ICONERROR},
    };
    char program[1024];
    ASSERT_GT(nsvc::platform::ExecutablePath(program, sizeof program), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        nsvc::test::MessageBoxCatcher boxes;
        EXPECT_EQ(AfxMessageBox("Disk full", c.type), IDOK);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Disk full");
        EXPECT_EQ(boxes.Boxes()[0].caption, program);
        EXPECT_EQ(boxes.Boxes()[0].type, c.shown);
    }
}

} // namespace
