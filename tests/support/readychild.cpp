// StartUntilReady: a start and a bounded wait for "ready".
#include "support/readychild.h"

#include <chrono>
#include <thread>

namespace nsvc::test {

// Starts the child, then looks through its output every 5 ms for "ready". The text is searched
// before the clock is read, so output found late still counts. On a timeout the child is left as
// it is.
bool StartUntilReady(Child& child, const std::string& program, const std::vector<std::string>& args,
                     const EnvChanges& env, ErrStream err) {
    if (!child.Start(program, args, env, err)) return false;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (child.Output().find("ready") == std::string::npos) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace nsvc::test
