// nsvc launch and nsvc browse: FileLaunch and ViewInBrowser from the command line, and the
// tour stop that starts a program, waits for it and shows its exit code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "command.h"
#include <nativesvc/fields.h>
#include <nativesvc/launch.h>
#include <nativesvc/settings.h>
#include "platform/process.h"

namespace nsvc::tool {
namespace {

int RunLaunch(const Args& args);
int RunBrowse(const Args& args);

const Command kLaunch{
    "launch",
    "start a program or document (FileLaunch), printing the result",
    "nsvc launch [--quiet] [--] [PREFIXES]COMMAND   (--quiet: no box when the start is refused;\n"
    "                                               -- before a COMMAND that begins with --)",
    RunLaunch,
    "PREFIXES at the start of COMMAND, each taken once and only in the order < # ~ @:\n"
    "  ^  (only as the very first character, and then with no other prefix) the rest is a\n"
    "     document to open in the text editor: \"EDITOR\" in section [SYS] of the settings\n"
    "     file (default NOTEPAD, written there on first use), run as with !\n"
    "  <  wait until the program ends; the result is then its exit code\n"
    "  #  full screen, and not detached from nsvc's console\n"
    "  ~  start the program's window minimised\n"
    "  @  not detached from nsvc's console, the window shown as usual (undoes #)\n"
    "  !  the rest is a command line, run as it is (on POSIX through /bin/sh -c)\n"
    "Without \"!\" the rest is the path of a document or program: it must exist (else -1, and\n"
    "the box is shown even with --quiet), and is opened as \"cmd /C PATH\" on Windows, on\n"
    "POSIX run when it is an executable file, else handed to xdg-open.\n"
    "When the environment variable OS does not begin with WINDOWS_NT, that path goes to the\n"
    "browser instead (as nsvc browse does, waiting with <). Examples:\n"
    "  nsvc launch '<!sh -c \"exit 3\"'    waits and prints 3 (Windows: '<!cmd /C exit 3')\n"
    "  nsvc launch '~notes.txt'          opens the document, minimised\n"
    "results of FileLaunch:\n"
    "   1  started (no waiting asked)\n"
    "   N  with <: the program's exit code (1 when it cannot be read); nsvc exits 0, as the\n"
    "      program was run\n"
    "  -1  the path does not exist (exit 1)\n"
    "  -N  the system refused to start it, with error code N (exit 1)\n"
    "   0  / -1 for a path handed to the browser: it was started / it could not be (exit 1)\n"
    "With <, nsvc says on standard error that it is waiting when the program runs longer than\n"
    "a second.\n",
    "--quiet"};
const Command kBrowse{
    "browse",
    "open a web address or file in the browser (ViewInBrowser)",
    "nsvc browse [--wait] [--] TARGET   (--wait: until the browser ends)",
    RunBrowse,
    "The browser command comes from the system's handler of http addresses: the default value\n"
    "of HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command, read on every call,\n"
    "cleaned of its placeholders (%1) and stored as \"Browser\" in section [INTERNET] of the\n"
    "settings file. That setting is used as it is only when the key cannot be opened; an empty\n"
    "command asks the system to start TARGET itself. The command line is logged (tag Test).\n"
    "results of ViewInBrowser:\n"
    "   0  the browser was started (and, with --wait, has ended)\n"
    "  -1  the browser could not be started (exit 1)\n"
    "With --wait, nsvc says on standard error that it is waiting when the browser runs longer\n"
    "than a second.\n",
    "--wait"};

// getenv gives null for an unset variable, which must not be turned into a std::string, so an
// unset OS is treated like an empty one.
std::string OsVariable() {
    const char* os = std::getenv("OS");
    return os != nullptr ? os : "";
}

// Whether FileLaunch hands \p command to the browser: a path (no "!" after the prefixes, no
// "^" first) while the OS variable does not name the NT family.
bool GoesToBrowser(const char* command) {
    // A leading "^" makes the rest a document for the editor, so the command does not go to the
    // browser whatever the OS variable says.
    if (command[0] == '^') return false;
    // Walks the prefixes once in their fixed order and steps over each one that matches.
    // "<~notes.txt" loses "<" and "~" and leaves "notes.txt", whereas "~<notes.txt" loses just
    // "~", because "<" had its turn before. An empty command is no problem, as its NUL matches no
    // prefix.
    for (const char* prefix = "<#~@"; *prefix != '\0'; ++prefix)
        if (*command == *prefix) ++command;
    return *command != '!' && GetOsFamily() > 8999;
}

// "<" counts only as the first character (a "^" command becomes an editor line without it).
const char* LaunchMeaning(const char* command, int result) {
    // The browser route has to be asked about first, since its numbers mean something else: 0 is
    // its success and -1 says that the browser did not start, not that a path is missing.
    if (GoesToBrowser(command))
        return result == 0 ? "handed to the browser, which was started"
                           : "failed: the browser could not be started";
    // -1 is taken out before the other negative results, which carry a system error code with its
    // sign turned.
    if (result == -1) return "failed: the path does not exist";
    if (result < 0) return "failed: the system refused to start it";
    if (command[0] == '<') return "the program ended with this exit code";
    return "started";
}

int RunLaunch(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {"COMMAND"}); rc != kExitOk) return rc;
    const char* command = args[0];
    // The notice exists just for commands that wait. It is optional so that reset() can end it
    // before the result is printed, while the function goes on.
    std::optional<WaitNotice> notice;
    if (command[0] == '<') notice.emplace(std::string("'") + command + "' to end");
    // The second argument is 1 to allow the box about a refused start and 0 to suppress it.
    int result = FileLaunch(command, args.Has("--quiet") ? 0 : 1);
    notice.reset();
    const char* words = LaunchMeaning(command, result);
    SetResult(result, words);
    Values()["command"] = JsonText(command);
    // Comes before the test for -1 below, which would otherwise tell the user that a path does not
    // exist when in truth the browser failed to start.
    if (result < 0 && GoesToBrowser(command))
        return Fail(
            "'%s' was handed to the browser, which could not be started (OS '%s' is not "
            "the NT family)%s",
            command, OsVariable().c_str(), LogPointer().c_str());
    if (result == -1) return Fail("'%s' was not started: it does not exist", command);
    // Turning the sign gives back the system's error code: a result of -5 is reported as error 5,
    // with the words ErrorWords has for 5.
    if (result < 0)
        return Fail("'%s' was not started: the system refused with error %d (%s)", command, -result,
                    ErrorWords(-result).c_str());
    // A waited-for program's exit code is printed and not passed on: for '<!sh -c "exit 3"' the
    // line is "3 (the program ended with this exit code)" and nsvc itself still exits with
    // kExitOk.
    Say("%d (%s)\n", result, words);
    return kExitOk;
}

