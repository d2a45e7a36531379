// Where the settings file lies: the program folder and name worked out from the running
// executable's path, as pure functions of a given path and as the process-wide caches, each
// filled once (whichever thread comes first) and only read after that; or the file a host
// chose (NATIVESVC_SETTINGS_FILE, or SettingsUseFile at any time).
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/environment.h"
#include <nativesvc/settings.h>
#include <nativesvc/fields.h>

namespace {

struct PathParts {
    std::string drive;  // "C:" or empty
    std::string folder; // with its separators, as given
    std::string name;   // file name without extension
};

PathParts Split(const char* path) {
    std::string text(path ? path : "");
    PathParts parts;
    size_t start = 0;
    if (text.size() >= 2 && text[1] == ':') {
        parts.drive = text.substr(0, 2);
        start = 2;
    }
    size_t last = text.find_last_of("\\/");
    size_t nameStart = (last == std::string::npos || last < start) ? start : last + 1;
    parts.folder = text.substr(start, nameStart - start);
    std::string file = text.substr(nameStart);
    parts.name = file.substr(0, file.rfind('.'));
    return parts;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

/// Cuts a last folder named \p word (any case) off a folder text that ends with a separator.
void CutLastFolder(std::string& folder, const char* word) {
    size_t n = std::strlen(word) + 2;
    if (folder.size() < n) return;
    size_t at = folder.size() - n;
    if (IsSeparator(folder[at]) && IsSeparator(folder.back()) &&
        CompareText(word, folder.substr(at + 1, n - 2).c_str(), 1) == 0)
        folder.erase(at);
}

/// Cuts a trailing \p word (any case) off a name.
void CutEnding(std::string& name, const char* word) {
    size_t n = std::strlen(word);
    if (name.size() >= n && CompareText(word, name.c_str() + name.size() - n, 1) == 0)
        name.erase(name.size() - n);
}

std::string FolderOf(const PathParts& parts, bool lowerCase) {
    std::string folder = parts.folder;
    if (lowerCase)
        for (char& c : folder)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    CutLastFolder(folder, "debug");
    CutLastFolder(folder, "release");
    if (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    std::string joined = parts.drive + folder;
    for (char& c : joined)
        if (c == '\\') c = '/';
    return joined;
}

std::string ProgramNameOf(const PathParts& parts) {
    std::string name = parts.name;
    CutEnding(name, "Debug");
    CutEnding(name, "Release");
    return name;
}

std::string JoinSettingsPath(const std::string& folder, const std::string& name) {
    std::string path = folder + "/" + name + ".ini";
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

int CopyOut(const std::string& text, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : size - 1;
    text.copy(out, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

constexpr int kFolderCache = 260;
constexpr int kPathCache = 520;
char g_programFolder[kFolderCache] = "";
char g_settingsPath[kPathCache] = "";
// Once filled, a cache never changes: after the first call, a read costs one check of its flag.
std::once_flag g_programFolderOnce;
std::once_flag g_settingsPathOnce;

// The file SettingsUseFile chose. The flag spares the common case (none chosen) the lock. A
// plain array, as the caches are: it has no destructor for a host thread to outlive at exit.
std::atomic<bool> g_chosenSet{false};
std::mutex g_chosenLock;
char g_chosen[kPathCache] = "";

PathParts RunningExecutable() {
    char path[1024];
    nsvc::platform::ExecutablePath(path, sizeof path);
    return Split(path);
}

/// The path the host named for the settings file, if it fits the path cache.
bool Fits(const char* path) {
    return path != nullptr && *path != '\0' && std::strlen(path) < kPathCache;
}

} // namespace

int ProgramFolderOf(const char* exePath, int lowerCaseFolder, char* out, int size) {
    return CopyOut(FolderOf(Split(exePath), lowerCaseFolder != 0), out, size);
}

int SettingsPathOf(const char* exePath, int lowerCaseFolder, char* out, int size) {
    PathParts parts = Split(exePath);
    return CopyOut(JoinSettingsPath(FolderOf(parts, lowerCaseFolder != 0), ProgramNameOf(parts)),
                   out, size);
}

int GetProgramFolder(char* out) {
    std::call_once(g_programFolderOnce, [] {
        CopyOut(FolderOf(RunningExecutable(), nsvc::platform::FolderNamesIgnoreCase()),
                g_programFolder, kFolderCache);
    });
    return CopyOut(g_programFolder, out, kFolderCache);
}

int GetSettingsPath(char* out) {
    if (g_chosenSet.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(g_chosenLock);
        if (g_chosen[0] != '\0') return CopyOut(g_chosen, out, kPathCache);
    }
    std::call_once(g_settingsPathOnce, [] {
        const char* moved = nsvc::platform::GetEnvVar("NATIVESVC_SETTINGS_FILE");
        if (Fits(moved)) {
            CopyOut(moved, g_settingsPath, kPathCache);
            return;
        }
        char folder[kFolderCache];
        GetProgramFolder(folder);
        CopyOut(JoinSettingsPath(folder, ProgramNameOf(RunningExecutable())), g_settingsPath,
                kPathCache);
    });
    return CopyOut(g_settingsPath, out, kPathCache);
}

int SettingsUseFile(const char* path) {
    bool chosen = path != nullptr && *path != '\0';
    if (chosen && !Fits(path)) return -1;
    std::lock_guard<std::mutex> hold(g_chosenLock);
    CopyOut(chosen ? path : "", g_chosen, kPathCache);
    g_chosenSet.store(chosen, std::memory_order_release);
    return 0;
}
