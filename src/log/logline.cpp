// Formatting of log lines. The hours, minutes and seconds of the time column are converted from
// the clock once per second and kept; only the milliseconds change between lines.
#include "log/logline.h"

#include <cstring>

#include "platform/clock.h"

namespace nsvc::logline {
namespace {

constexpr int kTagWidth = 16;

struct SecondCache {
    int64_t second = INT64_MIN;
    char hms[9] = "00:00:00"; // "HH:MM:SS"
};
SecondCache g_second;

void TwoDigits(int v, char* out) {
    out[0] = static_cast<char>('0' + v / 10 % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

void RefreshSecond(int64_t second) {
    SYSTEMTIME local{};
    if (!platform::LocalTimeOf(second, local)) platform::LocalTimeNow(local);
    TwoDigits(local.wHour, g_second.hms);
    TwoDigits(local.wMinute, g_second.hms + 3);
    TwoDigits(local.wSecond, g_second.hms + 6);
    g_second.second = second;
}

char LevelMark(int level) {
    if (level <= 0) return ' ';
    return static_cast<char>((96u + static_cast<unsigned>(level)) & 0xFFu);
}

} // namespace

int FormatTimeColumn(int64_t unixMs, int level, char* out) {
    int64_t second = unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000);
    int ms = static_cast<int>(unixMs - second * 1000);
    if (second != g_second.second) RefreshSecond(second);
    std::memcpy(out, g_second.hms, 8);
    out[8] = '.';
    out[9] = static_cast<char>('0' + ms / 100);
    TwoDigits(ms % 100, out + 10);
    out[12] = LevelMark(level);
    out[13] = '|';
    out[14] = '\0';
    return 14;
}

int FormatLine(const char* tag, const char* timeColumn, int timeLength, char* text, char* out) {
    int n = 0;
    if (tag != nullptr) {
        while (n < kTagWidth && tag[n] != '\0') {
            out[n] = tag[n];
            ++n;
        }
        std::memset(out + n, ' ', static_cast<size_t>(kTagWidth - n));
        n = kTagWidth;
        out[n++] = '|';
    }
    std::memcpy(out + n, timeColumn, static_cast<size_t>(timeLength));
    n += timeLength;
    // Line breaks are rare: find each with strcspn and copy the runs between them whole.
    const int last = kLineBuffer - 1 - 2; // room for CR LF and the terminator
    for (char* p = text;;) {
        size_t run = std::strcspn(p, "\r\n");
        size_t take = run < static_cast<size_t>(last - n) ? run : static_cast<size_t>(last - n);
        std::memcpy(out + n, p, take);
        n += static_cast<int>(take);
        if (p[run] == '\0') break;
        p[run] = '+';
        if (n < last) out[n++] = '+';
        p += run + 1;
    }
    out[n++] = '\r';
    out[n++] = '\n';
    out[n] = '\0';
    return n;
}

} // namespace nsvc::logline
