// FileLaunch: the launch plan of a command text carried out: the editor with the document as
// one argument, a command line, or a path after its missing-path check; the start with its
// optional wait, and the launch error box.
#include <string>

#include <nativesvc/messagebox.h>
#include <nativesvc/launch.h>
#include "launch/launchplan.h"
#include "launch/storedvalue.h"
#include "platform/process.h"
#include <nativesvc/settings.h>
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace platform = nsvc::platform;

namespace {

constexpr int kMessageBuffer = 1000; // the system's message for a code
constexpr int kErrorTextLimit = 1007;

// The editor of "^", read from the settings and written back in the form that reads back as
// it was (a quoted program path keeps its quotes).
std::string ReadEditor() {
    char editor[1000];
    ReadSetting("SYS", "EDITOR", "NOTEPAD", editor, sizeof editor);
    WriteSetting("SYS", "EDITOR", nsvc::launch::AsStoredValue(CTxt(editor)).Text());
    return editor;
}

// "File Launch Error (%d) in:\r\n%s\r\n%s" with the code, what was started and the system's
// message, cut to 1007 characters, in the class library's box.
void ShowLaunchError(int code, const char* what) {
    char message[kMessageBuffer];
    platform::SystemErrorMessage(code, message, sizeof message);
    CTxt text;
    text.Format("File Launch Error (%d) in:\r\n%s\r\n%s", code, what, message);
    text.Truncate(kErrorTextLimit);
    AfxMessageBox(text.Text(), MB_OK);
}

// The command line that a start ran, for the launch error.
std::string CommandLineOf(const char* command, platform::CommandForm form) {
    if (form != platform::CommandForm::Document) return command;
    std::string line(static_cast<size_t>(platform::DocumentCommandLine(command, nullptr, 0)), ' ');
    platform::DocumentCommandLine(command, line.data(), static_cast<int>(line.size()) + 1);
    return line;
}

// After a start: on a refusal the launch error (shown only with showErrors 1) and the negated
// code; else 1, or with waiting the exit code (1 when it cannot be read).
int Finish(int code, const std::string& what, const platform::StartOptions& options,
           platform::ProcessHandles& process, int showErrors) {
    if (code != 0) {
        if (showErrors == 1) ShowLaunchError(code, what.c_str());
        return -code;
    }
    int result = 1;
    if (options.willWait && platform::WaitForExit(process, &result) != 0) result = 1;
    platform::CloseProcess(process);
    return result;
}

int Run(const char* command, platform::CommandForm form, const platform::StartOptions& options,
        int showErrors) {
    platform::ProcessHandles process;
    int code = platform::StartProcess(command, form, options, process);
    std::string what = code != 0 ? CommandLineOf(command, form) : std::string();
    return Finish(code, what, options, process, showErrors);
}

int RunEditor(const nsvc::launch::LaunchPlan& plan, int showErrors) {
    platform::ProcessHandles process;
    int code = platform::StartProgram(plan.editor, plan.options, process);
    return Finish(code, plan.editor.line, plan.options, process, showErrors);
}

} // namespace

int FileLaunch(const char* command, int showErrors) {
    const char* text = command ? command : "";
    std::string editor = text[0] == '^' ? ReadEditor() : std::string();
    nsvc::launch::LaunchPlan plan =
        nsvc::launch::PlanLaunch(text, editor.c_str(), platform::NativePathSeparator());
    using Kind = nsvc::launch::LaunchPlan::Kind;
    if (plan.kind == Kind::Editor) return RunEditor(plan, showErrors);
    const char* rest = plan.text.c_str();
    if (plan.kind == Kind::CommandLine)
        return Run(rest, platform::CommandForm::Shell, plan.options, showErrors);
    if (GetOsFamily() > 8999) return ViewInBrowser(rest, plan.options.willWait ? 1 : 0);
    int missing = platform::AccessError(rest);
    if (missing != 0) {
        ShowLaunchError(missing, rest);
        return -1;
    }
    return Run(rest, platform::CommandForm::Document, plan.options, showErrors);
}
