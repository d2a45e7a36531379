// Child processes for the tests: CreateProcessA and WaitForSingleObject on Windows, posix_spawn
// and waitpid elsewhere. Standard output and error go to files in a temporary folder, so that no
// pipe can fill up and block the child while the test waits for it or reads what it wrote so far.
#include "support/child_process.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/environment.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Runs a program under a test's control and reports how it ended and what it wrote. RunChild takes
// a Child through Start, Wait and the reading of its files; Start repeats StartOnce, which has one
// body for Windows and one for POSIX, through RetryRefusedStart. The running flag in Impl ties the
// calls together: StartOnce sets it, and Wait and Kill touch the process only while it is set and
// clear it once the process has ended. ScopedEnv changes this process's own environment, while
// ChildEnvironment builds a changed copy for one child.
extern char** environ;
#endif

namespace nsvc::test {
namespace {

// Compares byte by byte; on Windows only a to z are folded to capitals (97 - 32 = 65 turns 'a'
// into 'A'), so other letters must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (OnWindows()) { // Windows variable names ignore case
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        }
        if (x != y) return false;
    }
    return true;
}

// Searching from index 1 skips a leading '=': "=C:=C:\x" gives "=C:". An entry without '=' gives
// npos, and substr then returns the whole entry as the name.
std::string NameOf(const std::string& entry) {
    // Windows keeps per-drive folders in entries such as "=C:=C:\x": the name starts after '='.
    size_t equals = entry.find('=', 1);
    return entry.substr(0, equals);
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
#if defined(_WIN32)
    char* block = GetEnvironmentStringsA();
    // The block is a run of NUL-terminated strings closed by an empty one, so each step skips the
    // text and its NUL and the loop ends at the empty string.
    for (const char* p = block; p && *p; p += std::strlen(p) + 1) entries.emplace_back(p);
    if (block) FreeEnvironmentStringsA(block);
#else
    for (char** p = environ; p && *p; ++p) entries.emplace_back(*p);
#endif
    return entries;
}

/// The test's environment ("NAME=VALUE" entries) with \p changes applied. The child gets it as
/// its own, so the test's environment never changes for a child's sake.
std::vector<std::string> ChildEnvironment(const EnvChanges& changes) {
    std::vector<std::string> merged = CurrentEnvironment();
    for (const std::string& change : changes) {
        std::string name = NameOf(change);
        // The old entry goes first, whether the change sets or removes, so a name is not left in
        // the list twice. Of two changes to the same variable the later one wins.
        std::erase_if(merged, [&](const std::string& e) { return SameName(NameOf(e), name); });
        if (change.find('=') != std::string::npos) merged.push_back(change);
    }
    return merged;
}

} // namespace

ScopedEnv::ScopedEnv(const EnvChanges& changes) {
    for (const std::string& change : changes) {
        std::string name = NameOf(change);
        const char* old = platform::GetEnvVar(name.c_str());
        m_saved.push_back({name, old != nullptr, old ? old : ""});
        // "NAME=" has a name of 4 characters in a change of 5, so it sets an empty value; a bare
        // "NAME" has 4 of 4 and passes null, which removes the variable.
        bool sets = name.size() < change.size();
        platform::SetEnvVar(name.c_str(), sets ? change.c_str() + name.size() + 1 : nullptr);
    }
}

ScopedEnv::~ScopedEnv() {
    // Restoring runs backwards because a variable may be changed twice. With A=0 and the changes
    // A=1, A=2 the saved values are 0 and 1; undoing the 1 first and the 0 last brings back the
    // original.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        platform::SetEnvVar(it->name.c_str(), it->wasSet ? it->value.c_str() : nullptr);
}

std::string ProgramFileName(const std::string& name) {
    return OnWindows() ? name + ".exe" : name;
}

std::string HelperProgram(const std::string& name) {
    return ProgramFolder() + "/" + ProgramFileName(name);
}

