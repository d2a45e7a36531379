// The shared library loaded and unloaded several times in one process, logging a line each
// time: every unload closes the log file it opened, so the file can then be opened exclusively
// (Windows) and no descriptor of it is left (POSIX).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/loadlibrary.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace nsvc::test {
namespace {

using LogWriteFn = int (*)(const char*, char*, int);
constexpr const char* kLogWriteSymbol = "_Z8LogWritePKcPci"; // LogWrite(const char*, char*, int)

/// Whether the process still holds the file open: on Windows, an exclusive open fails with
/// ERROR_SHARING_VIOLATION; on POSIX, a descriptor of ours names it.
int OpenHandlesOf(const std::string& path) {
#if defined(_WIN32)
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 0;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    return 1;
#else
    char real[4096];
    if (realpath(path.c_str(), real) == nullptr) return -1;
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    while (dirent* e = readdir(fds)) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (std::string(target) == real) ++count;
    }
    closedir(fds);
    return count;
#endif
}

/// The day's log file under \p root, or "" when there is none.
std::string LogFileUnder(const std::string& root) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.path().filename() == "QMT_JAVA.log") return e.path().generic_string();
    return "";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(LibraryUnloadTest, ClosesTheLogFileAtEveryUnload) {
    TempDir root;
    ScopedEnv moved({"NATIVESVC_LOG_ROOT=" + root.Path()});
    std::string library = ProgramFolder() + "/" + SharedLibraryName();
    constexpr int kCycles = 5;
    std::string logFile;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        void* loaded = LoadSharedLibrary(library);
        ASSERT_NE(loaded, nullptr) << library;
        auto logWrite = reinterpret_cast<LogWriteFn>(SharedLibrarySymbol(loaded, kLogWriteSymbol));
        ASSERT_NE(logWrite, nullptr);
        std::string line = "load cycle " + std::to_string(cycle);
        EXPECT_EQ(logWrite("Test", line.data(), 0), 0);
        ASSERT_TRUE(UnloadSharedLibrary(loaded));
        if (logFile.empty()) logFile = LogFileUnder(root.Path());
        ASSERT_NE(logFile, "");
        EXPECT_EQ(OpenHandlesOf(logFile), 0) << "the log file is still open after the unload";
    }
    std::string content = ReadFileBytes(logFile);
    // Each load set the writer up afresh: the library was really gone in between.
    EXPECT_EQ(Count(content, "====== Opening "), static_cast<size_t>(kCycles)) << content;
    for (int cycle = 1; cycle <= kCycles; ++cycle)
        EXPECT_EQ(Count(content, "|load cycle " + std::to_string(cycle) + "\r\n"), 1u) << content;
}

} // namespace
} // namespace nsvc::test
