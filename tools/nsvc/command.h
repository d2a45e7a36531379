// Registration of nsvc's subcommands and tour steps, the parsed command line each one gets,
// and the output every command writes through: results on standard output (text, or one JSON
// object with --json), failures and usage errors on standard error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace nsvc::tool {

/// nsvc's exit codes, the same for every subcommand (and listed by `nsvc --help`).
enum ExitCode : int {
    kExitOk = 0,     ///< the operation succeeded
    kExitFailed = 1, ///< the operation was tried and failed (the reason on standard error)
    kExitUsage = 2,  ///< the command line was not understood (nothing was tried)
};

/// A command line after its options were taken out: the operands in order and the options
/// given (anywhere on the line; after "--" every word is an operand).
struct Args {
    std::vector<const char*> operands;
    std::vector<std::pair<std::string, const char*>> options; ///< name, value (null: a switch)

    size_t Count() const { return operands.size(); }
    const char* operator[](size_t i) const { return operands[i]; }
    /// Whether the option \p name ("--tick") was given.
    bool Has(const char* name) const;
    /// The value of the option \p name, or null when it was not given.
    const char* Value(const char* name) const;
};

/// A subcommand: `nsvc NAME ARGS...`. run gets the parsed arguments after NAME and returns the
/// exit code.
struct Command {
    const char* name;
    const char* summary; ///< one line for `nsvc --help`
    const char* usage;   ///< the synopsis, printed by `nsvc NAME --help` and on bad usage
    int (*run)(const Args& args);
    /// What `nsvc NAME --help` adds below the synopsis: what the results mean, which settings
    /// and variables the command reads. nullptr when the synopsis says it all.
    const char* details = nullptr;
    /// The options the command takes besides --json and --help, separated by blanks; a name
    /// ending in "=" takes a value ("--file= --force"). nullptr: none.
    const char* options = nullptr;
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

/// Splits \p argv into operands and the options \p command takes. \returns kExitOk, or
/// kExitUsage after saying on standard error what was wrong ("unknown option --frob").
int ParseArgs(const Command& command, int argc, char** argv, Args& args);

/// Checks the operands from \p first on against \p names (each required) and \p optional
/// (each may be left out, in order). \returns kExitOk, or kExitUsage after saying "missing
/// NAME" or "unexpected argument 'X'".
int ExpectOperands(const Args& args, size_t first, std::initializer_list<const char*> names,
                   std::initializer_list<const char*> optional = {});

/// Starts the output of one run of \p command (null: nsvc itself), in text or JSON.
void BeginOutput(const Command* command, bool json);
/// Ends the run: with --json, writes its object, with \p exitCode, on standard output.
/// \returns \p exitCode.
int FinishOutput(int exitCode);
/// Whether this run writes JSON (--json) rather than text.
bool JsonOutput();

/// Writes text on standard output; nothing with --json (the values carry it there).
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Writes bytes on standard output as they are; nothing with --json.
void SayBytes(std::string_view bytes);
/// The values of this run's JSON object ("values"), filled whatever the output.
nlohmann::json& Values();
/// Sets the library call's result code and its words ("result", "words").
void SetResult(int code, const char* words);
/// A text of the system code page as a JSON string: every byte one character of the same
/// number (U+0000 to U+00FF), so a byte at or above 0x80 is written as \u00XX and the bytes
/// come back exactly by taking each character's number.
nlohmann::json JsonText(std::string_view bytes);

/// Prints "nsvc NAME: MESSAGE" on standard error (the "error" of the JSON object).
/// \returns kExitFailed.
int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Prints "nsvc NAME: MESSAGE", the usage and the hint of --help on standard error.
/// \returns kExitUsage.
int BadUsage(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Where the library's log file is, as the end of a failure line: "; the library logged the
/// reason in PATH", or that logging is off and the reason was not kept.
std::string LogPointer();
/// Forgets the last failing platform call, before a call whose failure will be explained.
void ClearFailure();
/// The last failing platform call and its reason ("open 'F': Permission denied (5)"), or
/// "the reason is not known" when none failed since ClearFailure.
std::string FailureReason();
/// The words for a Windows error code, the same on every platform ("Access denied").
std::string ErrorWords(int code);
/// The terminal line of a WaitNotice: "nsvc: 7 s", with "1048576 bytes received" once bytes
/// were counted (\p bytes -1: none yet), and "of 4194304 (25%)" when \p total is known.
std::string ProgressLine(int seconds, int64_t bytes, int64_t total);
/// Reads a decimal integer argument. \returns false when \p text is not one.
bool ParseInt(const char* text, int& value);

/// While alive, says on standard error after a second that nsvc is still waiting for \p what
/// (and how long it may take); on a terminal it then keeps a line below it, rewritten in place
/// a few times a second, with the seconds so far and, once Received was called, the bytes
/// received so far; the line is cleared when the notice goes.
class WaitNotice {
  public:
    explicit WaitNotice(std::string what);
    ~WaitNotice();
    /// The bytes a transfer has received so far, of \p total (-1: not known). Any thread.
    void Received(uint64_t bytes, int64_t total);
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

  private:
    struct State;
    State* m_state;
};

} // namespace nsvc::tool

#define NSVC_CONCAT2(a, b) a##b
#define NSVC_CONCAT(a, b) NSVC_CONCAT2(a, b)
#define NSVC_COMMAND(...)                                  \
    static const bool NSVC_CONCAT(nsvcCommand, __LINE__) = \
        ::nsvc::tool::RegisterCommand(::nsvc::tool::Command{__VA_ARGS__})
#define NSVC_TOUR_STEP(...)                                 \
    static const bool NSVC_CONCAT(nsvcTourStep, __LINE__) = \
        ::nsvc::tool::RegisterTourStep(::nsvc::tool::TourStep{__VA_ARGS__})
