// FileLaunch: the prefix characters of a command text, the editor command, the missing-path
// check, the start itself with its optional wait, and the launch error box.
#include <string>

#include <nativesvc/messagebox.h>
#include <nativesvc/launch.h>
#include "launch/storedvalue.h"
#include "platform/process.h"
#include <nativesvc/settings.h>
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace platform = nsvc::platform;

namespace {

constexpr int kMessageBuffer = 1000; // the system's message for a code
constexpr int kErrorTextLimit = 1007;

// Without prefixes: shown, detached, not waited for.
const platform::StartOptions kPlainStart{STARTF_USESHOWWINDOW, SW_SHOW,
                                         DETACHED_PROCESS | NORMAL_PRIORITY_CLASS, false};

// The document path of "^" in the form the platform's programs expect, without trailing
// separators (MakeWinPath, then back to '/' where that is the platform's separator).
void MakeNativePath(CTxt& path) {
    path.MakeWinPath();
    if (platform::NativePathSeparator() == '/') path.Replace('\\', '/');
}

// "^PATH" becomes "!EDITOR \"PATH\"", the editor read from the settings and written back in
// the form that reads back as it was (a quoted program path keeps its quotes).
void MakeEditorCommand(CTxt& command) {
    CTxt path(command.Text() + 1);
    MakeNativePath(path);
    char editor[1000];
    ReadSetting("SYS", "EDITOR", "NOTEPAD", editor, sizeof editor);
    WriteSetting("SYS", "EDITOR", nsvc::launch::AsStoredValue(CTxt(editor)).Text());
    command.Format("!%s \"%s\"", editor, path.Text());
}

const char* TakePrefixes(const char* text, platform::StartOptions& options) {
    if (*text == '<') {
        options.willWait = true;
        ++text;
    }
    if (*text == '#') {
        options.startFlags = STARTF_USESHOWWINDOW | STARTF_RUNFULLSCREEN;
        options.creationFlags = NORMAL_PRIORITY_CLASS;
        ++text;
    }
    if (*text == '~') {
        options.showWindow = SW_MINIMIZE;
        ++text;
    }
    if (*text == '@') {
        options.startFlags = STARTF_USESHOWWINDOW;
        options.creationFlags = NORMAL_PRIORITY_CLASS;
        ++text;
    }
    return text;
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

int Run(const char* command, platform::CommandForm form, const platform::StartOptions& options,
        int showErrors) {
    platform::ProcessHandles process;
    int code = platform::StartProcess(command, form, options, process);
    if (code != 0) {
        if (showErrors == 1) ShowLaunchError(code, CommandLineOf(command, form).c_str());
        return -code;
    }
    int result = 1;
    if (options.willWait && platform::WaitForExit(process, &result) != 0) result = 1;
    platform::CloseProcess(process);
    return result;
}

} // namespace

int FileLaunch(const char* command, int showErrors) {
    CTxt text(command ? command : "");
    if (text.Text()[0] == '^') MakeEditorCommand(text);
    platform::StartOptions options = kPlainStart;
    const char* rest = TakePrefixes(text.Text(), options);
    if (*rest == '!') return Run(rest + 1, platform::CommandForm::Shell, options, showErrors);
    if (GetOsFamily() > 8999) return ViewInBrowser(rest, options.willWait ? 1 : 0);
    int missing = platform::AccessError(rest);
    if (missing != 0) {
        ShowLaunchError(missing, rest);
        return -1;
    }
    return Run(rest, platform::CommandForm::Document, options, showErrors);
}
