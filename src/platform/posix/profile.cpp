// The profile service on POSIX: our own reader and writer over the initialisation-file rules,
// each call reading the whole file; a change is written to a temporary file beside the target
// and renamed over it, so the file is always either the old or the new one.
#include "platform/profile.h"

#include <string>

#include "platform/atomicwrite.h"
#include "platform/files.h"
#include "platform/initext.h"
#include <nativesvc/wintypes.h>

namespace nsvc::platform {
namespace {

/// The file's bytes; a missing file reads as empty. false when it exists but cannot be read.
bool ReadWhole(const char* path, std::string& content) {
    int rc = ReadWholeFile(path, content);
    return rc == 0 || rc == ERROR_FILE_NOT_FOUND;
}

} // namespace

int ReadProfileValue(const char* section, const char* key, const char* defaultText, char* out,
                     int size, const char* file) {
    std::string content;
    if (file == nullptr || !ReadWhole(file, content)) content.clear();
    return ini::ReadValue(content, section, key, defaultText, out, size);
}

int WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
    if (file == nullptr || *file == '\0') return 0;
    std::string content;
    if (!ReadWhole(file, content)) return 0;
    std::string changed = content;
    if (!ini::Update(changed, section, key, value)) return 0;
    if (changed == content && PathExists(file)) return 1;
    if (changed.empty() && !PathExists(file)) return 1;
    // Once the new file is in place the value is written, also when the folder sync after the
    // rename failed (recorded in LastFailure): the Windows service does not sync at all.
    return WriteFileAtomically(file, changed.data(), changed.size()).replaced ? 1 : 0;
}

} // namespace nsvc::platform
