// Registry fixtures over the platform registry: a private registry file, key removal (also of
// keys deeper than one call's path reaches), a writer.
#include "support/registry_sandbox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <set>

#include "platform/registry.h"
#include "support/platform_info.h"

namespace nsvc::test {
namespace platform = nsvc::platform;

// Redirects registry calls to a private file for a test's lifetime on POSIX, and creates and
// deletes keys through the platform registry calls. A test builds the private registry first,
// writes values under a unique path, and afterwards names the same paths for deletion. Deletion
// works through parent keys, so it opens each parent by the helper that also copes with very long
// paths.
PrivateRegistry::PrivateRegistry() {
    if (OnWindows()) return;
    m_file = m_dir.File("registry.ini");
    m_env = std::make_unique<ScopedEnv>(EnvChanges{"NATIVESVC_REGISTRY_FILE=" + m_file});
}

// Members go in reverse order: the environment variable is restored before the folder holding the
// registry file is removed.
PrivateRegistry::~PrivateRegistry() = default;

static size_t Depth(const std::string& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), '\\'));
}

/// Opens \p path below \p root; a path longer than one call takes is opened one level per call.
static LONG OpenPath(HKEY root, const std::string& path, REGSAM access, HKEY& key) {
    constexpr size_t kOneCall = 260;
    if (path.size() <= kOneCall) return platform::RegOpenKey(root, path.c_str(), 0, access, &key);
    HKEY at = root;
    LONG rc = 0;
    // The last part has no backslash after it, so its end is the path's size and the next begin,
    // size + 1, ends the loop. Each handle opened on the way is closed once its child has been
    // tried; the caller's root never is.
    for (size_t begin = 0; begin <= path.size() && rc == 0;) {
        size_t end = std::min(path.find('\\', begin), path.size());
        HKEY next = nullptr;
        rc = platform::RegOpenKey(at, path.substr(begin, end - begin).c_str(), 0, access, &next);
        if (at != root) platform::RegCloseKey(at);
        at = next;
        begin = end + 1;
    }
    key = rc == 0 ? at : nullptr;
    return rc;
}

void DeleteKeys(HKEY root, const std::vector<std::string>& paths, const std::string& keep,
                REGSAM view) {
    std::set<std::string> all;
    for (std::string path : paths) {
        // With keep "Software", the path "Software\A\B" adds itself and "Software\A", then stops
        // at "Software", which is no longer than keep. The set merges parents shared by several
        // paths.
        while (path.size() > keep.size() && path.compare(0, keep.size(), keep) == 0) {
            all.insert(path);
            size_t slash = path.rfind('\\');
            if (slash == std::string::npos) break;
            path.resize(slash);
        }
    }
    // Deepest first, because a key that still has subkeys cannot be deleted.
    std::vector<std::string> ordered(all.begin(), all.end());
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    for (const std::string& path : ordered) {
        size_t slash = path.rfind('\\');
        std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
        HKEY key = nullptr;
        // Deleting through a parent opened in the wanted view deletes in that view.
        if (OpenPath(root, parent, KEY_ALL_ACCESS | view, key) != 0) continue;
        platform::RegDeleteKey(key, leaf.c_str());
        platform::RegCloseKey(key);
    }
}

LONG SetTextValue(HKEY root, const std::string& path, const char* name, const char* text,
                  REGSAM view) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc = platform::RegCreateKey(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS | view, nullptr, &key, &disposition);
    if (rc != 0) return rc;
    // The name "-" leaves just the created key. The size passed counts the terminating zero, as
    // REG_SZ data does.
    if (std::strcmp(name, "-") != 0)
        rc = platform::RegSetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                   static_cast<DWORD>(std::strlen(text) + 1));
    platform::RegCloseKey(key);
    return rc;
}

std::string UniqueTestKey(const char* label) {
    // The counter separates calls that fall on the same clock tick.
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    return "Software\\nsvc-test\\" + std::string(label) + "-" + std::to_string(stamp) + "-" +
           std::to_string(counter++);
}

} // namespace nsvc::test
