// A child program for the tests of the log writer and the message box: carries out the actions
// named on its command line, in order, and prints one line per action with its result, so that
// the test can check first-use behaviour in a process of its own.
//
//   hook                   boxes go to a hook that prints "box|CAPTION|TYPE|LENGTH|TEXT"
//   box TEXT CAPTION       ShowMessageBox(TEXT, CAPTION, MB_OK | MB_ICONERROR)
//   trace TAG LEVEL TEXT   LOGTRACE(TAG, LEVEL, "%s", TEXT); TAG "@null" is a null tag
//   write TAG LEVEL TEXT   LogWrite on a writable copy of TEXT; prints the text afterwards
//   empty                  LOGTRACE with a format that gives the empty text
//   big N                  LOGTRACE of N characters ("0123456789" repeated)
//   long N                 LogWrite of N characters
//   lines N                N LOGTRACE lines, printing the count of disk flushes after each
//   syncs                  the count of disk flushes so far
//   now MS                 fixes the clock at MS milliseconds since 1970 (UTC) from here on
//   fail K                 from here on, the K-th system call fails (0: none, only counted)
//   calls                  how many system calls were counted since "fail"
//   failure                the last failed call: "failure=CALL|CODE" ("failure=-" when none)
//   flood N LEN            N lines (0: until killed, 100,000 at most) "k=<i> <LEN y> end",
//                          printing "ready" after the first
//   diskfull N             from here on the disk takes N more bytes of writes, then every write
//                          fails as on a full disk (the one that reaches the limit takes part)
//   diskfree               writes go to the disk again
//   zone TZ                the local zone becomes TZ ("AAA0", "BBB-5") at once
//   waitgone PATH          prints "waiting", then waits until PATH is gone (30 s at most)
//   waitroom DIR BYTES     waits until the disk of DIR has BYTES free (10 s at most), then
//                          prints "room=<free bytes>"
// In TEXT, the two characters "\r" and "\n" stand for a carriage return and a line feed, so
// that line breaks survive every command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/logfile.h"
#include "platform/msgbox.h"
#include "support/faultycalls.h"
#include "support/zonevariable.h"
#include <nativesvc/log.h>

