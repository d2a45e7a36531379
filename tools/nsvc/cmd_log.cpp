// nsvc log: writes one line through LOGTRACE and tells which file it went to.
#include <cstdio>
#include <cstring>

#include "command.h"
#include "log/log.h"

namespace nsvc::tool {
namespace {

int RunLog(int argc, char** argv);

const Command kLog{"log", "write one line to the log (LOGTRACE)",
                   "nsvc log TAG LEVEL MESSAGE   (TAG '-' writes a line without tag column)",
                   RunLog};

int RunLog(int argc, char** argv) {
    int level = 0;
    if (argc != 3 || !ParseInt(argv[1], level)) return UsageError(kLog);
    const char* tag = std::strcmp(argv[0], "-") == 0 ? nullptr : argv[0];
    int rc = LOGTRACE(tag, level, "%s", argv[2]);
    char path[1024];
    if (LogFileName(path, sizeof path) == 0) {
        std::printf("not logged (logging is off or the log file cannot be opened)\n");
        return rc < 0 ? Fail("LOGTRACE failed (%d)", rc) : 0;
    }
    std::printf("%s\n", path);
    return rc < 0 ? Fail("LOGTRACE failed (%d)", rc) : 0;
}

} // namespace

NSVC_COMMAND(kLog);

} // namespace nsvc::tool
