// Formatting of log lines, copied from a message or built around one already in place. The
// hours, minutes and seconds of the time column are converted from the clock once per second
// and kept; only the milliseconds change between lines.
#include "log/logline.h"

#include <cstring>

#include "platform/clock.h"

namespace nsvc::logline {
namespace {

constexpr int kTagWidth = 16;
static_assert(ColumnsLength("", true) == kTagWidth + 1 + 14 &&
                  ColumnsLength("", true) == kColumnsMax,
              "the columns that LOGTRACE leaves room for are the ones FormatColumns prints");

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

int FormatColumns(const char* tag, bool showTime, int64_t unixMs, int level, char* out) {
    int n = 0;
    if (tag != nullptr) {
        // The padding first, then the tag over it: no count of the tag's length is needed.
        std::memset(out, ' ', kTagWidth);
        while (n < kTagWidth && tag[n] != '\0') {
            out[n] = tag[n];
            ++n;
        }
        n = kTagWidth;
        out[n++] = '|';
    }
    if (showTime) n += FormatTimeColumn(unixMs, level, out + n);
    return n;
}

int FormatLine(const char* tag, bool showTime, int64_t unixMs, int level, char* text, char* out) {
    int n = FormatColumns(tag, showTime, unixMs, level, out);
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

int EndLineInPlace(char* text) {
    char* p = text;
    for (;;) {
        p += std::strcspn(p, "\r\n");
        if (*p == '\0') break;
        *p++ = '+';
    }
    p[0] = '\r';
    p[1] = '\n';
    p[2] = '\0';
    return static_cast<int>(p - text) + 2;
}

} // namespace nsvc::logline
