// DateTime's 31 text styles and the month names. Each style is kept as its printf format and
// argument list; the formats are turned into pieces at compile time and each style's pieces
// into straight code that writes the digits with a two-digit table into a stack buffer, so a
// call costs a few nanoseconds and takes no block when the text already has room.
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "datetime/calendar.h"
#include <nativesvc/datetime.h>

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
    for (int i = 0; i < kStyleCount; ++i) all[i] = Compile(kStyleFormats[i]);
    return all;
}

constexpr std::array<Pieces, kStyleCount> kStyles = CompileAll();

// The most characters a piece can take with any six bytes: a year has four digits, a
// two-digit year or a quarter two, any other field up to three ("?255" for the abbreviation).
consteval int LongestPiece(const Piece& piece) {
    if (piece.arg == kLiteral) return 1;
    if (piece.arg == kMarker) return 2;
    if (piece.arg == kAbbr) return 4;
    int digits = piece.arg == kYear ? 4 : piece.arg == kYY || piece.arg == kQuarter ? 2 : 3;
    return digits > piece.width ? digits : piece.width;
}

consteval int LongestText() {
    int longest = 0;
    for (const Pieces& style : kStyles) {
        int length = 0;
        for (const Piece* piece = style.piece; piece->arg != kEnd; ++piece)
            length += LongestPiece(*piece);
        if (length > longest) longest = length;
    }
    return longest;
}
constexpr int kLongestText = LongestText(); // style 16: "255/255/2155 243:255:255PM"

constexpr std::array<char, 200> MakeTwoDigits() {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
        digits[2 * i] = static_cast<char>('0' + i / 10);
        digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return digits;
}
constexpr std::array<char, 200> kTwoDigits = MakeTwoDigits();

// Writes v (0..9999) as "%0<Width>d" does (Width 1 is "%d").
template <unsigned Width>
char* PutNumber(char* p, unsigned v) {
    if (v < 100 && Width <= 2) {
        if (Width == 1 && v < 10) {
            *p = static_cast<char>('0' + v);
            return p + 1;
        }
        std::memcpy(p, &kTwoDigits[2 * v], 2);
        return p + 2;
    }
    unsigned high = v / 100;
    if (high >= 10 || Width == 4) {
        std::memcpy(p, &kTwoDigits[2 * high], 2);
        p += 2;
    } else {
        *p++ = static_cast<char>('0' + high);
    }
    std::memcpy(p, &kTwoDigits[2 * (v % 100)], 2);
    return p + 2;
}

char* PutAbbreviation(char* p, unsigned month) {
    if (month >= 1 && month <= 12) {
        std::memcpy(p, nsvc::calendar::kMonthAbbreviations[month - 1], 3);
        return p + 3;
    }
    *p++ = '?';
    return PutNumber<1>(p, month);
}

template <uint8_t A>
unsigned Number(DateTime t) {
    if constexpr (A == kYear) return static_cast<unsigned>(t.Year());
    if constexpr (A == kYY) return static_cast<unsigned>(t.Year() % 100);
    if constexpr (A == kMonth) return t.m_month;
    if constexpr (A == kDay) return t.m_day;
    if constexpr (A == kHour) return t.m_hour;
    if constexpr (A == kHour12) return t.m_hour <= 12 ? t.m_hour : t.m_hour - 12u;
    if constexpr (A == kMinute) return t.m_minute;
    if constexpr (A == kSecond) return t.m_second;
    if constexpr (A == kQuarter) return static_cast<unsigned>((t.m_month - 1) / 3 + 1);
    return 0;
}

// Writes the pieces of one style from piece I on, unrolled at compile time, so that each
// style runs as straight code.
template <int Style, int I = 0>
char* PutPieces(char* p, DateTime t) {
    constexpr Piece piece = kStyles[Style].piece[I];
    if constexpr (piece.arg == kEnd) {
        return p;
    } else {
        if constexpr (piece.arg == kLiteral)
            *p++ = piece.literal;
        else if constexpr (piece.arg == kAbbr)
            p = PutAbbreviation(p, t.m_month);
        else if constexpr (piece.arg == kMarker)
            p = static_cast<char*>(std::memcpy(p, t.m_hour <= 12 ? "AM" : "PM", 2)) + 2;
        else
            p = PutNumber<piece.width>(p, Number<piece.arg>(t));
        return PutPieces<Style, I + 1>(p, t);
    }
}

using StyleWriter = char* (*)(char*, DateTime);

template <int... Styles>
constexpr std::array<StyleWriter, kStyleCount> MakeWriters(std::integer_sequence<int, Styles...>) {
    return {&PutPieces<Styles>...};
}
constexpr std::array<StyleWriter, kStyleCount> kWriters =
    MakeWriters(std::make_integer_sequence<int, kStyleCount>());

} // namespace

void DateTime::ToText(CTxt& text, unsigned style) const {
    if (style >= static_cast<unsigned>(kStyleCount)) return;
    // A block with room for any style is written in place: copying a few bytes from the
    // stack costs as much as writing them.
    if (text.Capacity() >= kLongestText + 2) {
        char* block = text.Buffer();
        text.SetLength(static_cast<int>(kWriters[style](block, *this) - block));
        return;
    }
    char buffer[kLongestText + 1];
    char* end = kWriters[style](buffer, *this);
    text.Assign(buffer, static_cast<int>(end - buffer));
}

int DateTime::ToText(char* out, unsigned style) const {
    static_assert(kLongestText == kMaxTextLength);
    if (style >= static_cast<unsigned>(kStyleCount)) return -1;
    char* end = kWriters[style](out, *this);
    *end = '\0';
    return static_cast<int>(end - out);
}

void MonthName(int month, CTxt& text, int abbreviated) {
    if (month < 1 || month > 12) {
        text.Format("?%d", month);
        return;
    }
    text.Assign(abbreviated != 0 ? nsvc::calendar::kMonthAbbreviations[month - 1]
                                 : nsvc::calendar::kMonthNames[month - 1]);
}
