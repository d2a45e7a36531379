// A child program for the settings tests: writes settings in a loop, as a second process on the
// same file, or until it is killed. Usage:
//   settings_child race FILE NAME N   N rounds, each writing "NAME<r % 10>" = r and
//                                     "shared<r % 10>" = "NAME:r" in section [S]; prints "done"
//   settings_child loop FILE          writes [S] n=<r>-<2,000 x> for r = 1, 2, ... (100,000 at
//                                     most), printing "ready" after the first write
//   settings_child path [CHOSEN]      prints the settings path and writes [S] k=v to it with no
//                                     file named; with CHOSEN, then chooses it
//                                     (nsvc_settings_use_file) and prints the path, then
//                                     returns to the default rule and prints it again
// Exit code 0, or 1 at the first failed write (its round printed).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nativesvc/nativesvc.h>
#include <nativesvc/settings.h>

namespace {

int Race(const char* file, const std::string& name, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        std::string own = name + std::to_string(r % 10), shared = "shared" + std::to_string(r % 10);
        std::string value = std::to_string(r), mine = name + ":" + value;
        if (WriteSetting("S", own.c_str(), value.c_str(), file) == 0 ||
            WriteSetting("S", shared.c_str(), mine.c_str(), file) == 0)
            return std::printf("failed at round %d\n", r), 1;
    }
    std::printf("done\n");
    return 0;
}

/// The value of round \p r in the loop: long enough that a write takes a while.
std::string LoopValue(int r) {
    return std::to_string(r) + "-" + std::string(2000, 'x');
}

int Loop(const char* file) {
    for (int r = 1; r <= 100000; ++r) {
        if (WriteSetting("S", "n", LoopValue(r).c_str(), file) == 0)
            return std::printf("failed at round %d\n", r), 1;
        if (r == 1) std::printf("ready\n"), std::fflush(stdout);
    }
    return 0;
}

void PrintPath() {
    char path[520];
    GetSettingsPath(path);
    std::printf("%s\n", path);
}

int Path(const char* chosen) {
    PrintPath();
    if (WriteSetting("S", "k", "v", nullptr) == 0) return std::printf("write failed\n"), 1;
    if (chosen == nullptr) return 0;
    if (nsvc_settings_use_file(chosen) != 0) return std::printf("refused\n"), 1;
    PrintPath();
    nsvc_settings_use_file(nullptr);
    PrintPath();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string action = argc > 1 ? argv[1] : "";
    if (action == "race" && argc == 5) return Race(argv[2], argv[3], std::atoi(argv[4]));
    if (action == "loop" && argc == 3) return Loop(argv[2]);
    if (action == "path" && argc <= 3) return Path(argc == 3 ? argv[2] : nullptr);
    std::fprintf(stderr, "settings_child: bad arguments\n");
    return 2;
}
