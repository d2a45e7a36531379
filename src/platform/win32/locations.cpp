// Default locations on Windows: the fixed log root; folder names ignore letter case.
#include "platform/locations.h"

#include <cstring>

namespace nsvc::platform {

int DefaultLogRoot(char* out, int size) {
    static const char kRoot[] = "C:/Database/Korbal";
    if (out == nullptr || size <= 0) return 0;
    int n = static_cast<int>(sizeof kRoot - 1) < size - 1 ? static_cast<int>(sizeof kRoot - 1)
                                                          : size - 1;
    std::memcpy(out, kRoot, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

bool FolderNamesIgnoreCase() {
    return true;
}

} // namespace nsvc::platform
