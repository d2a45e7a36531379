// Target facts for the tests, found by probing rather than assumed.
#include "support/platform_info.h"

#include <cstdio>

#include "platform/files.h"
#include "support/tempdir.h"

namespace nsvc::test {

bool ReadOnlyFilesBind() {
    static const bool binds = [] {
        TempDir dir;
        std::string path = dir.File("probe");
        if (!WriteFileBytes(path, "x")) return true;
        nsvc::platform::SetFileReadOnly(path.c_str());
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (file != nullptr) std::fclose(file);
        nsvc::platform::SetFileNormal(path.c_str());
        return file == nullptr;
    }();
    return binds;
}

} // namespace nsvc::test
