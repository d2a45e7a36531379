// DateTime's 31 text styles and the month names. Each style is kept as its printf format and
// argument list; the formats are turned into pieces at compile time, and ToText writes the
// pieces with a two-digit table into a stack buffer, so a call costs a few nanoseconds and
// takes no block when the text already has room.
#include <array>
#include <cstdint>
#include <cstring>

#include "datetime/calendar.h"
#include "datetime/datetime.h"

namespace {

// What a format's conversion prints.
enum Arg : uint8_t {
    kYear,    // Y: the year
    kYY,      // y: the year modulo 100
    kMonth,   // M
    kDay,     // D
    kHour,    // h
    kHour12,  // H: the hour on the 12-hour clock of the AM/PM styles
    kMinute,  // m
    kSecond,  // s
    kQuarter, // q: (month - 1) / 3 + 1
    kAbbr,    // b: "Jan".."Dec", or "?" and the number outside 1..12
    kMarker,  // p: "AM" for hours 0 to 12, "PM" above
    kArgCount,
    kLiteral = 0xFE,
    kEnd = 0xFF,
};

struct StyleFormat {
    const char* format;
    const char* args; // one letter per conversion, as in the enum above
};

// The styles, by number. "%s" after the time of styles 7, 8, 15 and 16 is "AM" or "PM".
constexpr StyleFormat kStyleFormats[] = {
    {"%04d%02d%02d %02d:%02d:%02d", "YMDhms"},      // 0
    {"%04d%02d%02d", "YMD"},                        // 1
    {"%02d:%02d:%02d", "hms"},                      // 2
    {"%d/%d/%02d %02d:%02d:%02d", "MDyhms"},        // 3
    {"%d/%d/%02d", "MDy"},                          // 4
    {"%02d:%02d", "hm"},                            // 5
    {"%d/%d/%04d", "MDY"},                          // 6
    {"%02d:%02d:%02d%s", "Hmsp"},                   // 7
    {"%02d:%02d%s", "Hmp"},                         // 8
    {"%d/%d/%04d %02d:%02d:%02d", "MDYhms"},        // 9
    {"%04d%02d%02d_%02d%02d%02d", "YMDhms"},        // 10
    {"%02d%02d%02d", "hms"},                        // 11
    {"%02d/%02d/%04d", "MDY"},                      // 12
    {"%02d/%02d/%04d %02d:%02d", "MDYhm"},          // 13
    {"%02d/%02d", "MD"},                            // 14
    {"%02d/%02d/%04d %02d:%02d%s", "MDYHmp"},       // 15
    {"%02d/%02d/%04d %02d:%02d:%02d%s", "MDYHmsp"}, // 16
    {"%02d/%02d/%04d %02d:%02d:%02d", "MDYhms"},    // 17
    {"%d/%d/%04d,%02d:%02d:%02d", "MDYhms"},        // 18
    {"%02d/%02d/%04d|%02d:%02d:%02d", "MDYhms"},    // 19
    {"%d/%04d", "MY"},                              // 20
    {"%04d-Q%d", "Yq"},                             // 21
    {"%s/%04d", "bY"},                              // 22
    {"%s/%02d", "by"},                              // 23
    {"%02d/%02d/%04d,%02d:%02d:%02d", "MDYhms"},    // 24
    {"%02d/%02d/%04d,%02d:%02d", "MDYhm"},          // 25
    {"%d/%d", "MD"},                                // 26
    {"%d/%d/%d %02d:%02d", "MDYhm"},                // 27
    {"%s+%d%%2C+%04d", "bDY"},                      // 28
    {"%s/%d/%04d %02d:%02d:%02d", "bDYhms"},        // 29
    {"%d/%d/%d", "YMD"},                            // 30
};
constexpr int kStyleCount = sizeof kStyleFormats / sizeof kStyleFormats[0];
static_assert(kStyleCount == 31);

// One piece of a style: a literal character, or a conversion of an argument padded with
// zeros to `width` digits.
struct Piece {
    uint8_t arg = kEnd;
    uint8_t width = 0;
    char literal = 0;
};
struct Pieces {
    Piece piece[24];
};

// Not constexpr: calling it while compiling a format stops the build with its name.
void FormatDoesNotMatchItsArguments() {}

consteval uint8_t ArgOfLetter(char letter, char conversion) {
    constexpr char kNumbers[] = "YyMDhHmsq";
    for (uint8_t i = 0; kNumbers[i] != '\0'; ++i)
        if (letter == kNumbers[i] && conversion == 'd') return i;
    if (letter == 'b' && conversion == 's') return kAbbr;
    if (letter == 'p' && conversion == 's') return kMarker;
    FormatDoesNotMatchItsArguments();
    return kEnd;
}

consteval Pieces Compile(const StyleFormat& style) {
    Pieces out;
    int n = 0;
    const char* arg = style.args;
    for (const char* c = style.format; *c != '\0'; ++c) {
        if (*c != '%' || c[1] == '%') {
            out.piece[n++] = Piece{kLiteral, 0, *c};
            if (*c == '%') ++c;
            continue;
        }
        ++c;
        uint8_t width = 1;
        if (*c == '0') {
            width = static_cast<uint8_t>(c[1] - '0');
            c += 2;
        }
        if (*arg == '\0') FormatDoesNotMatchItsArguments();
        out.piece[n++] = Piece{ArgOfLetter(*arg++, *c), width, 0};
    }
    if (*arg != '\0') FormatDoesNotMatchItsArguments();
    return out;
}

consteval std::array<Pieces, kStyleCount> CompileAll() {
    std::array<Pieces, kStyleCount> all{};
    for (int i = 0; i < kStyleCount; ++i)
        all[i] = Compile(kStyleFormats[i]);
    return all;
}

constexpr std::array<Pieces, kStyleCount> kStyles = CompileAll();

constexpr std::array<char, 200> MakeTwoDigits() {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
        digits[2 * i] = static_cast<char>('0' + i / 10);
        digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return digits;
}
constexpr std::array<char, 200> kTwoDigits = MakeTwoDigits();

// Writes v (0..9999) as "%0<width>d" does, width 1 to 4. Returns the end.
char* PutNumber(char* p, unsigned v, unsigned width) {
    if (v >= 100 || width > 2) {
        unsigned high = v / 100;
        if (high >= 10 || width > 3) {
            std::memcpy(p, &kTwoDigits[2 * high], 2);
            p += 2;
        } else if (high > 0 || width == 3) {
            *p++ = static_cast<char>('0' + high);
        }
        v %= 100;
        width = 2;
    }
    if (v >= 10 || width == 2) {
        std::memcpy(p, &kTwoDigits[2 * v], 2);
        return p + 2;
    }
    *p++ = static_cast<char>('0' + v);
    return p;
}

char* PutAbbreviation(char* p, unsigned month) {
    if (month >= 1 && month <= 12) {
        std::memcpy(p, nsvc::calendar::kMonthAbbreviations[month - 1], 3);
        return p + 3;
    }
    *p++ = '?';
    return PutNumber(p, month, 1);
}

} // namespace

