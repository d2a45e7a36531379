// Registration of nsvc's subcommands and tour steps. Each cmd_*.cpp registers its own with
// NSVC_COMMAND and NSVC_TOUR_STEP at static initialisation.
#pragma once

namespace nsvc::tool {

/// nsvc's exit codes, the same for every subcommand (and listed by `nsvc --help`).
enum ExitCode : int {
    kExitOk = 0,     ///< the operation succeeded
    kExitFailed = 1, ///< the operation was tried and failed (the reason on standard error)
    kExitUsage = 2,  ///< the command line was not understood (nothing was tried)
};

/// A subcommand: `nsvc NAME ARGS...`. run gets the arguments after NAME and returns the exit code.
struct Command {
    const char* name;
    const char* summary; ///< one line for `nsvc --help`
    const char* usage;   ///< the synopsis, printed by `nsvc NAME --help` and on bad usage
    int (*run)(int argc, char** argv);
    /// What `nsvc NAME --help` adds below the synopsis: what the results mean, which settings
    /// and variables the command reads. nullptr when the synopsis says it all.
    const char* details = nullptr;
};

/// A stop of `nsvc tour`: steps run in ascending order; run prints what it did and returns 0,
/// or non-zero when the service failed.
struct TourStep {
    int order;
    const char* title;
    int (*run)();
};

bool RegisterCommand(const Command& command);
bool RegisterTourStep(const TourStep& step);

/// Prints "nsvc: MESSAGE" on standard error. \returns kExitFailed.
int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Prints "nsvc: MESSAGE" and the hint of `nsvc --help` on standard error. \returns kExitUsage.
int BadUsage(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Prints the usage of a command on standard error. \returns kExitUsage.
int UsageError(const Command& command);
/// After a failure whose reason the library wrote to its log: prints on standard error where
/// that log file is, or that logging is off and the reason was not kept.
void PointToLog();
/// Reads a decimal integer argument. \returns false when \p text is not one.
bool ParseInt(const char* text, int& value);

} // namespace nsvc::tool

#define NSVC_CONCAT2(a, b) a##b
#define NSVC_CONCAT(a, b) NSVC_CONCAT2(a, b)
#define NSVC_COMMAND(...)                                  \
    static const bool NSVC_CONCAT(nsvcCommand, __LINE__) = \
        ::nsvc::tool::RegisterCommand(::nsvc::tool::Command{__VA_ARGS__})
#define NSVC_TOUR_STEP(...)                                 \
    static const bool NSVC_CONCAT(nsvcTourStep, __LINE__) = \
        ::nsvc::tool::RegisterTourStep(::nsvc::tool::TourStep{__VA_ARGS__})
