// Child processes for the tests: start a helper program (from the tests' own bin folder) with
// arguments and extra environment variables, capture what it prints, wait for it with a time
// limit, or kill it hard. Works on both targets (posix_spawn; CreateProcessA under Wine).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace nsvc::test {

/// Environment variables to set (or, with a null value, to remove).
using EnvList = std::vector<std::pair<std::string, const char*>>;

/// Applies environment changes for as long as it lives, then restores the old values. Child
/// processes started meanwhile inherit the changes.
class ScopedEnv {
  public:
    explicit ScopedEnv(const EnvList& env);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    struct Saved {
        std::string name;
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

/// One child process; killed and reaped when the object goes if it still runs.
class Child {
  public:
    Child();
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    /// Starts \p program (a name in ProgramFolder(), without ".exe") with \p args, inheriting
    /// the environment with \p env applied (for the child only). Its standard output and error go
    /// to a file that Output() reads. \returns false when it cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const EnvList& env = {});
    /// Waits at most \p timeoutMs. \returns the exit code, or -1 when the child did not end in
    /// time (it is then killed) or was killed.
    int Wait(int timeoutMs);
    /// Ends the child at once (SIGKILL; TerminateProcess) and reaps it.
    void Kill();
    /// What the child printed so far.
    std::string Output() const;

  private:
    struct Impl;
    Impl* m_impl;
};

/// Starts \p program, waits for it (at most \p timeoutMs) and gives its exit code (-1 when it
/// could not be started or did not end in time); \p output receives what it printed.
int RunChild(const std::string& program, const std::vector<std::string>& args,
             const EnvList& env = {}, std::string* output = nullptr, int timeoutMs = 60000);

} // namespace nsvc::test
