// Formatting of log lines, copied from a message or built around one already in place. The
// time column is converted from each line's own clock reading: a change of the local zone shows
// in the next line, even within one second.
#include "log/logline.h"

#include <cstring>

#include "platform/clock.h"

namespace nsvc::logline {
namespace {

constexpr int kTagWidth = 16;
static_assert(ColumnsLength("", true) == kTagWidth + 1 + 14 &&
                  ColumnsLength("", true) == kColumnsMax,
              "the columns that LOGTRACE leaves room for are the ones FormatColumns prints");

void TwoDigits(int v, char* out) {
    out[0] = static_cast<char>('0' + v / 10 % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

/// "HH:MM:SS" of \p second in the local zone as it is now.
void LocalHms(int64_t second, char* out) {
    SYSTEMTIME local{};
    if (!platform::LocalTimeOf(second, local)) platform::LocalTimeNow(local);
    TwoDigits(local.wHour, out);
    out[2] = ':';
    TwoDigits(local.wMinute, out + 3);
    out[5] = ':';
    TwoDigits(local.wSecond, out + 6);
}

char LevelMark(int level) {
    if (level <= 0) return ' ';
    return static_cast<char>((96u + static_cast<unsigned>(level)) & 0xFFu);
}

} // namespace

int FormatTimeColumn(int64_t unixMs, int level, char* out) {
    int64_t second = unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000);
    int ms = static_cast<int>(unixMs - second * 1000);
    LocalHms(second, out);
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
