// nsvc's output: results on standard output as text or, with --json, as one JSON object a run;
// failures and usage errors as one line "nsvc NAME: ..." on standard error.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#if __has_include(<io.h>)
#include <io.h>
#endif

#include "command.h"
#include <nativesvc/log.h>
#include <nativesvc/settings.h>
#include "platform/errors.h"

namespace nsvc::tool {
namespace {

struct RunOutput {
    const Command* command = nullptr;
    bool json = false;
    nlohmann::json object = nlohmann::json::object();
};

RunOutput& Run() {
    static RunOutput run;
    return run;
}

std::string Formatted(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// "nsvc NAME: MESSAGE" on standard error, kept as the JSON object's "error".
void PrintProblem(const std::string& message) {
    const Command* command = Run().command;
    std::fprintf(stderr, "nsvc%s%s: %s\n", command ? " " : "", command ? command->name : "",
                 message.c_str());
    std::fflush(stderr);
    Run().object["error"] = JsonText(message);
}

} // namespace

void BeginOutput(const Command* command, bool json) {
    Run().command = command;
    Run().json = json;
    Run().object = nlohmann::json::object();
    Run().object["command"] = command ? command->name : "nsvc";
    Run().object["values"] = nlohmann::json::object();
}

int FinishOutput(int exitCode) {
    if (!Run().json) return exitCode;
    Run().object["exit"] = exitCode;
    // ensure_ascii: every character above U+007F, here the code page's bytes, as \u00XX. Texts
    // go in through JsonText, so none is invalid UTF-8; "replace" only keeps a slip from
    // ending the run with an exception.
    std::string line = Run().object.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return exitCode;
}

bool JsonOutput() {
    return Run().json;
}

void Say(const char* format, ...) {
    if (Run().json) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void SayBytes(std::string_view bytes) {
    if (Run().json) return;
        // Where the C runtime turns "\n" into "\r\n" on output (O_BINARY exists there), bytes
        // fetched must reach standard output as they came.
#ifdef O_BINARY
    std::fflush(stdout);
    setmode(fileno(stdout), O_BINARY);
#endif
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

nlohmann::json& Values() {
    return Run().object["values"];
}

void SetResult(int code, const char* words) {
    Run().object["result"] = code;
    Run().object["words"] = JsonText(words);
}

nlohmann::json JsonText(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size());
    for (unsigned char byte : bytes) {
        if (byte < 0x80) {
            utf8.push_back(static_cast<char>(byte));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

int Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintProblem(Formatted(format, args));
    va_end(args);
    return kExitFailed;
}

int BadUsage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintProblem(Formatted(format, args));
    va_end(args);
    const Command* command = Run().command;
    std::fprintf(stderr, "usage: %s\n",
                 command ? command->usage : "nsvc COMMAND [ARGS...] [--json]");
    std::fputs("(nsvc --help lists the commands; nsvc COMMAND --help explains one)\n", stderr);
    return kExitUsage;
}

std::string LogPointer() {
    char log[1024];
    if (LogFileName(log, sizeof log) > 0)
        return std::string("; the library logged the reason in ") + log;
    char settings[520];
    GetSettingsPath(settings);
    return std::string(
               "; the reason was not logged: logging is off (\"WriteLog\" in [RELEASE] "
               "of ") +
           settings + ") or the log file cannot be opened";
}

void ClearFailure() {
    platform::RecordFailure("", nullptr, 0);
}

std::string FailureReason() {
    const platform::CallFailure& failure = platform::LastFailure();
    if (failure.code == 0) return "the reason is not known";
    return platform::FailureText(failure);
}

std::string ErrorWords(int code) {
    return platform::ErrorText(code);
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

} // namespace nsvc::tool
