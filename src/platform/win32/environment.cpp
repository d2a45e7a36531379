// The process's surroundings on Windows: environment variables through the C runtime (so that
// getenv sees every change), the file name of the process's main module, the fixed log root and
// store file (the registry is the system's); folder names ignore letter case.
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

#include <nativesvc/wintypes.h>

namespace nsvc::platform {

const char* GetEnvVar(const char* name) {
    return std::getenv(name);
}

int SetEnvVar(const char* name, const char* value) {
    return _putenv_s(name, value ? value : "") == 0 ? 0 : -1;
}

int ExecutablePath(char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    char buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) {
        out[0] = '\0';
        return 0;
    }
    if (static_cast<int>(n) > size - 1) n = size - 1;
    for (DWORD i = 0; i < n; ++i) out[i] = buffer[i];
    out[n] = '\0';
    return static_cast<int>(n);
}

static int CopyOut(const char* text, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    int length = static_cast<int>(std::strlen(text));
    int n = length < size - 1 ? length : size - 1;
    std::memcpy(out, text, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

int DefaultLogRoot(char* out, int size) {
    return CopyOut("C:/Database/Korbal", out, size);
}

int DefaultStoreFile(char* out, int size) {
    return CopyOut("C:\\Program Files\\Olvari\\RDB.dat", out, size);
}

int DefaultRegistryFile(char* out, int size) {
    return CopyOut("", out, size);
}

bool FolderNamesIgnoreCase() {
    return true;
}

} // namespace nsvc::platform
