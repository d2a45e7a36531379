// nsvc launch and nsvc browse: FileLaunch and ViewInBrowser from the command line, and the
// tour stop that starts a program, waits for it and shows its exit code.
#include <cstdio>
#include <cstring>

#include "command.h"
#include <nativesvc/launch.h>
#include <nativesvc/settings.h>
#include "platform/process.h"

namespace nsvc::tool {
namespace {

int RunLaunch(int argc, char** argv);
int RunBrowse(int argc, char** argv);

const Command kLaunch{
    "launch", "start a program or document (FileLaunch), printing the result",
    "nsvc launch [PREFIXES]COMMAND [--quiet]   (--quiet: no box when the start is refused)",
    RunLaunch,
    "PREFIXES, each taken once and only in this order at the start of COMMAND:\n"
    "  ^  the rest is a document to open in the text editor: \"EDITOR\" in section [SYS] of\n"
    "     the settings file (default NOTEPAD, written there on first use); no other prefix\n"
    "     follows it\n"
    "  <  wait until the program ends; the result is then its exit code\n"
    "  #  full screen, and not detached from nsvc's console\n"
    "  ~  start the program's window minimised\n"
    "  @  show the window as the program asks, not detached from nsvc's console\n"
    "  !  the rest is a command line, run as it is\n"
    "Without \"!\" the rest is the path of a document or program, opened through the command\n"
    "interpreter; when the environment variable OS does not begin with WINDOWS_NT, it is\n"
    "handed to the browser instead (as nsvc browse does). Examples:\n"
    "  nsvc launch '<!sh -c \"exit 3\"'    waits and prints 3\n"
    "  nsvc launch '~notes.txt'          opens the document, minimised\n"
    "results of FileLaunch:\n"
    "   1  started (no waiting asked)\n"
    "   N  with <: the program's exit code (1 when it cannot be read); nsvc exits 0, as the\n"
    "      program was run\n"
    "  -1  the path does not exist (exit 1)\n"
    "  -N  the system refused to start it, with error code N (exit 1)\n"};
const Command kBrowse{
    "browse", "open a web address or file in the browser (ViewInBrowser)",
    "nsvc browse TARGET [--wait]   (--wait: until the browser ends)", RunBrowse,
    "The browser command comes from the system's handler of http addresses: the default value\n"
    "of HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command, read on every call,\n"
    "cleaned of its placeholders (%1) and stored as \"Browser\" in section [INTERNET] of the\n"
    "settings file. That setting is used as it is only when the key cannot be opened; an empty\n"
    "command asks the system to start TARGET itself. The command line is logged (tag Test).\n"
    "results of ViewInBrowser:\n"
    "   0  the browser was started (and, with --wait, has ended)\n"
    "  -1  the browser could not be started (exit 1)\n"};

// "<" counts only as the first character (a "^" command becomes an editor line without it).
const char* LaunchMeaning(const char* command, int result) {
    if (result == -1) return "failed: the path does not exist";
    if (result < 0) return "failed: the system refused to start it";
    if (command[0] == '<') return "the program ended with this exit code";
    return "started";
}

int RunLaunch(int argc, char** argv) {
    bool quiet = argc == 2 && std::strcmp(argv[1], "--quiet") == 0;
    if (argc != 1 && !quiet) return UsageError(kLaunch);
    int result = FileLaunch(argv[0], quiet ? 0 : 1);
    std::printf("%d (%s)\n", result, LaunchMeaning(argv[0], result));
    if (result >= 0) return kExitOk;
    if (result == -1) return Fail("'%s' was not started: it does not exist", argv[0]);
    return Fail("'%s' was not started: the system refused with error %d", argv[0], -result);
}

int RunBrowse(int argc, char** argv) {
    bool wait = argc == 2 && std::strcmp(argv[1], "--wait") == 0;
    if (argc != 1 && !wait) return UsageError(kBrowse);
    int result = ViewInBrowser(argv[0], wait ? 1 : 0);
    std::printf("%d (%s)\n", result, result == 0 ? "the browser was started" : "failed");
    if (result == 0) return kExitOk;
    char browser[1001];
    ReadSetting("INTERNET", "Browser", "", browser, sizeof browser);
    Fail("the browser could not be started for '%s' (command '%s', \"Browser\" in [INTERNET])",
         argv[0], browser);
    PointToLog();
    return kExitFailed;
}

int TourLaunch() {
    char line[64] = "<!";
    nsvc::platform::InterpreterCommandLine("exit 3", line + 2, sizeof line - 2);
    int result = FileLaunch(line, 1);
    std::printf("   FileLaunch(\"%s\", 1) waited and gave the exit code %d\n", line, result);
    return result == 3 ? 0 : 1;
}

} // namespace

NSVC_COMMAND(kLaunch);
NSVC_COMMAND(kBrowse);
NSVC_TOUR_STEP(70, "launching: a program started and waited for", TourLaunch);

} // namespace nsvc::tool
