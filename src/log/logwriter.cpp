// The log writer: the process-wide log file, its first-use set-up from the settings file, the
// commands "*OPENLOG", "*FLUSH" and "*CLOSE", the writing and flushing of lines, and LOGTRACE,
// which prints its message straight into the line while a file is open. One lock serialises
// every use of the writer's state; it is held only while a line is built and written.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <nativesvc/log.h>
#include "log/logline.h"
#include "log/quickformat.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/logfile.h"
#include "platform/msgbox.h"
#include "platform/unload.h"
#include <nativesvc/settings.h>
#include <nativesvc/fields.h>

namespace {

namespace platform = nsvc::platform;

constexpr int kLogNameMax = 1000;
constexpr int kFlushSeconds = 10;
constexpr int kFlushLines = 20;

/// The writer's state, shared by the whole process from the library's loading on.
struct LogState {
    bool setUpDone = false;
    intptr_t fd = -1;                // the log file, -1 when none is open
    char name[kLogNameMax + 1] = ""; // the file that "*OPENLOG" opened last
    int64_t lastFlush = 0;           // seconds since 1970; 0 = not yet since the opening
    int lineCount = 0;               // lines since the last flush
    int flushEach = 0;               // "LogFileFlushOnEach", read at each opening's first line
    int showTime = -1;               // "LogShowTime", -1 until read once for the process
    bool midLine = false;            // the file ends in a cut line: the next line ends it first
};
LogState g_log;
// The line being written: one buffer serves the process, as g_lock is held while a line is
// built and written.
char g_line[nsvc::logline::kLineBuffer];
// Guards g_log and g_line. Hosts call from many threads; a line takes microseconds, so a plain
// mutex keeps a log call from ever waiting long. Nothing is called under it that takes a lock
// the log writer's callers may hold (the settings lock is taken under it, never the reverse),
// and no message box is shown while it is held.
std::mutex g_lock;

int LogWriteLocked(const char* tag, char* text, int level);

void Flush(int64_t now) {
    platform::SyncAppendFile(g_log.fd);
    g_log.lineCount = 0;
    g_log.lastFlush = now;
}

std::string LogRoot() {
    const char* moved = platform::GetEnvVar("NATIVESVC_LOG_ROOT");
    if (moved != nullptr && *moved != '\0') return moved;
    char root[kLogNameMax + 1];
    platform::DefaultLogRoot(root, sizeof root);
    return root;
}

std::string DayFolder(const std::string& root, const SYSTEMTIME& day) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", day.wYear % 10000, day.wMonth % 100,
                  day.wDay % 100);
    return root + "/logs/" + date;
}

void SetUp() {
    g_log.setUpDone = true;
    if (!ReadSettingBool("RELEASE", "WriteLog", 1)) return;
    SYSTEMTIME today{};
    platform::LocalTimeNow(today);
    CTxt root(LogRoot().c_str());
    NormalizeFolder(root);
    MakeDirPath((std::string(root.Text()) + "/logs").c_str(), 0);
    std::string folder = DayFolder(root.Text(), today);
    MakeDirPath(folder.c_str(), 0);
    std::string path = folder + "/QMT_JAVA.log";
    int level = ReadSettingBool("SYS", "LogFileAppend", 1) ? 0 : 1;
    LogWriteLocked("*OPENLOG", path.data(), level);
}

int OpenLog(const char* path, int level) {
    int result = -1;
    if (g_log.fd < 0) {
        intptr_t fd = path ? platform::OpenAppendFile(path, level == 1) : -1;
        result = fd < 0 ? -2 : 1;
        if (fd >= 0) {
            g_log.fd = fd;
            // A writer killed in the middle of a line, or a full disk, left the file without
            // its last line end: the opening line must not be glued to the cut one.
            g_log.midLine = level != 1 && platform::EndsMidLine(path);
            std::snprintf(g_log.name, sizeof g_log.name, "%s", path);
            std::string line = std::string("====== Opening ") + g_log.name + " ======";
            LogWriteLocked("INIT", line.data(), 0);
            platform::SyncAppendFile(fd);
        }
    }
    g_log.lastFlush = 0;
    g_log.lineCount = 0;
    return result;
}

int CloseLog() {
    if (g_log.fd >= 0) {
        platform::SyncAppendFile(g_log.fd);
        platform::CloseAppendFile(g_log.fd);
    }
    g_log.fd = -1;
    return 0;
}

// The library's unloading closes the file it holds open: after a FreeLibrary or dlclose the
// process goes on, and the file must not stay locked or its descriptor lost.
const bool g_closesAtUnload = (platform::AtLibraryUnload([] { CloseLog(); }), true);

/// Reads the clock and, once per process, whether lines show the time.
int64_t LineClock() {
    int64_t ms = platform::UnixMilliseconds();
    if (g_log.showTime < 0) g_log.showTime = ReadSettingBool("SYS", "LogShowTime", 1);
    return ms;
}

/// Ends the cut line that the file ends in, so that the next line starts on a line of its own.
/// \returns false while the line end cannot be written whole: the file stays marked as cut,
/// and no line may follow it yet.
[[gnu::noinline]] bool EndCutLine() {
    g_log.midLine = platform::WriteAll(g_log.fd, "\r\n", 2) != 2;
    return !g_log.midLine;
}