namespace {

int PrintBox(const char* text, const char* caption, unsigned type) {
    std::string head(text ? text : "");
    std::printf("box|%s|%u|%zu|%s\n", caption ? caption : "(null)", type, head.size(),
                head.substr(0, 40).c_str());
    return IDOK;
}

std::string Unescaped(const char* arg) {
    std::string text;
    for (const char* p = arg; *p; ++p) {
        if (p[0] == '\\' && (p[1] == 'r' || p[1] == 'n')) {
            text += p[1] == 'r' ? '\r' : '\n';
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

const char* TagOf(const char* arg) {
    return std::strcmp(arg, "@null") == 0 ? nullptr : arg;
}

std::string Digits(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + i % 10);
    return text;
}

/// A disk that fills up: writes through the call table take what room is left, then fail.
struct FillingDisk {
    static inline size_t room = 0;
    static inline bool full = false;
    static int Write(nsvc::platform::FileHandle file, const void* data, size_t size,
                     size_t& written) {
        written = 0;
        if (!full) return nsvc::platform::RealSystemCalls().write(file, data, size, written);
        if (room == 0) return nsvc::platform::RecordFailure("write", "", ERROR_DISK_FULL);
        int rc =
            nsvc::platform::RealSystemCalls().write(file, data, size < room ? size : room, written);
        room -= written;
        return rc;
    }
};

void Flood(int lines, int length) {
    std::string padding(static_cast<size_t>(length), 'y');
    for (int i = 1; lines == 0 ? i <= 100000 : i <= lines; ++i) {
        LOGTRACE("Test", 0, "k=%d %s end", i, padding.c_str());
        if (i == 1) std::printf("ready\n"), std::fflush(stdout);
    }
}

long long Syncs() {
    return static_cast<long long>(nsvc::platform::AppendFileSyncs());
}

/// Carries out the action at argv[i]. \returns the index of the next action, or -1.
int Act(int argc, char** argv, int i) {
    std::string action = argv[i];
    auto need = [&](int n) { return i + n < argc; };
    if (action == "hook") {
        nsvc::platform::SetMessageBoxHook(PrintBox);
        return i + 1;
    }
    if (action == "box" && need(2)) {
        int rc = nsvc::platform::ShowMessageBox(Unescaped(argv[i + 1]).c_str(), argv[i + 2],
                                                MB_OK | MB_ICONERROR);
        std::printf("box rc=%d\n", rc);
        return i + 3;
    }
    if (action == "trace" && need(3)) {
        std::string text = Unescaped(argv[i + 3]);
        std::printf("trace rc=%d\n",
                    LOGTRACE(TagOf(argv[i + 1]), std::atoi(argv[i + 2]), "%s", text.c_str()));
        return i + 4;
    }
    if (action == "write" && need(3)) {
        std::string given = Unescaped(argv[i + 3]);
        std::vector<char> text(given.c_str(), given.c_str() + given.size() + 1);
        int rc = LogWrite(TagOf(argv[i + 1]), text.data(), std::atoi(argv[i + 2]));
        std::printf("write rc=%d text=%s\n", rc, text.data());
        return i + 4;
    }
    if (action == "empty") {
        std::printf("empty rc=%d\n", LOGTRACE("Test", 0, "%s", ""));
        return i + 1;
    }
    if ((action == "big" || action == "long") && need(1)) {
        std::string text = Digits(std::atoi(argv[i + 1]));
        int rc = action == "big" ? LOGTRACE("Test", 0, "%s", text.c_str())
                                 : LogWrite("Test", text.data(), 0);
        std::printf("%s rc=%d\n", action.c_str(), rc);
        return i + 2;
    }
    if (action == "lines" && need(1)) {
        for (int n = std::atoi(argv[i + 1]), k = 1; k <= n; ++k) {
            LOGTRACE("Test", 0, "line %d", k);
            std::printf("line %d syncs=%lld\n", k, Syncs());
        }
        return i + 2;
    }
    if (action == "now" && need(1)) {
        static std::unique_ptr<nsvc::test::FixedNow> fixed; // lives until the process ends
        int64_t ms = std::strtoll(argv[i + 1], nullptr, 10);
        if (fixed == nullptr) fixed = std::make_unique<nsvc::test::FixedNow>(ms);
        nsvc::test::FixedNow::Set(ms);
        return i + 2;
    }
    if (action == "fail" && need(1)) {
        static std::unique_ptr<nsvc::test::FaultyCalls> faults; // lives until the process ends
        faults.reset();
        faults = std::make_unique<nsvc::test::FaultyCalls>(std::atoi(argv[i + 1]));
        return i + 2;
    }
    if (action == "calls") {
        std::printf("calls=%d\n", nsvc::test::FaultyCalls::Calls());
        return i + 1;
    }
    if (action == "failure") {
        const nsvc::platform::CallFailure& failure = nsvc::platform::LastFailure();
        if (failure.code == 0)
            std::printf("failure=-\n");
        else
            std::printf("failure=%s|%d\n", failure.call, failure.code);
        return i + 1;
    }
    if (action == "flood" && need(2)) {
        Flood(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
        std::printf("flood done\n");
        return i + 3;
    }
    if (action == "diskfull" && need(1)) {
        FillingDisk::room = static_cast<size_t>(std::atoll(argv[i + 1]));
        FillingDisk::full = true;
        nsvc::platform::SystemCallsInUse().write = FillingDisk::Write;
        return i + 2;
    }
    if (action == "diskfree") {
        FillingDisk::full = false;
        return i + 1;
    }
    if (action == "waitgone" && need(1)) {
        std::printf("waiting\n");
        std::fflush(stdout);
        for (int k = 0; k < 3000 && nsvc::platform::PathExists(argv[i + 1]); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return i + 2;
    }
    if (action == "waitroom" && need(2)) {
        // A deleted file's room may come back to the disk a moment after the name is gone.
        uintmax_t want = std::strtoull(argv[i + 2], nullptr, 10), room = 0;
        for (int k = 0; k < 1000; ++k) {
            std::error_code ec;
            room = std::filesystem::space(argv[i + 1], ec).available;
            if (!ec && room >= want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::printf("room=%ju\n", room);
        return i + 3;
    }
    if (action == "zone" && need(1)) {
        std::printf("zone %s\n", nsvc::test::SetZoneVariable(argv[i + 1]) ? "set" : "not set");
        return i + 2;
    }
    if (action == "syncs") {
        std::printf("syncs=%lld\n", Syncs());
        return i + 1;
    }
    std::fprintf(stderr, "log_child: bad action '%s'\n", argv[i]);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc;) {
        i = Act(argc, argv, i);
        if (i < 0) return 2;
        std::fflush(stdout);
    }
    return 0;
}