int RunBrowse(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {"TARGET"}); rc != kExitOk) return rc;
    bool wait = args.Has("--wait");
    std::optional<WaitNotice> notice;
    // The notice is made for --wait alone, as without it the call is not meant to last until the
    // browser ends. It is reset below before any output, just as in RunLaunch.
    if (wait) notice.emplace(std::string("the browser showing '") + args[0] + "' to end");
    int result = ViewInBrowser(args[0], wait ? 1 : 0);
    notice.reset();
    Values()["target"] = JsonText(args[0]);
    if (result == 0) {
        SetResult(0, "the browser was started");
        Say("0 (the browser was started)\n");
        return kExitOk;
    }
    SetResult(result, "failed");
    char browser[1001];
    // Read after the call and not before, because ViewInBrowser stores the command it derived
    // under this setting. The message can then name the command of this attempt. An unset value
    // shows as an empty string.
    ReadSetting("INTERNET", "Browser", "", browser, sizeof browser);
    return Fail(
        "the browser could not be started for '%s' (command '%s', \"Browser\" in "
        "[INTERNET])%s",
        args[0], browser, LogPointer().c_str());
}

int TourLaunch() {
    // "<" asks FileLaunch to wait and "!" to run the rest as a command line. The platform's
    // interpreter line is written right behind these two characters, so the room passed on is two
    // bytes less than the array, 62 of 64.
    char line[64] = "<!";
    nsvc::platform::InterpreterCommandLine("exit 3", line + 2, sizeof line - 2);
    int result = FileLaunch(line, 1);
    Say("   FileLaunch(\"%s\", 1) waited and gave the exit code %d\n", line, result);
    // The command is "exit 3", so 3 proves both that the program ran and that its exit code came
    // back. A refused start or a lost code gives another number and fails the tour step.
    return result == 3 ? 0 : 1;
}

} // namespace

NSVC_COMMAND(kLaunch);
NSVC_COMMAND(kBrowse);
NSVC_TOUR_STEP(70, "launching: a program started and waited for", TourLaunch);

} // namespace nsvc::tool