ProgramCopy::ProgramCopy(const std::string& helper) {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000000;
    // The counter separates copies made in one process, and the clock stamp makes a clash with
    // another run's copies unlikely. Helper "echo" with stamp 123 and counter 0 becomes
    // "echo_123_0".
    std::string stem = helper + "_" + std::to_string(stamp) + "_" + std::to_string(counter++);
    m_path = HelperProgram(stem);
    m_settings = ProgramFolder() + "/" + stem + ".ini";
    std::error_code ec;
    std::filesystem::copy_file(HelperProgram(helper), m_path,
                               std::filesystem::copy_options::overwrite_existing, ec);
    // A failed copy is reported to the test framework without an exception, so the object still
    // exists and the test goes on; a later start of the path then fails by itself.
    if (ec) ADD_FAILURE() << "cannot copy " << helper << ": " << ec.message();
}

ProgramCopy::~ProgramCopy() {
    // The error_code overloads keep remove from throwing out of a destructor. A settings file that
    // was not written is no error.
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    std::filesystem::remove(m_settings, ec);
}

// The folder must stay declared before the two paths, since members are initialized in declaration
// order and the paths are made from it.
struct Child::Impl {
    TempDir dir;
    std::string outFile = dir.File("out");
    std::string errFile = dir.File("err");
    bool running = false;
    bool timedOut = false;
    std::string startError; ///< why the last start failed
#if defined(_WIN32)
    PROCESS_INFORMATION process{};
#else
    pid_t pid = -1;
#endif
};

Child::Child() : m_impl(new Impl) {}

Child::~Child() {
    // Kill uses m_impl, so it must come before the delete. It does nothing when Wait has already
    // reaped the child.
    Kill();
    delete m_impl;
}

bool Child::TimedOut() const {
    return m_impl->timedOut;
}

std::string Child::Output() const {
    return ReadFileBytes(m_impl->outFile);
}

std::string Child::Errors() const {
    return ReadFileBytes(m_impl->errFile);
}

#if defined(_WIN32)