void DateTime::ToText(CTxt& text, unsigned style) const {
    if (style >= static_cast<unsigned>(kStyleCount)) return;
    const unsigned year = static_cast<unsigned>(Year());
    const unsigned numbers[] = {year,     year % 100, m_month,
                                m_day,    m_hour,     m_hour <= 12 ? m_hour : m_hour - 12u,
                                m_minute, m_second,   static_cast<unsigned>((m_month - 1) / 3 + 1)};
    static_assert(sizeof numbers / sizeof numbers[0] == kAbbr);
    char buffer[64]; // the longest style with three-digit fields takes 26
    char* p = buffer;
    for (const Piece* piece = kStyles[style].piece; piece->arg != kEnd; ++piece) {
        if (piece->arg == kLiteral)
            *p++ = piece->literal;
        else if (piece->arg < kAbbr)
            p = PutNumber(p, numbers[piece->arg], piece->width);
        else if (piece->arg == kAbbr)
            p = PutAbbreviation(p, m_month);
        else
            p = static_cast<char*>(std::memcpy(p, m_hour <= 12 ? "AM" : "PM", 2)) + 2;
    }
    text.Assign(buffer, static_cast<int>(p - buffer));
}

void MonthName(int month, CTxt& text, int abbreviated) {
    if (month < 1 || month > 12) {
        text.Format("?%d", month);
        return;
    }
    text.Assign(abbreviated != 0 ? nsvc::calendar::kMonthAbbreviations[month - 1]
                                 : nsvc::calendar::kMonthNames[month - 1]);
}
