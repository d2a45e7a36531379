// nsvc settings: reads and writes single values of the settings file beside the executable, or
// of a file named with --file, and shows where the settings file lies.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include <nativesvc/settings.h>
#include "platform/errors.h"
#include "platform/files.h"

namespace nsvc::tool {
namespace {

int RunSettings(const Args& args);

const Command kSettings{
    "settings",
    "read and write the settings file (or another INI file)",
    "nsvc settings get SECTION KEY [--file F] | set SECTION KEY VALUE [--file F] | path",
    RunSettings,
    "The settings file lies beside the executable (nsvc settings path prints it; with --file\n"
    "F it prints F); --file F works on another INI file. Sections and keys are found ignoring\n"
    "case. get prints an empty line for a missing key (with --json, \"found\" tells the two\n"
    "apart).\n",
    "--file="};

// The file a run works on: --file F, or the settings file.
std::string FileOf(const Args& args) {
    if (const char* file = args.Value("--file")) return file;
    char path[520];
    GetSettingsPath(path);
    return path;
}

int Get(const Args& args, const char* file) {
    if (int rc = ExpectOperands(args, 1, {"SECTION", "KEY"}); rc != kExitOk) return rc;
    // A default that no file holds tells a missing key from an empty value.
    static const char kMissing[] = "\x01nsvc: missing\x01";
    char value[4096];
    ReadSetting(args[1], args[2], kMissing, value, sizeof value, file);
    bool found = std::strcmp(value, kMissing) != 0;
    if (!found) value[0] = '\0';
    Say("%s\n", value);
    Values()["value"] = JsonText(value);
    Values()["found"] = found;
    return kExitOk;
}

// Why \p path cannot be written, when the settings service did not record it (the system's
// own profile service does not): the error of opening it for appending, as the platform words
// it. A file this opening creates is removed again.
std::string WriteFailureReason(const std::string& path) {
    std::string recorded = FailureReason();
    if (platform::LastFailure().code != 0) return recorded;
    bool existed = platform::FileStatusSize(path.c_str()) >= 0;
    errno = 0;
    std::FILE* probe = std::fopen(path.c_str(), "ab");
    int error = errno;
    if (probe == nullptr) {
        int code = platform::ErrnoToWindowsError(error);
        return "open '" + path + "': " + ErrorWords(code) + " (" + std::to_string(code) + ")";
    }
    std::fclose(probe);
    if (!existed) std::remove(path.c_str());
    return recorded;
}

int Set(const Args& args, const char* file) {
    if (int rc = ExpectOperands(args, 1, {"SECTION", "KEY", "VALUE"}); rc != kExitOk) return rc;
    ClearFailure();
    int result = WriteSetting(args[1], args[2], args[3], file);
    SetResult(result, result != 0 ? "written" : "failed");
    if (result != 0) return kExitOk;
    std::string path = FileOf(args);
    return Fail("cannot write [%s] %s in %s: %s", args[1], args[2], path.c_str(),
                WriteFailureReason(path).c_str());
}

int RunSettings(const Args& args) {
    const char* file = args.Value("--file");
    if (args.Count() < 1) return BadUsage("missing get, set or path");
    std::string verb = args[0];
    if (verb == "get") return Get(args, file);
    if (verb == "set") return Set(args, file);
    if (verb != "path") return BadUsage("unknown subcommand '%s' (get, set or path)", args[0]);
    if (int rc = ExpectOperands(args, 1, {}); rc != kExitOk) return rc;
    std::string path = FileOf(args);
    Say("%s\n", path.c_str());
    Values()["path"] = JsonText(path);
    return kExitOk;
}

} // namespace

NSVC_COMMAND(kSettings);

} // namespace nsvc::tool
