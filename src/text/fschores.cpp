// Small file-system and environment chores: OS family, folder paths, deletion, file size and
// folder text, over the platform layer.
#include <cstdint>
#include <cstring>

#include "platform/environment.h"
#include "platform/files.h"
#include <nativesvc/wintypes.h>
#include <nativesvc/fields.h>

namespace platform = nsvc::platform;

// Wraps the platform layer's file and environment calls in plain int results. MakeDirPath creates
// a path folder by folder through CreateOne, and the two NormalizeFolder overloads share one
// in-place rewrite to '/' without trailing separators. The functions keep no state between calls,
// so they can be called in any order.
int GetOsFamily() {
    const char* os = platform::GetEnvVar("OS");
    if (os == nullptr) return 9501;
    char upper[101];
    size_t n = 0;
    for (; n < 100 && os[n] != '\0'; ++n)
        upper[n] = (os[n] >= 'a' && os[n] <= 'z') ? static_cast<char>(os[n] - 32) : os[n];
    upper[n] = '\0';
    return std::strncmp(upper, "WINDOWS_NT", 10) == 0 ? 701 : 9501;
}

static int CreateOne(const char* path) {
    int rc = platform::CreateFolder(path);
    // A folder that is already there counts as success, so MakeDirPath can walk through existing
    // parents.
    return rc == 0 || rc == ERROR_ALREADY_EXISTS ? 0 : -1;
}

int MakeDirPath(const char* path, int isFile) {
    constexpr size_t kMaxPath = 1000;
    if (path == nullptr || std::strlen(path) > kMaxPath) return -1;
    char working[kMaxPath + 1];
    size_t n = 0;
    int result = 0;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            working[n] = '\0';
            // Each separator overwrites result, so a failed prefix does not stop the walk and the
            // deepest folder tried decides the answer.
            result = CreateOne(working);
            working[n++] = '/';
        } else {
            working[n++] = *p;
        }
    }
    working[n] = '\0';
    if (isFile == 0) result = CreateOne(working);
    return result;
}

int RemoveFile(const char* path, int clearReadOnly) {
    if (path == nullptr || !platform::PathExists(path)) return 1;
    if (clearReadOnly == 1 && platform::SetFileNormal(path) != 0) return -1;
    int rc = platform::DeleteFilePath(path);
    return rc == 0 ? 0 : -rc;
}

int FileSize(const char* path) {
    int64_t size = platform::FileStatusSize(path);
    // A size above INT32_MAX would not fit the int result, so it gives -1 like a failure.
    return size < 0 || size > INT32_MAX ? -1 : static_cast<int>(size);
}

void NormalizeFolder(char* path) {
    if (path == nullptr) return;
    size_t n = std::strlen(path);
    for (size_t i = 0; i < n; ++i)
        if (path[i] == '\\') path[i] = '/';
    while (n > 0 && path[n - 1] == '/') path[--n] = '\0';
}

void NormalizeFolder(CTxt& path) {
    if (path.RawText() == nullptr) return;
    NormalizeFolder(path.Buffer());
    // The char* overload shortens only the bytes; Truncate brings the text's own length in line.
    path.Truncate(static_cast<int>(std::strlen(path.RawText())));
}
