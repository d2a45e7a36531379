// nsvc log: writes one line through LOGTRACE and tells which file it went to. Also the tour's
// stop for the settings file and the log writer.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "command.h"
#include <nativesvc/log.h>
#include <nativesvc/settings.h>

namespace nsvc::tool {
namespace {

int RunLog(int argc, char** argv);

const Command kLog{
    "log", "write one line to the log (LOGTRACE)",
    "nsvc log TAG LEVEL MESSAGE   (TAG '-' writes a line without tag column)", RunLog,
    "Prints the path of the log file the line went to. Logging is on while \"WriteLog\" in\n"
    "section [RELEASE] of the settings file is YES (the default); the other log settings are\n"
    "LogFileAppend, LogShowTime and LogFileFlushOnEach in section [SYS].\n"};

int RunLog(int argc, char** argv) {
    int level = 0;
    if (argc != 3 || !ParseInt(argv[1], level)) return UsageError(kLog);
    const char* tag = std::strcmp(argv[0], "-") == 0 ? nullptr : argv[0];
    int rc = LOGTRACE(tag, level, "%s", argv[2]);
    char path[1024];
    if (LogFileName(path, sizeof path) == 0) {
        std::printf("not logged (logging is off or the log file cannot be opened)\n");
        return rc < 0 ? Fail("LOGTRACE failed (%d)", rc) : kExitOk;
    }
    std::printf("%s\n", path);
    return rc < 0 ? Fail("LOGTRACE failed (%d)", rc) : kExitOk;
}

/// The last line of a log file, without its CR LF.
std::string LastLine(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    size_t end = text.rfind("\r\n");
    return end == std::string::npos ? text : text.substr(end + 2);
}

int TourSettingsAndLog() {
    char settings[520];
    GetSettingsPath(settings);
    std::printf("   settings file: %s\n", settings);
    int runs = ReadSettingInt("TOUR", "Runs", 0) + 1;
    if (WriteSettingInt("TOUR", "Runs", runs) == 0) return Fail("cannot write the settings file");
    std::printf("   [TOUR] Runs read and written back as %d\n", runs);
    if (LOGTRACE("Tour", 1, "tour run %d: settings in %s", runs, settings) < 0)
        return Fail("LOGTRACE failed");
    char log[1024];
    if (LogFileName(log, sizeof log) == 0) {
        std::printf("   no log file: \"WriteLog\" is NO, or the log cannot be opened\n");
        return 0;
    }
    std::printf("   log file: %s\n   line written: %s\n", log, LastLine(log).c_str());
    return 0;
}

} // namespace

NSVC_COMMAND(kLog);
NSVC_TOUR_STEP(20, "settings file and log writer", TourSettingsAndLog);

} // namespace nsvc::tool
