// Helper child for the writers' lock tests. Usage:
//   lock_child hold TARGET          takes the lock, prints "held", keeps it until killed (60 s at
//   most) lock_child count TARGET N       N times: under the lock, reads the number in TARGET,
//   writes it + 1
// Exit code 0, or 1 at the first failure (its code printed).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/atomicwrite.h"
#include "platform/filelock.h"
#include "platform/files.h"

namespace platform = nsvc::platform;

static int Hold(const std::string& target) {
    platform::WriterLock lock(target);
    if (lock.Code() != 0) return std::printf("lock: %d\n", lock.Code()), 1;
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

static int Count(const std::string& target, int times) {
    for (int i = 0; i < times; ++i) {
        platform::WriterLock lock(target);
        if (lock.Code() != 0) return std::printf("lock: %d\n", lock.Code()), 1;
        std::string text;
        platform::ReadWholeFile(target.c_str(), text);
        std::string next = std::to_string(std::atol(text.c_str()) + 1);
        platform::AtomicWriteResult written =
            platform::WriteFileAtomically(target.c_str(), next.data(), next.size());
        if (!written.Ok()) return std::printf("write: %d\n", written.code), 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "hold" && argc == 3) return Hold(argv[2]);
    if (mode == "count" && argc == 4) return Count(argv[2], std::atoi(argv[3]));
    return 2;
}
