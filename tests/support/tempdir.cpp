// Temporary folders and whole-file helpers for the tests, over the standard library.
#include "support/tempdir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/environment.h"

namespace nsvc::test {
namespace fs = std::filesystem;

// Makes and removes uniquely named temporary folders, and reads, writes and finds files for the
// tests. Paths from the system are turned to forward slashes here, so that later joins and
// searches need to know one separator. An empty folder path marks a folder that was never made,
// and removal then does nothing.
static std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock value tells processes apart and the counter tells objects apart. A name that is
    // already taken makes create_directory return false, and the next attempt uses a new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "nsvc-test-" << stamp << "-" << counter++ << "-" << attempt;
        fs::path candidate = fs::temp_directory_path() / name.str();
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            m_path = Slashed(candidate.string());
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
    if (m_path.empty()) return;
    std::error_code ec;
    // Read-only files left by a test must not keep the folder alive.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // Tried even when the walk above stopped at an error; failures here are dropped rather than
    // thrown.
    fs::remove_all(m_path, ec);
}

std::string ReadFileBytes(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    // Set from the opening alone, so an empty file gives "" with ok true.
    if (ok) *ok = static_cast<bool>(in);
    if (!in) return "";
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // An error while looking counts as not existing.
    return fs::exists(path, ec);
}

std::string ProgramFolder() {
    char buffer[4096];
    int n = nsvc::platform::ExecutablePath(buffer, sizeof buffer);
    // A failed lookup leaves an empty path, which ends up as ".".
    std::string path = Slashed(std::string(buffer, n > 0 ? n : 0));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace nsvc::test
