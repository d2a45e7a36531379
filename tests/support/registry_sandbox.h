// Registry fixtures: a private registry file on POSIX (the tests' registry is shared by every
// test program otherwise), removal of the keys a test made, and a small writer.
#pragma once
#include <string>
#include <vector>

#include <memory>

#include <nativesvc/wintypes.h>
#include "support/child_process.h"
#include "support/tempdir.h"

namespace nsvc::test {

/// Points NATIVESVC_REGISTRY_FILE at a file of its own for the object's lifetime (POSIX), so
/// that the test sees only what it wrote; restores the variable afterwards. On Windows the
/// registry is the Wine prefix's and nothing changes.
class PrivateRegistry {
  public:
    PrivateRegistry();
    ~PrivateRegistry();
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;
    /// The registry file (POSIX), or "" on Windows.
    const std::string& File() const { return m_file; }

  private:
    TempDir m_dir;
    std::string m_file;
    std::unique_ptr<ScopedEnv> m_env;
};

/// Deletes the keys \p paths below \p root, each with every key above it up to (not including)
/// \p keep, deepest first; missing keys are ignored. \p view adds KEY_WOW64_32KEY or 0.
void DeleteKeys(HKEY root, const std::vector<std::string>& paths, const std::string& keep,
                REGSAM view = 0);

/// Creates \p path below \p root (\p view adds KEY_WOW64_32KEY or 0) and, unless \p name is
/// "-", sets its REG_SZ value \p name to \p text. \returns the first registry error, or 0.
LONG SetTextValue(HKEY root, const std::string& path, const char* name, const char* text,
                  REGSAM view = 0);

/// A key path below HKEY_CURRENT_USER "Software\nsvc-test" unique to this process and call.
std::string UniqueTestKey(const char* label);

} // namespace nsvc::test
