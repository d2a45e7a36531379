// nsvc settings: reads and writes single values of the settings file beside the executable, or
// of a file named with --file, and shows where the settings file lies.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include <nativesvc/settings.h>

namespace nsvc::tool {
namespace {

int RunSettings(int argc, char** argv);

const Command kSettings{
    "settings", "read and write the settings file (or another INI file)",
    "nsvc settings get SECTION KEY [--file F] | set SECTION KEY VALUE [--file F] | path",
    RunSettings,
    "The settings file lies beside the executable (nsvc settings path prints it); --file F\n"
    "works on another INI file. Sections and keys are found ignoring case. get prints an\n"
    "empty line for a missing key.\n"};

/// Takes "--file F" out of the arguments. false when --file lacks its value.
bool TakeFileOption(std::vector<char*>& args, const char*& file) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (std::strcmp(args[i], "--file") != 0) continue;
        if (i + 1 >= args.size()) return false;
        file = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return true;
}

int RunSettings(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const char* file = nullptr;
    if (args.empty() || !TakeFileOption(args, file)) return UsageError(kSettings);
    std::string verb = args[0];
    if (verb == "path" && args.size() == 1) {
        char path[520];
        GetSettingsPath(path);
        std::printf("%s\n", file ? file : path);
        return 0;
    }
    if (verb == "get" && args.size() == 3) {
        char value[4096];
        ReadSetting(args[1], args[2], "", value, sizeof value, file);
        std::printf("%s\n", value);
        return 0;
    }
    if (verb == "set" && args.size() == 4) {
        if (WriteSetting(args[1], args[2], args[3], file) != 0) return 0;
        return Fail("cannot write [%s] %s", args[1], args[2]);
    }
    return UsageError(kSettings);
}

} // namespace

NSVC_COMMAND(kSettings);

} // namespace nsvc::tool