namespace {

/// Quotes one argument so that the child's command-line parser gives it back unchanged.
std::string QuotedArgument(const std::string& arg) {
    // An argument with no blank, tab or quote passes as it is, backslashes included. An empty one
    // needs the quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote, so a run is held back until the next
        // character is known. Before a quote it is doubled and one more escapes the quote: one
        // backslash becomes three. Before other characters it is copied unchanged.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    // A run at the end stands before the closing quote and is doubled, or it would escape that
    // quote.
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

// The TRUE in the security attributes lets the child inherit the handle. Shared reading and
// writing lets the test read the file while the child still has it open, and CREATE_ALWAYS empties
// it for each new try.
HANDLE Inheritable(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

bool Child::StartOnce(const std::string& program, const std::vector<std::string>& args,
                      const EnvChanges& env, ErrStream err) {
    std::string commandLine = QuotedArgument(program);
    for (const std::string& arg : args) commandLine.append(" ").append(QuotedArgument(arg));
    std::string block;
    for (const std::string& entry : ChildEnvironment(env)) block.append(entry).push_back('\0');
    // The block ends with an empty string: "A=1", NUL, "B=2", NUL, and this last NUL.
    block.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = Inheritable("NUL", false);
    si.hStdOutput = Inheritable(m_impl->outFile, true);
    // When joined, both streams use one handle and so one file position, which keeps the output in
    // the order written.
    si.hStdError = err == ErrStream::Apart ? Inheritable(m_impl->errFile, true) : si.hStdOutput;
    BOOL ok = si.hStdOutput != INVALID_HANDLE_VALUE && si.hStdError != INVALID_HANDLE_VALUE &&
              CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                             block.data(), nullptr, &si, &m_impl->process);
    // Read before the handles are closed, because those calls may replace the error.
    DWORD error = GetLastError();
    for (HANDLE h : {si.hStdInput, si.hStdOutput})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // Closed only when apart; when joined it is the output handle that the loop has already
    // closed.
    if (err == ErrStream::Apart && si.hStdError != INVALID_HANDLE_VALUE) CloseHandle(si.hStdError);
    m_impl->running = ok != FALSE;
    if (!m_impl->running) m_impl->startError = "error " + std::to_string(error);
    return m_impl->running;
}

int Child::Wait(int timeoutMs) {
    if (!m_impl->running) return -1;
    if (WaitForSingleObject(m_impl->process.hProcess, static_cast<DWORD>(timeoutMs)) !=
        WAIT_OBJECT_0) {
        Kill();
        m_impl->timedOut = true;
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_impl->process.hProcess, &code);
    CloseHandle(m_impl->process.hProcess);
    CloseHandle(m_impl->process.hThread);
    m_impl->running = false;
    return static_cast<int>(code);
}

void Child::Kill() {
    if (!m_impl->running) return;
    TerminateProcess(m_impl->process.hProcess, 137);
    // TerminateProcess only asks for the end, so this wait makes sure the child is gone before its
    // files are read.
    WaitForSingleObject(m_impl->process.hProcess, INFINITE);
    CloseHandle(m_impl->process.hProcess);
    CloseHandle(m_impl->process.hThread);
    m_impl->running = false;
}

#else

bool Child::StartOnce(const std::string& program, const std::vector<std::string>& args,
                      const EnvChanges& env, ErrStream err) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment(env);
    std::vector<char*> envp;
    // The pointers lead into the strings of environment, which must be complete before this loop
    // and outlive the spawn.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_impl->outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err == ErrStream::Apart)
        posix_spawn_file_actions_addopen(&actions, 2, m_impl->errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc =
        posix_spawn(&m_impl->pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    m_impl->running = rc == 0;
    // posix_spawn returns its error number, so the text comes from rc and not from errno.
    if (!m_impl->running) m_impl->startError = std::strerror(rc);
    return m_impl->running;
}

int Child::Wait(int timeoutMs) {
    if (!m_impl->running) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs. Polling comes before the deadline check, so a
        // child that has already ended is reaped even with a limit of 0.
        pid_t done = waitpid(m_impl->pid, &status, WNOHANG);
        if (done == m_impl->pid) break;
        if (done < 0) {
            Kill();
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Kill();
            m_impl->timedOut = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_impl->running = false;
    // A child ended by a signal has no exit code and gives -1, with TimedOut still false.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Child::Kill() {
    if (!m_impl->running) return;
    kill(m_impl->pid, SIGKILL);
    int status = 0;
    // Reaps the child, so that no zombie stays. Clearing running afterwards keeps a later Kill
    // from signalling a pid the system may have given to another process.
    waitpid(m_impl->pid, &status, 0);
    m_impl->running = false;
}

#endif

bool Child::Start(const std::string& program, const std::vector<std::string>& args,
                  const EnvChanges& env, ErrStream err) {
    // A second start would overwrite the handle or pid of the running child, so it is refused;
    // StartError is not updated for this.
    if (m_impl->running) return false;
    m_impl->timedOut = false;
    // After the last refused try the reason is on record.
    return RetryRefusedStart([&] { return StartOnce(program, args, env, err) ? 0 : 1; }) == 0;
}

int RetryRefusedStart(const std::function<int()>& start) {
    int result = start();
    // The pauses are 250, 500 and 750 ms, so four refused calls take at least 1.5 seconds.
    for (int attempt = 1; result != 0 && attempt < 4; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250 * attempt));
        result = start();
    }
    return result;
}

const std::string& Child::StartError() const {
    return m_impl->startError;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const EnvChanges& env, int timeoutMs, ErrStream err) {
    ChildResult result;
    Child child;
    result.started = child.Start(program, args, env, err);
    if (!result.started) result.startError = program + ": " + child.StartError();
    // Wait comes before the output is read, so the files hold what the child wrote up to its end.
    // After a failed start it returns -1 at once.
    result.exitCode = child.Wait(timeoutMs);
    result.timedOut = child.TimedOut();
    result.out = child.Output();
    if (err == ErrStream::Apart) result.err = child.Errors();
    return result;
}

} // namespace nsvc::test
