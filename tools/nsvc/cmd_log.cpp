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

int RunLog(const Args& args);

const Command kLog{
    "log", "write one line to the log (LOGTRACE)",
    "nsvc log TAG LEVEL MESSAGE   (TAG '-' writes a line without tag column)", RunLog,
    "Prints the path of the log file the line went to. Logging is on while \"WriteLog\" in\n"
    "section [RELEASE] of the settings file is YES (the default); the other log settings are\n"
    "LogFileAppend, LogShowTime and LogFileFlushOnEach in section [SYS]. With logging off,\n"
    "or a log file that cannot be opened, it says so and exits 0: nothing was asked of the\n"
    "library that it did not do.\n"};

int RunLog(const Args& args) {
    int level = 0;
    if (int rc = ExpectOperands(args, 0, {"TAG", "LEVEL", "MESSAGE"}); rc != kExitOk) return rc;
    if (!ParseInt(args[1], level)) return BadUsage("LEVEL '%s' is not an integer", args[1]);
    // A null tag is how LOGTRACE is asked for a line without the tag column, and "-" stands for it
    // on the command line.
    const char* tag = std::strcmp(args[0], "-") == 0 ? nullptr : args[0];
    // The message is passed as an argument to "%s" and not as the format, so percent signs in
    // MESSAGE are written as typed.
    int rc = LOGTRACE(tag, level, "%s", args[2]);
    SetResult(rc, rc < 0 ? "failed" : "written");
    if (rc < 0) return Fail("LOGTRACE failed (%d)%s", rc, LogPointer().c_str());
    char path[1024];
    // Asked after the write. A result of 0 means there is no log file, which is reported as "not
    // logged" but is no failure of the command.
    bool logged = LogFileName(path, sizeof path) > 0;
    Values()["logged"] = logged;
    Values()["file"] = logged ? JsonText(path) : nlohmann::json(nullptr);
    if (!logged) {
        Say("not logged (logging is off or the log file cannot be opened)\n");
        return kExitOk;
    }
    Say("%s\n", path);
    return kExitOk;
}

/// The last line of a log file, without its CR LF.
std::string LastLine(const char* path) {
    // Binary mode keeps the CR LF pairs as they are on Windows, and the searches below depend on
    // them. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    // The final CR LF must go first, or rfind would find that one and the result would be empty.
    // For "a\r\nb\r\n" the text becomes "a\r\nb" and the result "b". A file with a single line is
    // returned whole.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    size_t end = text.rfind("\r\n");
    return end == std::string::npos ? text : text.substr(end + 2);
}

int TourSettingsAndLog() {
    char settings[520];
    GetSettingsPath(settings);
    Say("   settings file: %s\n", settings);
    // The default 0 makes the first tour write 1, and later tours count on from there.
    int runs = ReadSettingInt("TOUR", "Runs", 0) + 1;
    // Drops any earlier failure, so that the reason printed below belongs to this write.
    ClearFailure();
    if (WriteSettingInt("TOUR", "Runs", runs) == 0)
        return Fail("cannot write [TOUR] Runs in %s: %s", settings, FailureReason().c_str());
    Say("   [TOUR] Runs read and written back as %d\n", runs);
    if (LOGTRACE("Tour", 1, "tour run %d: settings in %s", runs, settings) < 0)
        return Fail("LOGTRACE failed");
    char log[1024];
    if (LogFileName(log, sizeof log) == 0) {
        Say("   no log file: \"WriteLog\" is NO, or the log cannot be opened\n");
        return 0;
    }
    Say("   log file: %s\n   line written: %s\n", log, LastLine(log).c_str());
    return 0;
}

} // namespace

NSVC_COMMAND(kLog);
NSVC_TOUR_STEP(20, "settings file and log writer", TourSettingsAndLog);

} // namespace nsvc::tool
