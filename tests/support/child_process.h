// Child processes for the tests: start a program with arguments and environment changes, capture
// its standard output and error (apart or as one stream), wait for it with a time limit or kill it
// hard; the paths of the helper programs, and fresh copies of them with settings files of their
// own.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace nsvc::test {

/// Environment changes: "NAME=VALUE" sets a variable, "NAME" alone removes it.
using EnvChanges = std::vector<std::string>;

/// Applies environment changes to this process for as long as it lives, then restores the old
/// values. Child processes started meanwhile (by the test or by the code under test) inherit them.
class ScopedEnv {
  public:
    explicit ScopedEnv(const EnvChanges& changes);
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

/// \p name as the file name of a program: with ".exe" on Windows.
std::string ProgramFileName(const std::string& name);

/// The path of the program \p name built into the tests' folder (with ".exe" on Windows): the
/// helper programs and the nsvc tool.
std::string HelperProgram(const std::string& name);

/// A copy of a helper program beside it, under a name used by no other copy, so that its
/// settings file ("NAME.ini" in the same folder) starts out missing. The copy and its settings
/// file are removed when the object goes.
class ProgramCopy {
  public:
    explicit ProgramCopy(const std::string& helper);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    /// The copy's path.
    const std::string& Path() const { return m_path; }
    /// Its settings file: the folder and the copy's name, with ".ini".
    const std::string& SettingsFile() const { return m_settings; }

  private:
    std::string m_path;
    std::string m_settings;
};

/// Where a child's standard error goes.
enum class ErrStream {
    Apart,   ///< a stream of its own (Child::Errors, ChildResult::err)
    WithOut, ///< into standard output, in the order written (Child::Output, ChildResult::out)
};

/// One child process; killed and reaped when the object goes if it still runs. Standard input
/// is empty.
class Child {
  public:
    Child();
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    /// Starts \p program (a path, such as HelperProgram's) with \p args. Its environment is the
    /// test's own with \p env applied (for the child only). \returns false when it cannot be
    /// started, after a few tries a second apart at most (StartError then says why).
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const EnvChanges& env = {}, ErrStream err = ErrStream::Apart);
    /// Why the last try of Start failed (the system's error).
    const std::string& StartError() const;
    /// Waits at most \p timeoutMs. \returns the exit code, or -1 when the child did not end in
    /// time (it is then killed and TimedOut() says so), was killed, or never started.
    int Wait(int timeoutMs);
    /// Ends the child at once (SIGKILL; TerminateProcess) and reaps it.
    void Kill();
    /// true when Wait killed the child for running past its time limit.
    bool TimedOut() const;
    /// What the child wrote to standard output so far (with its standard error when joined).
    std::string Output() const;
    /// What the child wrote to standard error so far, when kept apart.
    std::string Errors() const;

  private:
    bool StartOnce(const std::string& program, const std::vector<std::string>& args,
                   const EnvChanges& env, ErrStream err);
    struct Impl;
    Impl* m_impl;
};

/// What a child left behind.
struct ChildResult {
    int exitCode = -1;      ///< the exit code; -1 when it could not start or was killed
    bool started = false;   ///< the program could be started
    std::string startError; ///< the program and why it could not be started
    bool timedOut = false;  ///< killed after the time limit
    std::string out;        ///< everything written to standard output
    std::string err;        ///< everything written to standard error (empty when joined)
};

/// Calls \p start (a start of a process: 0, or the reason it was refused) again, at most three
/// more times with a growing pause, while it is refused: a loaded system (Wine's process start
/// above all) may refuse a start for a moment. \returns the last call's result.
int RetryRefusedStart(const std::function<int()>& start);

/// Runs \p program as Child::Start does and waits at most \p timeoutMs for it (then kills it).
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const EnvChanges& env = {}, int timeoutMs = 60000,
                     ErrStream err = ErrStream::Apart);

} // namespace nsvc::test
