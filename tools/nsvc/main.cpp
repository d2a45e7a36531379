// nsvc: dispatches to the registered subcommands; `nsvc tour` walks every service in order.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"
#include <nativesvc/library.h>
#include <nativesvc/log.h>
#include <nativesvc/settings.h>

namespace nsvc::tool {
namespace {

// Turns the command line into one call of a registered command's run function. RegisterCommand and
// RegisterTourStep fill two lists held in function-local statics, so each list is constructed on
// first use, even when a registration runs before main. main opens the output state, then Dispatch
// finds the command by name, reopens the output under that name and parses the remaining words.
// The exit code travels back through FinishOutput, which prints the JSON object when --json was
// asked for.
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
        "usage: nsvc COMMAND [ARGS...] [--json]   (nsvc COMMAND --help for one command)\n"
        "       nsvc --version                    nsvc's and the library's version\n\n"
        "Options may stand anywhere on the line; after \"--\" every word is an argument.\n"
        "--json writes one JSON object on standard output instead of text (docs/nsvc.md).\n\n");
    // Sorts a copy, because registration order across source files is not fixed and the shared
    // list should not change for a help text.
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
    Say("nsvc %s (library %s)\n", NATIVESVC_VERSION_STRING, NativesvcVersion());
    Values()["nsvc"] = NATIVESVC_VERSION_STRING;
    Values()["library"] = JsonText(NativesvcVersion());
    return kExitOk;
}

int RunTour(const Args& args) {
    if (int rc = ExpectOperands(args, 0, {}); rc != kExitOk) return rc;
    std::vector<TourStep> steps = TourSteps();
    // Stable, so steps with equal order values run in the order they were registered.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TourStep& a, const TourStep& b) { return a.order < b.order; });
    int failed = 0;
    nlohmann::json done = nlohmann::json::array();
    for (const TourStep& step : steps) {
        Say("== %s\n", step.title);
        // Pushes the title out before the step runs; otherwise buffered text could appear after
        // what the step writes to standard error.
        std::fflush(stdout);
        bool ok = step.run() == 0;
        // A failed step is counted and the tour goes on; one failure is enough to make the whole
        // command fail at the end.
        if (!ok) {
            Say("   !! this step failed\n");
            ++failed;
        }
        done.push_back({{"title", step.title}, {"ok", ok}});
    }
    Say("== tour done: %d steps, %d failed\n", static_cast<int>(steps.size()), failed);
    // Stored before the failure return, so the JSON object carries the step list beside the error.
    Values()["steps"] = done;
    if (failed != 0) return Fail("%d of %d steps failed", failed, static_cast<int>(steps.size()));
    return kExitOk;
}

// With duplicate names the one registered first wins. The pointer leads into the list, so a later
// registration may invalidate it.
const Command* FindCommand(const char* name) {
    for (const Command& c : Commands())
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

bool IsHelp(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

// Whether --json stands before any "--" of the line.
bool AsksForJson(int argc, char** argv) {
    // "nsvc NAME -- --json" therefore stays in text mode.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--json") == 0) return true;
    return false;
}

// The first word that is not an option: the command's name (0 when there is none).
int CommandIndex(int argc, char** argv) {
    // An empty word counts as a name and ends as an unknown command, while "--" is passed over
    // here and then refused by Dispatch.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-", 1) != 0) return i;
    return 0;
}

// nsvc without a command: --help, --version, or what was wrong.
int RunWithoutCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            PrintHelp();
            return kExitOk;
        }
        if (std::strcmp(argv[i], "--version") == 0) return PrintVersion();
        // --json alone decides nothing, so "nsvc --json" falls through to the missing command.
        if (std::strcmp(argv[i], "--json") != 0) return BadUsage("unknown option %s", argv[i]);
    }
    return BadUsage("missing COMMAND");
}

int Dispatch(int argc, char** argv) {
    int at = CommandIndex(argc, argv);
    if (at == 0) return RunWithoutCommand(argc, argv);
    for (int i = 1; i < at; ++i)
        if (std::strcmp(argv[i], "--json") != 0 && !IsHelp(argv[i]))
            return BadUsage("unknown option %s (options of a command follow its name)", argv[i]);
    const Command* command = FindCommand(argv[at]);
    if (command == nullptr) return BadUsage("unknown command '%s'", argv[at]);
    // Starts a fresh result object, so nothing may be put in Values() before this.
    BeginOutput(command, JsonOutput());
    std::vector<char*> words(argv + 1, argv + argc);
    // words lacks the program name, hence the shift by one: for "nsvc --json tour", at is 2 and
    // index 1 is erased, leaving "--json".
    words.erase(words.begin() + (at - 1));
    // -h is taken as help only directly after the name; elsewhere it is left to ParseArgs.
    if (at + 1 < argc && std::strcmp(argv[at + 1], "-h") == 0) {
        PrintCommandHelp(*command);
        return kExitOk;
    }
    Args args;
    if (int rc = ParseArgs(*command, static_cast<int>(words.size()), words.data(), args);
        rc != kExitOk)
        return rc;
    // Checked after parsing, so a line ParseArgs rejects returns its error instead of the help.
    if (args.Has("--help")) {
        PrintCommandHelp(*command);
        return kExitOk;
    }
    return command->run(args);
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

NSVC_COMMAND("tour", "call every service once and print what it gave", "nsvc tour", RunTour);

} // namespace nsvc::tool

int main(int argc, char** argv) {
    using namespace nsvc::tool;
    // Set before dispatching, so even a usage error without a command obeys --json.
    BeginOutput(nullptr, AsksForJson(argc, argv));
    return FinishOutput(Dispatch(argc, argv));
}
