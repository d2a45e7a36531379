// Child processes for tests of process-wide behaviour: run a program with extra environment
// variables and capture its exit code and output, and make fresh, uniquely named copies of a
// helper program (each copy has a settings file of its own beside it).
#pragma once
#include <string>
#include <vector>

namespace nsvc::test {

/// true in the Windows build (the tests then run under Wine).
constexpr bool kWindowsBuild =
#if defined(_WIN32)
    true;
#else
    false;
#endif

/// What a child left behind.
struct ChildResult {
    int exitCode = -1;     ///< the exit code; -1 when it could not start or was killed
    bool started = false;  ///< the program could be started
    bool timedOut = false; ///< killed after the time limit
    std::string out;       ///< everything written to standard output
    std::string err;       ///< everything written to standard error
};

/// Runs \p program with \p args and waits at most \p timeoutMs for it (then kills it). The
/// environment is the test's own, changed by \p env: "NAME=VALUE" sets a variable, "NAME"
/// alone removes it. Standard input is empty.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}, int timeoutMs = 60000);

/// The path of the helper program \p name built into the test folder (with ".exe" on Windows).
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

} // namespace nsvc::test
