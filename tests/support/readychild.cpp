// StartUntilReady: start, retried for a failed start, and a bounded wait for "ready".
#include "support/readychild.h"

#include <chrono>
#include <thread>

namespace nsvc::test {

bool StartUntilReady(Child& child, const std::string& program, const std::vector<std::string>& args,
                     const EnvChanges& env) {
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = child.Start(program, args, env);
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int i = 0; started && i < 2000; ++i) {
        if (child.Output().find("ready") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace nsvc::test
