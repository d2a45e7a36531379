// StartUntilReady: a start and a bounded wait for "ready".
#include "support/readychild.h"

#include <chrono>
#include <thread>

namespace nsvc::test {

bool StartUntilReady(Child& child, const std::string& program, const std::vector<std::string>& args,
                     const EnvChanges& env) {
    bool started = child.Start(program, args, env);
    for (int i = 0; started && i < 2000; ++i) {
        if (child.Output().find("ready") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace nsvc::test
