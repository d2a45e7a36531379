// Starting a writer child for a kill test: the child prints "ready" once it has written, and
// the test kills it at a moment of its choosing after that. How many kills a test makes on a
// machine whose process starts may take seconds.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace nsvc::test {

/// Starts \p program with \p args and \p env in \p child and waits (60 s at most: a loaded
/// machine, Wine above all, can take seconds to start a process) until it has printed "ready"
/// (Child::Start tries a refused start again). \returns false when the child never got ready.
bool StartUntilReady(Child& child, const std::string& program, const std::vector<std::string>& args,
                     const EnvChanges& env = {}, ErrStream err = ErrStream::Apart);

/// The rounds of a kill test: up to \p most within \p budget, and past the budget on until
/// \p least are done, so that a loaded machine still makes the kills the test counts on (five
/// minutes at most, far below the test's own time limit: a guard against a hang).
class KillRounds {
  public:
    KillRounds(int least, int most, std::chrono::steady_clock::duration budget)
        : m_least(least), m_most(most), m_budget(budget) {}
    /// true while another round is to be made after \p done of them.
    bool More(int done) const {
        auto spent = std::chrono::steady_clock::now() - m_started;
        if (done < m_least) return spent < kLongest;
        return done < m_most && spent < m_budget;
    }

  private:
    static constexpr auto kLongest = std::chrono::minutes(5);
    int m_least, m_most;
    std::chrono::steady_clock::duration m_budget;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

} // namespace nsvc::test
