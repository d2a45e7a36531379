// Helper child for the registry tests: sets COUNT text values named PREFIX0, PREFIX1, ... under
// HKEY_CURRENT_USER KEY, one call each, so that two of them running at once contend for the file.
// Usage: registry_writer KEY PREFIX COUNT. Prints "ready" once its first value is saved. Exit
// code 0, or 1 at the first failing call.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"

int main(int argc, char** argv) {
    namespace platform = nsvc::platform;
    if (argc != 4) return 2;
    int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        LONG rc = platform::RegCreateKey(HKEY_CURRENT_USER, argv[1], 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, &key, &disposition);
        std::string name = argv[2] + std::to_string(i);
        if (rc == 0)
            rc = platform::RegSetValue(key, name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(name.c_str()),
                                       static_cast<DWORD>(name.size() + 1));
        if (key != nullptr) platform::RegCloseKey(key);
        if (rc != 0) {
            std::printf("%s: error %ld\n", name.c_str(), static_cast<long>(rc));
            return 1;
        }
        if (i == 0) {
            std::printf("ready\n");
            std::fflush(stdout); // a test that kills it waits for this, not for a guessed time
        }
    }
    return 0;
}
