// Child processes for the tests: CreateProcessA on Windows, posix_spawn elsewhere. Standard
// output and error go to files in a temporary folder, so that no pipe can fill up and block
// the child while the test waits for it.
#include "support/child.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "support/tempdir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
// RunChild merges the requested changes into a copy of the test's own environment and passes the
// result to Spawn, which returns only once the child has ended or has been killed at its time
// limit. Only then are the two output files read back into the ChildResult. CurrentEnvironment and
// Spawn each have one body per platform with the same signature, so the merging and the public
// functions stay free of platform calls. ProgramCopy lets a test run a helper under a name of its
// own, so that its settings file is its own too.
extern char** environ;
#endif

namespace nsvc::test {
namespace {

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded, by the fixed distance of 32 ('a' 97 to 'A' 65), so "Path"
        // and "PATH" match on Windows and differ elsewhere.
        if (kWindowsBuild) { // Windows variable names ignore case
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        }
        if (x != y) return false;
    }
    return true;
}

std::string NameOf(const std::string& entry) {
    // Windows keeps per-drive folders in entries such as "=C:=C:\x": the name starts after '='.
    size_t equals = entry.find('=', 1);
    // Without a '=' the search gives npos and the whole entry is the name; "=C:=C:\x" gives "=C:".
    return entry.substr(0, equals);
}

/// The test's environment ("NAME=VALUE" entries) with \p changes applied.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& current,
                                           const std::vector<std::string>& changes) {
    std::vector<std::string> merged = current;
    for (const std::string& change : changes) {
        std::string name = NameOf(change);
        // Old entries go first, so a name never ends up twice and the last change to it wins. A
        // change without '=', such as "HOME", only removes the variable, while "HOME=" sets it to
        // empty text.
        std::erase_if(merged, [&](const std::string& e) { return SameName(NameOf(e), name); });
        if (change.find('=') != std::string::npos) merged.push_back(change);
    }
    return merged;
}

#if defined(_WIN32)

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
    char* block = GetEnvironmentStringsA();
    // The block is a run of zero-terminated strings closed by an empty one, which is where the
    // loop stops.
    for (const char* p = block; p && *p; p += std::strlen(p) + 1)
        entries.emplace_back(p);
    if (block) FreeEnvironmentStringsA(block);
    return entries;
}

/// Quotes one argument so that the child's command-line parser gives it back unchanged.
std::string Quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (size_t i = 0;; ++i) {
        // Backslashes are literal to the parser unless a quote follows them, so a run is counted
        // before deciding how to write it. Before a quote it is doubled plus one more: a\"b has
        // one backslash and gets three. At the end it is doubled, so that the closing quote is not
        // escaped. Before other characters it stays as it is.
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == '\\')
            ++i, ++slashes;
        if (i == arg.size()) {
            out.append(slashes * 2, '\\');
            break;
        }
        out.append(arg[i] == '"' ? slashes * 2 + 1 : slashes, '\\');
        out += arg[i];
    }
    return out + "\"";
}

HANDLE Inheritable(const std::string& path, bool write) {
    // TRUE makes the handle inheritable; without it the child could not use it, even though
    // CreateProcessA is told to pass handles on.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Spawn(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env, int timeoutMs, const TempDir& dir,
           ChildResult& result) {
    std::string commandLine = Quoted(program);
    for (const std::string& arg : args) {
        commandLine += ' ';
        commandLine += Quoted(arg);
    }
    std::string block;
    for (const std::string& entry : env)
        block.append(entry).push_back('\0');
    // An additional zero after the last entry's own ends the block.
    block.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = Inheritable("NUL", false);
    si.hStdOutput = Inheritable(dir.File("out"), true);
    si.hStdError = Inheritable(dir.File("err"), true);
    PROCESS_INFORMATION pi{};
    result.started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                    block.data(), nullptr, &si, &pi) != 0;
    // The child holds its own duplicates, so the parent's handles are closed here whether or not
    // the start succeeded.
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        CloseHandle(h);
    if (!result.started) return;
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        // Termination is only requested by the call above; this wait lasts until the process is
        // really gone. The code 1 given to it is dropped, since a timeout reports -1.
        WaitForSingleObject(pi.hProcess, INFINITE);
        result.timedOut = true;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.exitCode = result.timedOut ? -1 : static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

#else

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
    for (char** p = environ; p && *p; ++p)
        entries.emplace_back(*p);
    return entries;
}

// Polls every 2 ms, because waitpid has no time limit of its own. A child ended by a signal also
// gives -1, so timedOut is what tells the two apart.
int WaitBounded(pid_t pid, int timeoutMs, bool& timedOut) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie.
            waitpid(pid, &status, 0);
            timedOut = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Spawn(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env, int timeoutMs, const TempDir& dir,
           ChildResult& result) {
    // Both arrays borrow the strings' own storage, so program, args and env must stay unchanged
    // until posix_spawn returns. Each array ends with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::string outPath = dir.File("out"), errPath = dir.File("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These run in the child before the program starts, and put the files in place of descriptors
    // 0, 1 and 2.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0644);
    pid_t pid = 0;
    result.started =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (result.started) result.exitCode = WaitBounded(pid, timeoutMs, result.timedOut);
}

#endif

} // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, int timeoutMs) {
    ChildResult result;
    TempDir dir;
    Spawn(program, args, MergedEnvironment(CurrentEnvironment(), env), timeoutMs, dir, result);
    // Read after the wait and while dir is still in scope, so a child killed at its limit still
    // yields what it had written by then.
    result.out = ReadFileBytes(dir.File("out"));
    result.err = ReadFileBytes(dir.File("err"));
    return result;
}

std::string HelperProgram(const std::string& name) {
    return ProgramFolder() + "/" + name + (kWindowsBuild ? ".exe" : "");
}

ProgramCopy::ProgramCopy(const std::string& helper) {
    // Shared by all copies made in this process, so two made at the same clock reading still
    // differ; the stamp separates one run from another.
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000000;
    std::string stem = helper + "_" + std::to_string(stamp) + "_" + std::to_string(counter++);
    m_path = HelperProgram(stem);
    m_settings = ProgramFolder() + "/" + stem + ".ini";
    std::error_code ec;
    std::filesystem::copy_file(HelperProgram(helper), m_path,
                               std::filesystem::copy_options::overwrite_existing, ec);
    // A failed copy marks the test as failed but does not throw, so construction completes and the
    // destructor still runs.
    if (ec) ADD_FAILURE() << "cannot copy " << helper << ": " << ec.message();
}

ProgramCopy::~ProgramCopy() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, and a file that was never made,
    // such as unused settings, is no error.
    std::filesystem::remove(m_path, ec);
    std::filesystem::remove(m_settings, ec);
}

} // namespace nsvc::test
