// Measuring helper for the registry's cost at depth: creates one key LEVELS levels below
// HKEY_CURRENT_USER "Software\nsvc-depth", each level's name WIDTH letters, in one call ("one")
// or one level per call from the key above ("step"), and prints the result, time and file size.
// Usage: registry_depth LEVELS WIDTH one|step. Exit code 0, or 1 when a call failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/registry.h"

namespace {
namespace platform = nsvc::platform;

LONG Create(HKEY base, const std::string& sub, HKEY& key) {
    DWORD disposition = 0;
    return platform::RegCreateKey(base, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  &disposition);
}

LONG CreateStepwise(HKEY base, int levels, const std::string& name, int& reached) {
    HKEY key = base;
    LONG rc = 0;
    for (reached = 0; reached < levels && rc == 0; ++reached) {
        HKEY next = nullptr;
        rc = Create(key, name, next);
        if (key != base) platform::RegCloseKey(key);
        key = next;
        if (rc != 0) break;
    }
    if (key != nullptr && key != base) platform::RegCloseKey(key);
    return rc;
}

long long FileSize(const char* path) {
    struct stat info {};
    return path != nullptr && stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    int levels = std::atoi(argv[1]), width = std::atoi(argv[2]);
    bool stepwise = std::strcmp(argv[3], "step") == 0;
    std::string name(static_cast<size_t>(width), 'k'), path;
    for (int i = 0; i < levels; ++i) path.append(i > 0 ? "\\" : "").append(name);
    HKEY base = nullptr;
    if (Create(HKEY_CURRENT_USER, "Software\\nsvc-depth", base) != 0) return 1;
    auto start = std::chrono::steady_clock::now();
    int reached = levels;
    HKEY key = nullptr;
    LONG rc = stepwise ? CreateStepwise(base, levels, name, reached) : Create(base, path, key);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (key != nullptr) platform::RegCloseKey(key);
    std::printf("levels=%d width=%d %s rc=%ld reached=%d seconds=%.3f file=%lld bytes\n", levels,
                width, argv[3], static_cast<long>(rc), reached, seconds,
                FileSize(std::getenv("NATIVESVC_REGISTRY_FILE")));
    return rc == 0 ? 0 : 1;
}
