// Where the library's files lie by default on Windows: the fixed log root and store file (the
// registry is the system's); folder names ignore letter case.
#include "platform/environment.h"

#include <cstring>

namespace nsvc::platform {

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
