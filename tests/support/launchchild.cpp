// The launch child's path and marker, the expected start line per platform, the message-box
// catcher.
#include "support/launchchild.h"

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "platform/environment.h"
#include "platform/msgbox.h"
#include "support/child_process.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace nsvc::test {

// An array ending in a zero rather than a single char, so that Concat can take it as a
// string_view, which finds its length by that zero.
static const char kPathListSeparator[] = {OnWindows() ? ';' : ':', '\0'};

std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

// Adds the quotes but escapes nothing, so a text with a double quote inside does not stay one
// quoted argument.
std::string Quoted(std::string_view text) {
    return Concat({"\"", text, "\""});
}

std::string PathWithFolderFirst(const std::string& folder) {
    const char* path = nsvc::platform::GetEnvVar("PATH");
    // An unset PATH counts as empty, since a string_view cannot be built from null; the result is
    // then the folder and a lone separator.
    return Concat({folder, kPathListSeparator, path ? path : ""});
}

std::string LaunchChildPath() {
    return HelperProgram("launch_child");
}

std::string LaunchChildCommand(const std::string& marker) {
    return Concat({Quoted(LaunchChildPath()), " --marker ", Quoted(marker)});
}

// On POSIX the child names its session; what counts is whether it is ours.
static std::string StartLineAsSeen(const std::string& line) {
#if defined(_WIN32)
    return line;
#else
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // other lines pass through unchanged.
    if (line.rfind("session=", 0) != 0) return line;
    // The number starts after the 8 characters of "session="; "session=4242" becomes
    // "session=caller" only if this process's session is 4242.
    long session = std::strtol(line.c_str() + 8, nullptr, 10);
    return session == static_cast<long>(getsid(0)) ? "session=caller" : "session=own";
#endif
}

// An argument as the child wrote it on one line: "\\", "\n" and "\r" stand for a backslash,
// a line break and a carriage return.
static std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Stepping over the escaped character keeps it from being read again: two backslashes and
        // an n give one backslash and an n, not a line break.
        char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

static void ParseMarker(const std::string& content, ChildMarker& out) {
    // Starts from the defaults, so arguments of an earlier read into the same object do not pile
    // up.
    out = ChildMarker{};
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines are told apart by prefix, and one that no branch knows becomes the start line,
        // replacing any before it; a new kind of line needs its own branch ahead of that.
        if (line.rfind("program=", 0) == 0)
            out.program = Unescaped(line.substr(8));
        else if (line.rfind("arg=", 0) == 0)
            out.args.push_back(Unescaped(line.substr(4)));
        else if (line.rfind("inherited=", 0) == 0)
            out.inherited = std::atoi(line.c_str() + 10);
        else if (line == "released=no")
            out.released = false;
        else
            out.start = StartLineAsSeen(line);
    }
}

bool ReadChildMarker(const std::string& path, ChildMarker& out, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool ok = false;
        std::string content = ReadFileBytes(path, &ok);
        if (ok) {
            ParseMarker(content, out);
            return true;
        }
        // Checked after the read, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ExpectedStartLine(unsigned startFlags, unsigned showWindow, bool detached) {
#if defined(_WIN32)
    (void)detached;
    char line[64];
    // Flags 0x101 with window state 5 give "startup=0x101 5".
    std::snprintf(line, sizeof line, "startup=0x%x %u", startFlags, showWindow);
    return line;
#else
    (void)startFlags;
    (void)showWindow;
    // These texts must stay the same as those StartLineAsSeen puts in place of the session number.
    return detached ? "session=own" : "session=caller";
#endif
}

const std::vector<HostileName>& HostileNames() {
    static const std::vector<HostileName> names = {
        {"command substitution", "x$(touch PWNED).txt", true},
        {"backticks", "x`touch PWNED`.txt", true},
        {"double quotes", "x\"; touch PWNED; \".txt", false},
        {"single quotes", "x'; touch PWNED; '.txt", true},
        {"semicolons", "x;mkdir INJECTED;.txt", true},
        {"ampersands", "a&mkdir INJECTED&.txt", true},
        {"pipe", "x|touch PWNED.txt", false},
        {"redirection", "x>PWNED<y.txt", false},
        {"carets and parentheses", "x^^y) & (mkdir INJECTED) (.txt", true},
        {"percent variable", "p%NSVC_HOSTILE%q.txt", true},
        {"percent variable alone", "%NSVC_HOSTILE%", true},
        {"exclamation variable", "x!NSVC_HOSTILE!y!.txt", true},
        {"line breaks", "x\ntouch PWNED\n.txt", false},
        {"blanks, commas, equals", "  a b,c=d@e~1 $HOME 'q'", true},
        {"quote after backslashes", "x\\\\\"&mkdir INJECTED&\\\"y", false},
    };
    return names;
}

struct HostileScene::Impl {
    TempDir folder;
    std::filesystem::path before = std::filesystem::current_path();
    // The value opens with a double quote, so expanding it between quotes would end the quoting
    // and expose the commands after it.
    ScopedEnv variable{{Concat({kHostileVariable, "=\"&mkdir INJECTED&touch PWNED&\""})}};
};

HostileScene::HostileScene() : m_impl(new Impl) {
    // Impl is complete by now, so its "before" already holds the folder to return to.
    std::filesystem::current_path(m_impl->folder.Path());
}

HostileScene::~HostileScene() {
    // The folder must be left before Impl and its TempDir go, because Windows does not remove a
    // process's current folder.
    std::filesystem::current_path(m_impl->before);
    delete m_impl;
}

std::vector<std::string> HostileScene::Leftovers() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception; subfolders are named but not entered.
    for (const auto& entry : std::filesystem::directory_iterator(m_impl->folder.Path(), ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// The hook is a plain function without an object, so the caught boxes live here, shared by all
// catchers.
static std::vector<CaughtBox> g_boxes;

static int CatchBox(const char* text, const char* caption, unsigned type) {
    g_boxes.push_back({text ? text : "", caption ? caption : "", type});
    return 1; // IDOK
}

// There is one slot, so catchers must not overlap: a second would save CatchBox here and lose the
// earlier hook.
static nsvc::platform::MessageBoxHook g_previousHook = nullptr;

MessageBoxCatcher::MessageBoxCatcher() {
    g_boxes.clear();
    g_previousHook = nsvc::platform::SetMessageBoxHook(CatchBox);
}

MessageBoxCatcher::~MessageBoxCatcher() {
    nsvc::platform::SetMessageBoxHook(g_previousHook);
}

// Refers to the live list: later boxes show up in it, and Clear or a new catcher empties it.
const std::vector<CaughtBox>& MessageBoxCatcher::Boxes() const {
    return g_boxes;
}

void MessageBoxCatcher::Clear() {
    g_boxes.clear();
}

} // namespace nsvc::test
