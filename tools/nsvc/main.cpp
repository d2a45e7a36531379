// nsvc: dispatches to the registered subcommands; `nsvc tour` walks every service in order.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command.h"
#include <nativesvc/library.h>
#include <nativesvc/log.h>
#include <nativesvc/settings.h>

namespace nsvc::tool {
namespace {

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

std::vector<TourStep>& TourSteps() {
    static std::vector<TourStep> steps;
    return steps;
}

constexpr const char kExitCodes[] =
    "exit codes (every command):\n"
    "  0  success\n"
    "  1  the operation failed (the reason on standard error, and where the log file is when\n"
    "     the library wrote the reason there)\n"
    "  2  bad usage: the command line was not understood and nothing was tried\n";

void PrintHelp() {
    std::printf(
        "usage: nsvc COMMAND [ARGS...]   (nsvc COMMAND --help for one command)\n"
        "       nsvc --version           nsvc's and the library's version\n\n");
    std::vector<Command> sorted = Commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const Command& c : sorted) std::printf("  %-10s %s\n", c.name, c.summary);
    char settings[520];
    GetSettingsPath(settings);
    std::printf("\nsettings file (read by several commands): %s\n\n%s", settings, kExitCodes);
}

void PrintCommandHelp(const Command& command) {
    std::printf("usage: %s\n", command.usage);
    if (command.details != nullptr) std::printf("\n%s", command.details);
    std::printf("\n%s", kExitCodes);
}

// The version nsvc was built as, and the library's own (the same here: nsvc links it in).
int PrintVersion() {
    std::printf("nsvc %s (library %s)\n", NATIVESVC_VERSION_STRING, NativesvcVersion());
    return kExitOk;
}

int RunTour(int argc, char**) {
    if (argc > 0) return BadUsage("tour takes no arguments");
    std::vector<TourStep> steps = TourSteps();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TourStep& a, const TourStep& b) { return a.order < b.order; });
    int failed = 0;
    for (const TourStep& step : steps) {
        std::printf("== %s\n", step.title);
        std::fflush(stdout);
        if (step.run() != 0) {
            std::printf("   !! this step failed\n");
            ++failed;
        }
    }
    std::printf("== tour done: %zu steps, %d failed\n", steps.size(), failed);
    return failed == 0 ? kExitOk : kExitFailed;
}

const Command* FindCommand(const char* name) {
    for (const Command& c : Commands())
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

} // namespace

bool RegisterCommand(const Command& command) {
    Commands().push_back(command);
    return true;
}

bool RegisterTourStep(const TourStep& step) {
    TourSteps().push_back(step);
    return true;
}

namespace {
void PrintMessage(const char* format, va_list args) {
    std::fputs("nsvc: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}
} // namespace

int Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintMessage(format, args);
    va_end(args);
    return kExitFailed;
}

int BadUsage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintMessage(format, args);
    va_end(args);
    std::fputs("(nsvc --help lists the commands; nsvc COMMAND --help explains one)\n", stderr);
    return kExitUsage;
}

int UsageError(const Command& command) {
    std::fprintf(stderr, "usage: %s\n", command.usage);
    return kExitUsage;
}

void PointToLog() {
    char log[1024];
    if (LogFileName(log, sizeof log) > 0) {
        std::fprintf(stderr, "nsvc: the library logged the reason in %s\n", log);
        return;
    }
    char settings[520];
    GetSettingsPath(settings);
    std::fprintf(stderr,
                 "nsvc: the reason was not logged: logging is off (\"WriteLog\" in [RELEASE] of "
                 "%s) or the log file cannot be opened\n",
                 settings);
}

bool ParseInt(const char* text, int& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

NSVC_COMMAND("tour", "call every service once and print what it gave", "nsvc tour", RunTour);

} // namespace nsvc::tool

int main(int argc, char** argv) {
    using namespace nsvc::tool;
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp();
        return argc < 2 ? kExitUsage : kExitOk;
    }
    if (std::strcmp(argv[1], "--version") == 0) return PrintVersion();
    const Command* command = FindCommand(argv[1]);
    if (command == nullptr) return BadUsage("unknown command '%s'", argv[1]);
    if (argc > 2 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
        PrintCommandHelp(*command);
        return kExitOk;
    }
    return command->run(argc - 2, argv + 2);
}
