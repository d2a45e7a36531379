// Process services on POSIX: the start and the wait through the call table (command lines
// under /bin/sh -c, programs and documents without a shell) and strerror, answering with
// Windows error codes.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "formats/cmdline.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/syscalls.h"

namespace nsvc::platform {

static thread_local int g_lastErrno = 0;

static int Fail(int err) {
    g_lastErrno = err;
    return ErrnoToWindowsError(err);
}

static const char kShell[] = "/bin/sh";

// The errno a failed entry of the call table left; EIO when it left none (a test's fault).
static int ErrnoOrEio() {
    return errno != 0 ? errno : EIO;
}

// 0 when \p path is a file we may run; else the errno that refuses it.
static int CheckRunnable(const std::string& path) {
    FileStatus status;
    errno = 0;
    if (Sys().status(path.c_str(), status) != 0) return ErrnoOrEio();
    if (status.folder) return EACCES;
    return Sys().access(path.c_str(), true) == 0 ? 0 : ErrnoOrEio();
}

// Finds \p name as the shell would: a name with a slash as it is, any other on PATH. The
// name is a copy, so that \p path may be the very text it came from.
static int ResolveProgram(std::string name, // NOLINT(performance-unnecessary-value-param)
                          std::string& path) {
    if (name.empty()) return ENOENT;
    if (name.find('/') != std::string::npos) {
        path = name;
        return CheckRunnable(path);
    }
    const char* env = Sys().getEnv("PATH");
    std::string dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
    int refusal = ENOENT;
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        path = (dir.empty() ? std::string(".") : dir) + "/" + name;
        int err = CheckRunnable(path);
        if (err == 0) return 0;
        if (err != ENOENT && err != ENOTDIR) refusal = err; // found, but it may not run
        start = end + 1;
    }
    return refusal;
}

// The shell's first word when it is written plainly (quotes and escapes only, no expansion,
// assignment or operator); false otherwise.
static bool PlainFirstWord(const char* p, std::string& word) {
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    for (; *p != '\0' && std::strchr(" \t\n;&|<>()", *p) == nullptr; ++p) {
        if (std::strchr("$`*?[=~#{}!", *p) != nullptr) return false;
        if (*p == '\\') {
            if (*++p == '\0') return false;
            word += *p;
        } else if (*p == '\'' || *p == '"') {
            const char quote = *p;
            const char* close = std::strchr(p + 1, quote);
            if (close == nullptr) return false;
            std::string inner(p + 1, close);
            if (quote == '"' && inner.find_first_of("$`\\") != std::string::npos) return false;
            word += inner;
            p = close;
        } else {
            word += *p;
        }
    }
    return !word.empty();
}

static int ShellArguments(const char* line, std::vector<std::string>& argv) {
    std::string first, resolved;
    if (PlainFirstWord(line, first) && first.find('/') != std::string::npos) {
        int err = ResolveProgram(first, resolved);
        if (err != 0) return err;
    }
    argv = {kShell, "-c", line};
    return 0;
}

static int ProgramArguments(const char* line, std::vector<std::string>& argv) {
    argv = formats::SplitCommandLine(line);
    if (argv.empty()) return ENOENT;
    return ResolveProgram(argv[0], argv[0]);
}

static int DocumentArguments(const char* path, std::vector<std::string>& argv) {
    if (path == nullptr || *path == '\0') return ENOENT;
    if (CheckRunnable(path) == 0) {
        argv = {path};
        return 0;
    }
    std::string opener;
    int err = ResolveProgram("xdg-open", opener);
    argv = {opener, path};
    return err;
}

static int ArgumentsOf(const char* command, CommandForm form, std::vector<std::string>& argv) {
    switch (form) {
        case CommandForm::Shell:
            return ShellArguments(command ? command : "", argv);
        case CommandForm::Program:
            return ProgramArguments(command, argv);
        case CommandForm::Document:
            return DocumentArguments(command, argv);
    }
    return EINVAL;
}

static int Spawn(const std::vector<std::string>& argv, bool ownSession, pid_t& pid) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    ProcessStart start;
    start.program = pointers[0];
    start.arguments = pointers.data();
    start.creationFlags = ownSession ? DETACHED_PROCESS : 0;
    intptr_t process = 0, thread = 0;
    errno = 0;
    int rc = Sys().startProcess(start, process, thread);
    pid = static_cast<pid_t>(process);
    return rc == 0 ? 0 : ErrnoOrEio();
}

