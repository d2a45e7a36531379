// nsvc launch and nsvc browse: FileLaunch and ViewInBrowser from the command line, and the
// tour stop that starts a program, waits for it and shows its exit code.
#include <cstdio>
#include <cstring>

#include "command.h"
#include <nativesvc/launch.h>
#include "platform/process.h"

namespace nsvc::tool {
namespace {

int RunLaunch(int argc, char** argv);
int RunBrowse(int argc, char** argv);

const Command kLaunch{
    "launch", "start a program or document (FileLaunch), printing the result",
    "nsvc launch COMMAND [--quiet]   (prefixes ^ < # ~ @ ! as FileLaunch takes them; "
    "--quiet: no box when the start is refused)",
    RunLaunch};
const Command kBrowse{"browse", "open a web address or file in the browser (ViewInBrowser)",
                      "nsvc browse TARGET [--wait]", RunBrowse};

int RunLaunch(int argc, char** argv) {
    bool quiet = argc == 2 && std::strcmp(argv[1], "--quiet") == 0;
    if (argc != 1 && !quiet) return UsageError(kLaunch);
    int result = FileLaunch(argv[0], quiet ? 0 : 1);
    std::printf("%d\n", result);
    return result < 0 ? Fail("'%s' was not started (%d)", argv[0], result) : 0;
}

int RunBrowse(int argc, char** argv) {
    bool wait = argc == 2 && std::strcmp(argv[1], "--wait") == 0;
    if (argc != 1 && !wait) return UsageError(kBrowse);
    int result = ViewInBrowser(argv[0], wait ? 1 : 0);
    std::printf("%d\n", result);
    return result < 0 ? Fail("the browser could not be started for '%s'", argv[0]) : 0;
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
