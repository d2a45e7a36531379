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

void PrintHelp() {
    std::printf("usage: nsvc COMMAND [ARGS...]   (nsvc COMMAND --help for one command)\n\n");
    std::vector<Command> sorted = Commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const Command& c : sorted) std::printf("  %-10s %s\n", c.name, c.summary);
}

int RunTour(int argc, char**) {
    if (argc > 0) return Fail("tour takes no arguments");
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
    return failed == 0 ? 0 : 1;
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

int Fail(const char* format, ...) {
    std::fputs("nsvc: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}

int UsageError(const Command& command) {
    std::fprintf(stderr, "usage: %s\n", command.usage);
    return 2;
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
        return argc < 2 ? 2 : 0;
    }
    const Command* command = FindCommand(argv[1]);
    if (command == nullptr) return Fail("unknown command '%s' (nsvc --help lists them)", argv[1]);
    if (argc > 2 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
        std::printf("usage: %s\n", command->usage);
        return 0;
    }
    return command->run(argc - 2, argv + 2);
}