// Starts \p argv (its program already found) as \p options say.
static int SpawnArguments(std::vector<std::string> argv, const StartOptions& options,
                          ProcessHandles& out) {
    if (!options.willWait) {
        // A short-lived shell starts the program in its background and ends at once; the
        // program then belongs to the system, which reaps it. The words reach the program
        // through "$@", never as text the shell parses.
        argv.insert(argv.begin(), {kShell, "-c", "\"$@\" &", "sh"});
    }
    pid_t pid = 0;
    int err = Spawn(argv, (options.creationFlags & DETACHED_PROCESS) != 0, pid);
    if (err != 0) return Fail(err);
    if (!options.willWait) {
        int code = 0;
        Sys().waitProcess(pid, code);
        return 0;
    }
    out.process = pid;
    return 0;
}

int StartProcess(const char* command, CommandForm form, const StartOptions& options,
                 ProcessHandles& out) {
    out = ProcessHandles{};
    std::vector<std::string> argv;
    int err = ArgumentsOf(command, form, argv);
    if (err != 0) return Fail(err);
    return SpawnArguments(std::move(argv), options, out);
}

int StartProgram(const formats::CommandWithArgument& command, const StartOptions& options,
                 ProcessHandles& out) {
    out = ProcessHandles{};
    std::vector<std::string> argv = command.words;
    if (argv.empty()) return Fail(ENOENT);
    int err = ResolveProgram(argv[0], argv[0]);
    if (err != 0) return Fail(err);
    return SpawnArguments(std::move(argv), options, out);
}

int WaitForExit(ProcessHandles& process, int* exitCode) {
    if (process.process <= 0) return Fail(ECHILD);
    int code = 0;
    errno = 0;
    // A failed wait keeps the id, so that CloseProcess still reaps the program.
    if (Sys().waitProcess(process.process, code) != 0) return Fail(ErrnoOrEio());
    process.process = 0;
    if (exitCode != nullptr) *exitCode = code;
    return 0;
}

void CloseProcess(ProcessHandles& process) {
    if (process.process > 0) WaitForExit(process, nullptr);
    process = ProcessHandles{};
}

static std::string ShellQuoted(const char* text) {
    std::string quoted = "'";
    for (const char* p = text; *p != '\0'; ++p) quoted += *p == '\'' ? "'\\''" : std::string(1, *p);
    return quoted + "'";
}

int DocumentCommandLine(const char* path, char* out, int size) {
    const char* p = path ? path : "";
    std::string line = CheckRunnable(p) == 0 ? ShellQuoted(p) : "xdg-open " + ShellQuoted(p);
    return std::snprintf(out, size > 0 ? static_cast<size_t>(size) : 0, "%s", line.c_str());
}

uint32_t CurrentProcessId() {
    return static_cast<uint32_t>(getpid());
}

bool ProcessIsRunning(uint32_t pid) {
    // Signal 0 only asks; EPERM means it runs under another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

int AccessError(const char* path) {
    errno = 0;
    return Sys().access(path ? path : "", false) == 0 ? 0 : Fail(ErrnoOrEio());
}

int InterpreterCommandLine(const char* command, char* out, int size) {
    return std::snprintf(out, size > 0 ? static_cast<size_t>(size) : 0, "%s",
                         command ? command : "");
}

// The errno behind a Windows code: the last one this layer met when it matches, else the
// first that maps to the code.
static int ErrnoOf(int code) {
    if (g_lastErrno != 0 && ErrnoToWindowsError(g_lastErrno) == code) return g_lastErrno;
    if (code == ERROR_INVALID_FUNCTION) return 0; // the code of every errno we do not map
    for (int err = 1; err < 256; ++err)
        if (ErrnoToWindowsError(err) == code) return err;
    return 0;
}

int SystemErrorMessage(int code, char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    int err = ErrnoOf(code);
    int n = std::snprintf(out, static_cast<size_t>(size), "%s", err ? std::strerror(err) : "");
    return n < size ? n : size - 1;
}

char NativePathSeparator() {
    return '/';
}

} // namespace nsvc::platform
