// The profile service on POSIX: our own reader and writer over the initialisation-file rules,
// each call reading the whole file; a change is written to a temporary file beside the target
// and renamed over it, so the file is always either the old or the new one.
#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/initext.h"
#include "platform/logfile.h"

namespace nsvc::platform {
namespace {

/// The file's bytes; a missing file reads as empty. false when it exists but cannot be read.
bool ReadWhole(const char* path, std::string& content) {
    content.clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char chunk[8192];
    ssize_t n = 0;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

/// The file a write must replace: a symbolic link is followed, so the link itself survives.
std::string TargetOf(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr) return resolved;
    return path;
}

mode_t ModeFor(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteReplacing(const std::string& target, const std::string& content) {
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, ModeFor(target)) == 0 &&
              WriteAll(fd, content.data(), static_cast<int>(content.size())) &&
              SyncDescriptor(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && ReplaceFileAtomically(temp.c_str(), target.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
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
    std::string target = TargetOf(file);
    std::string content;
    if (!ReadWhole(target.c_str(), content)) return 0;
    std::string changed = content;
    if (!ini::Update(changed, section, key, value)) return 0;
    if (changed == content && PathExists(target.c_str())) return 1;
    if (changed.empty() && !PathExists(target.c_str())) return 1;
    return WriteReplacing(target, changed) ? 1 : 0;
}

} // namespace nsvc::platform