/// Hands a built line to the file and flushes when the line count or the time says so.
[[gnu::always_inline]] inline void Emit(const char* line, int n, int64_t ms) {
    // A failed write is not reported; a line that the system took only part of is ended
    // before the next one.
    if (!g_log.midLine || EndCutLine()) {
        int taken = platform::WriteAll(g_log.fd, line, n);
        if (taken != n && taken > 0) g_log.midLine = true;
    }
    ++g_log.lineCount;
    int64_t now = ms / 1000;
    if (g_log.lastFlush <= 0) {
        g_log.flushEach = ReadSettingBool("SYS", "LogFileFlushOnEach", 0);
        g_log.lastFlush = now;
    }
    if (g_log.flushEach || now - g_log.lastFlush > kFlushSeconds || g_log.lineCount > kFlushLines)
        Flush(now);
}

int WriteLine(const char* tag, char* text, int level) {
    if (g_log.fd < 0) return 0;
    int64_t ms = LineClock();
    char empty[1] = "";
    int n =
        nsvc::logline::FormatLine(tag, g_log.showTime != 0, ms, level, text ? text : empty, g_line);
    Emit(g_line, n, ms);
    return 0;
}

constexpr int kMessageBuffer = 10000; // at most 9,999 characters of message

int Format(char* message, const char* format, va_list args) {
    int n = 0;
    if (!nsvc::logline::QuickFormat(message, kMessageBuffer, format, args, n))
        n = std::vsnprintf(message, kMessageBuffer, format, args);
    return n;
}

/// Where LOGTRACE may print its message in the line buffer, kColumnsMax bytes in, so that the
/// line is built around it without a copy; nullptr when the line must take the way through
/// LogWrite: before the set-up, with no file open, for a command tag.
char* MessageSlot(const char* tag) {
    if (!g_log.setUpDone || g_log.fd < 0 || (tag != nullptr && tag[0] == '*')) return nullptr;
    return g_line + nsvc::logline::kColumnsMax;
}

/// Writes, as WriteLine does, the line whose message MessageSlot(\p tag) holds. Kept inline:
/// every call level between LOGTRACE and the write(2) costs a mispredicted return once the
/// system call is back, a large share of a line's processor time.
[[gnu::always_inline]] inline int WriteSlotLine(const char* tag, int level) {
    using namespace nsvc::logline;
    int64_t ms = LineClock();
    bool showTime = g_log.showTime != 0;
    // The columns end where the message begins: the line starts as far in as they are short.
    char* start = g_line + kColumnsMax - ColumnsLength(tag, showTime);
    char first = g_line[kColumnsMax]; // the time column's terminator lands on it
    FormatColumns(tag, showTime, ms, level, start);
    g_line[kColumnsMax] = first;
    int n = EndLineInPlace(g_line + kColumnsMax);
    Emit(start, static_cast<int>(g_line + kColumnsMax - start) + n, ms);
    return 0;
}

/// LogWrite with g_lock held: the set-up and "*OPENLOG" write their lines through it.
int LogWriteLocked(const char* tag, char* text, int level) {
    if (!g_log.setUpDone) SetUp();
    if (tag != nullptr && tag[0] == '*') {
        if (CompareText(tag, "*OPENLOG", 1) == 0) return OpenLog(text, level);
        if (CompareText(tag, "*FLUSH", 1) == 0) {
            if (g_log.fd >= 0) platform::SyncAppendFile(g_log.fd);
            return 0;
        }
        if (CompareText(tag, "*CLOSE", 1) == 0) return CloseLog();
    }
    return WriteLine(tag, text, level);
}

} // namespace

int LogWrite(const char* tag, char* text, int level) {
    std::lock_guard<std::mutex> hold(g_lock);
    return LogWriteLocked(tag, text, level);
}

int LogFileName(char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    int n = static_cast<int>(std::strlen(g_log.name));
    if (n > size - 1) n = size - 1;
    std::memcpy(out, g_log.name, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

int LOGTRACE(const char* tag, int level, const char* format, ...) {
    if (format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    std::unique_lock<std::mutex> hold(g_lock);
    char* slot = MessageSlot(tag);
    if (slot != nullptr) {
        int n = Format(slot, format, args);
        va_end(args);
        if (n < 0) return n;
        if (n == 0) return 0;
        if (n < kMessageBuffer) return WriteSlotLine(tag, level);
        // The box may run code that logs while it is shown, and it may stay up for long: the
        // message leaves the line buffer and the lock, and takes the way through LogWrite.
        slot[kMessageBuffer - 1] = '\0';
        std::string message(slot);
        hold.unlock();
        nsvc::platform::ShowMessageBox(message.c_str(), "LOGTRACE Buffer overrun!",
                                       MB_OK | MB_ICONERROR);
        return LogWrite(tag, message.data(), level);
    }
    hold.unlock();
    char message[kMessageBuffer];
    int n = Format(message, format, args);
    va_end(args);
    if (n < 0) return n;
    if (n == 0) return 0;
    if (n >= kMessageBuffer) {
        message[kMessageBuffer - 1] = '\0';
        nsvc::platform::ShowMessageBox(message, "LOGTRACE Buffer overrun!", MB_OK | MB_ICONERROR);
    }
    return LogWrite(tag, message, level);
}
