// Child processes for the tests: posix_spawn and waitpid on POSIX, CreateProcessA and
// WaitForSingleObject on Windows; output captured in a file of a temporary folder.
#include "support/child_process.h"

#include <chrono>
#include <thread>

#include "platform/env.h"
#include "support/tempdir.h"

#if defined(_WIN32)
#include "platform/wintypes.h"
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace nsvc::test {

ScopedEnv::ScopedEnv(const EnvList& env) {
    for (const auto& [name, value] : env) {
        const char* old = platform::GetEnvVar(name.c_str());
        m_saved.push_back({name, old != nullptr, old ? old : ""});
        platform::SetEnvVar(name.c_str(), value);
    }
}

ScopedEnv::~ScopedEnv() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        platform::SetEnvVar(it->name.c_str(), it->wasSet ? it->value.c_str() : nullptr);
}

struct Child::Impl {
    TempDir dir;
    std::string outputFile = dir.File("output.txt");
    bool running = false;
#if defined(_WIN32)
    PROCESS_INFORMATION process{};
#else
    pid_t pid = -1;
#endif
};

Child::Child() : m_impl(new Impl) {}

Child::~Child() {
    if (m_impl->running) Kill();
    delete m_impl;
}

std::string Child::Output() const {
    return ReadFileBytes(m_impl->outputFile);
}

#if defined(_WIN32)

static std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

bool Child::Start(const std::string& program, const std::vector<std::string>& args,
                  const EnvList& env) {
    std::string path = ProgramFolder();
    path.append("/").append(program).append(".exe");
    std::string line = QuoteArgument(path);
    for (const std::string& arg : args)
        line.append(" ").append(QuoteArgument(arg));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(m_impl->outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = out;
    ScopedEnv scoped(env);
    BOOL ok = CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &m_impl->process);
    CloseHandle(out);
    m_impl->running = ok != FALSE;
    return m_impl->running;
}

int Child::Wait(int timeoutMs) {
    if (!m_impl->running) return -1;
    if (WaitForSingleObject(m_impl->process.hProcess, static_cast<DWORD>(timeoutMs)) !=
        WAIT_OBJECT_0) {
        Kill();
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
    WaitForSingleObject(m_impl->process.hProcess, INFINITE);
    CloseHandle(m_impl->process.hProcess);
    CloseHandle(m_impl->process.hThread);
    m_impl->running = false;
}

#else

bool Child::Start(const std::string& program, const std::vector<std::string>& args,
                  const EnvList& env) {
    std::string path = ProgramFolder() + "/" + program;
    std::vector<char*> argv;
    argv.push_back(path.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_impl->outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ScopedEnv scoped(env);
    int rc = posix_spawn(&m_impl->pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    m_impl->running = rc == 0;
    return m_impl->running;
}

int Child::Wait(int timeoutMs) {
    if (!m_impl->running) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(m_impl->pid, &status, WNOHANG);
        if (done == m_impl->pid) break;
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_impl->running = false;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Child::Kill() {
    if (!m_impl->running) return;
    kill(m_impl->pid, SIGKILL);
    int status = 0;
    waitpid(m_impl->pid, &status, 0);
    m_impl->running = false;
}

#endif

int RunChild(const std::string& program, const std::vector<std::string>& args, const EnvList& env,
             std::string* output, int timeoutMs) {
    Child child;
    if (!child.Start(program, args, env)) return -1;
    int code = child.Wait(timeoutMs);
    if (output != nullptr) *output = child.Output();
    return code;
}

} // namespace nsvc::test
