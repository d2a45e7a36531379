// A child program for the launch tests: records how it was started in a marker file, can
// hold until a release file appears, and exits with the code it is given.
//
//   launch_child [--marker FILE] [--wait-for FILE] [--exit CODE] [anything else...]
//
// Started by its path alone, it takes the marker from the variable NSVC_CHILD_MARKER and the
// exit code from NSVC_CHILD_EXIT. The marker holds "program=..." (its own argv[0]), one line
// "arg=..." per argument after it (a backslash written as "\\", a line break as "\n", a
// carriage return as "\r", so that any argument fits one line), then what the platform tells
// about the start: "startup=FLAGS SHOW" on Windows, "session=ID" (its session) on POSIX. It is
// written whole (under another name, then renamed), so a reader never sees part of it. Every
// argument is recorded, known or not.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

std::string StartLine() {
#if defined(_WIN32)
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    char line[64];
    std::snprintf(line, sizeof line, "startup=0x%lx %u",
                  static_cast<unsigned long>(startup.dwFlags),
                  static_cast<unsigned>(startup.wShowWindow));
    return line;
#else
    return "session=" + std::to_string(static_cast<long>(getsid(0)));
#endif
}

// POSIX: the descriptors beyond standard input, output and error that came with the start.
std::string InheritedLine() {
#if defined(_WIN32)
    return "";
#else
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) > 2 &&
                std::atoi(entry->d_name) != dirfd(dir))
                ++count;
        closedir(dir);
    }
    return "inherited=" + std::to_string(count) + "\n";
#endif
}

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

// Holds until \p path exists, for at most 20 seconds. \returns false on the time limit.
bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 2000; ++i) {
        if (Exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// One argument on one line of the marker.
std::string Escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else if (*p == '\r')
            out += "\\r";
        else
            out += *p;
    }
    return out;
}

void WriteMarker(const std::string& path, int argc, char** argv, bool released) {
    std::string inherited = InheritedLine(); // before the marker itself is opened
    std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << "program=" << Escaped(argv[0]) << "\n";
        for (int i = 1; i < argc; ++i) out << "arg=" << Escaped(argv[i]) << "\n";
        out << StartLine() << "\n" << inherited;
        if (!released) out << "released=no\n";
    }
    std::remove(path.c_str());
    std::rename(part.c_str(), path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const char* fromEnv = std::getenv("NSVC_CHILD_MARKER");
    std::string marker = fromEnv ? fromEnv : "";
    std::string release;
    const char* exitFromEnv = std::getenv("NSVC_CHILD_EXIT");
    int code = exitFromEnv ? std::atoi(exitFromEnv) : 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--marker") == 0) marker = argv[i + 1];
        if (std::strcmp(argv[i], "--wait-for") == 0) release = argv[i + 1];
        if (std::strcmp(argv[i], "--exit") == 0) code = std::atoi(argv[i + 1]);
    }
    bool released = release.empty() || WaitForFile(release);
    if (!marker.empty()) WriteMarker(marker, argc, argv, released);
    return code;
}
