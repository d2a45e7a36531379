// Date-time speed, each run cycling through 64 different dates: ToText against snprintf of the
// same format and a two-digit-table formatter written for the style (the floor); AddDays and
// JulianDay against the civil day count (days_from_civil / civil_from_days) and the
// day-by-day walk; ParseDate against sscanf (no checks) and std::from_chars with the same range
// checks as ours. Before timing, every anchor must give ours's result for each of the 64 dates
// (and from_chars ours's code for each refused date). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/datetime_reference.h"
#include "ratio_report.h"
#include <nativesvc/datetime.h>
#include <nativesvc/dateparse.h>

namespace {

using nsvc::test::CivilFromDays;
using nsvc::test::DateTimeFromDays;
using nsvc::test::DaysFromCivil;
using nsvc::test::kJulianDayOf1970;

constexpr int kDates = 64;

const std::vector<DateTime>& Dates() {
    static const std::vector<DateTime> dates = [] {
        std::mt19937 rng(64);
        std::uniform_int_distribution<int> day(DaysFromCivil(1950, 1, 1),
                                               DaysFromCivil(2100, 1, 1));
        std::uniform_int_distribution<int> second(0, 86399);
        std::vector<DateTime> out;
        for (int i = 0; i < kDates; ++i) {
            int s = second(rng);
            out.push_back(DateTimeFromDays(day(rng), s / 3600, s / 60 % 60, s % 60));
        }
        return out;
    }();
    return dates;
}

// Runs `work` on the next of the 64 dates in each iteration.
template <class Work>
void CycleDates(benchmark::State& state, Work work) {
    const auto& dates = Dates();
    size_t i = 0;
    for (auto _ : state) work(dates[i++ % kDates]);
}

const unsigned kBenchStyles[] = {0, 9, 16, 18, 28};
const char* const kAbbr[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// ---- ToText and its anchors

void BM_ToText(benchmark::State& state) {
    const unsigned style = static_cast<unsigned>(state.range(0));
    CTxt text;
    text.Reserve(64);
    const char* block = text.RawText();
    int64_t blocks = 0;
    CycleDates(state, [&](const DateTime& t) {
        t.ToText(text, style);
        benchmark::DoNotOptimize(text.RawText());
        if (text.RawText() != block) {
            ++blocks;
            block = text.RawText();
        }
    });
    state.counters["new_blocks"] = static_cast<double>(blocks);
}

void SnprintfStyle(const DateTime& t, unsigned style, char (&b)[64]) {
    int Y = t.Year(), M = t.m_month, D = t.m_day, h = t.m_hour, m = t.m_minute, s = t.m_second;
    const size_t n = sizeof b;
    // clang-format off
        switch (style) {
        case 0: std::snprintf(b, n, "%04d%02d%02d %02d:%02d:%02d", Y, M, D, h, m, s); break;
        case 9: std::snprintf(b, n, "%d/%d/%04d %02d:%02d:%02d", M, D, Y, h, m, s); break;
        case 16: std::snprintf(b, n, "%02d/%02d/%04d %02d:%02d:%02d%s", M, D, Y,
                               h <= 12 ? h : h - 12, m, s, h <= 12 ? "AM" : "PM"); break;
        case 18: std::snprintf(b, n, "%d/%d/%04d,%02d:%02d:%02d", M, D, Y, h, m, s); break;
        default: std::snprintf(b, n, "%s+%d%%2C+%04d", kAbbr[M - 1], D, Y); break;
        }
    // clang-format on
}

void BM_Snprintf(benchmark::State& state) {
    const unsigned style = static_cast<unsigned>(state.range(0));
    char b[64];
    CycleDates(state, [&](const DateTime& t) {
        SnprintfStyle(t, style, b);
        benchmark::DoNotOptimize(b);
    });
}

constexpr char kDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

char* Two(char* p, int v) {
    std::memcpy(p, kDigits + 2 * v, 2);
    return p + 2;
}
char* Unpadded(char* p, int v) {
    if (v >= 10) return Two(p, v);
    *p = static_cast<char>('0' + v);
    return p + 1;
}
char* Four(char* p, int v) {
    return Two(Two(p, v / 100), v % 100);
}
char* Put(char* p, char c) {
    *p = c;
    return p + 1;
}
char* Clock(char* p, int h, int m, int s) {
    return Two(Put(Two(Put(Two(p, h), ':'), m), ':'), s);
}

// The floor: each style written by hand for valid values with the same digit table.
void FloorStyle(const DateTime& t, unsigned style, char (&b)[64]) {
    int Y = t.Year(), M = t.m_month, D = t.m_day, h = t.m_hour;
    char* p = b;
    if (style == 0) {
        p = Clock(Put(Two(Two(Four(p, Y), M), D), ' '), h, t.m_minute, t.m_second);
    } else if (style == 9 || style == 18) {
        p = Four(Put(Unpadded(Put(Unpadded(p, M), '/'), D), '/'), Y);
        p = Clock(Put(p, style == 9 ? ' ' : ','), h, t.m_minute, t.m_second);
    } else if (style == 16) {
        p = Four(Put(Two(Put(Two(p, M), '/'), D), '/'), Y);
        p = Clock(Put(p, ' '), h <= 12 ? h : h - 12, t.m_minute, t.m_second);
        p = Put(Put(p, h <= 12 ? 'A' : 'P'), 'M');
    } else {
        std::memcpy(p, kAbbr[M - 1], 3);
        p = Four(Put(Put(Put(Put(Unpadded(Put(p + 3, '+'), D), '%'), '2'), 'C'), '+'), Y);
    }
    *p = '\0';
}

void BM_Floor(benchmark::State& state) {
    const unsigned style = static_cast<unsigned>(state.range(0));
    char b[64];
    CycleDates(state, [&](const DateTime& t) {
        FloorStyle(t, style, b);
        benchmark::DoNotOptimize(b);
    });
}

// ---- AddDays, JulianDay and their anchors

void BM_AddDays(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CycleDates(state, [n](DateTime t) {
        t.AddDays(n);
        benchmark::DoNotOptimize(t);
    });
}

// The value's range, 1900-01-01 to 2155-12-31: a step past either end stops there.
constexpr int kFirstDay = DaysFromCivil(1900, 1, 1);
constexpr int kLastDay = DaysFromCivil(2155, 12, 31);

// The civil day count, kept inside the range. \returns yyyymmdd.
int CivilDays(const DateTime& t, int n) {
    int day = DaysFromCivil(t.Year(), t.m_month, t.m_day) + n;
    const auto c = CivilFromDays(day < kFirstDay ? kFirstDay : day > kLastDay ? kLastDay : day);
    return c.year * 10000 + static_cast<int>(c.month * 100 + c.day);
}

void BM_CivilAddDays(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CycleDates(state, [n](const DateTime& t) { benchmark::DoNotOptimize(CivilDays(t, n)); });
}

// One day at a time, as the stepping rule reads. \returns yyyymmdd.
int WalkDays(const DateTime& t, int n) {
    int y = t.Year(), m = t.m_month, d = t.m_day;
    for (int k = 0; k < (n < 0 ? -n : n); ++k) {
        if (n > 0 && y == 2155 && m == 12 && d == 31) break; // the ends of the range
        if (n < 0 && y == 1900 && m == 1 && d == 1) break;
        if (n > 0 && ++d > DaysInMonth(y, m)) {
            d = 1;
            if (++m > 12) m = 1, ++y;
        } else if (n < 0 && --d == 0) {
            if (--m < 1) m = 12, --y;
            d = DaysInMonth(y, m);
        }
    }
    return y * 10000 + m * 100 + d;
}

void BM_WalkAddDays(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CycleDates(state, [n](const DateTime& t) { benchmark::DoNotOptimize(WalkDays(t, n)); });
}

void BM_JulianDay(benchmark::State& state) {
    CycleDates(state, [](const DateTime& t) { benchmark::DoNotOptimize(t.JulianDay()); });
}

void BM_CivilJulianDay(benchmark::State& state) {
    CycleDates(state, [](const DateTime& t) {
        benchmark::DoNotOptimize(DaysFromCivil(t.Year(), t.m_month, t.m_day) + kJulianDayOf1970);
    });
}

// ---- ParseDate and its anchor

// The 64 dates as 'yyyy-mm-dd' or, with slashes, as 'm/d/yy'.
std::vector<std::string> DateTexts(bool slashes) {
    std::vector<std::string> texts;
    for (const DateTime& t : Dates()) {
        char buffer[32];
        if (slashes)
            std::snprintf(buffer, sizeof buffer, "%d/%d/%02d", t.m_month, t.m_day, t.Year() % 100);
        else
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.Year(), t.m_month, t.m_day);
        texts.push_back(buffer);
    }
    return texts;
}

void BM_ParseDate(benchmark::State& state) {
    const std::vector<std::string> texts = DateTexts(state.range(0) != 0);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ParseDate(texts[i++ % kDates].c_str()));
}

// The date integer by sscanf: yyyy-mm-dd, or m/d/yy with the two-digit year read as the
// library reads it (below 70: 20yy, else 19yy).
int SscanfDate(const char* text, bool slashes) {
    int a = 0, b = 0, c = 0;
    if (!slashes) {
        std::sscanf(text, "%d-%d-%d", &a, &b, &c);
        return a * 10000 + b * 100 + c;
    }
    std::sscanf(text, "%d/%d/%d", &a, &b, &c);
    int year = c < 70 ? c + 2000 : c < 100 ? c + 1900 : c;
    return year * 10000 + a * 100 + b;
}

void BM_SscanfDate(benchmark::State& state) {
    const bool slashes = state.range(0) != 0;
    const std::vector<std::string> texts = DateTexts(slashes);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SscanfDate(texts[i++ % kDates].c_str(), slashes));
}

// The date integer by std::from_chars, with ours's checks: the year 1900..2999 (two digits
// widened: below 70 20yy, else 19yy), the month 1..12 and the day within it; else -1, -2 or -3
// for the year, month or day. The three fields are yyyy-mm-dd, or m/d/yy with slashes.
int FromCharsDate(const char* text, bool slashes) {
    const char separator = slashes ? '/' : '-';
    const char* end = text + std::strlen(text);
    int fields[3] = {};
    const char* at = text;
    for (int i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(at, end, fields[i]);
        if (error != std::errc()) fields[i] = 0;
        at = next;
        if (i < 2) {
            if (at == end || *at != separator) return slashes ? -2 : -1;
            ++at;
        }
    }
    int year = slashes ? fields[2] : fields[0];
    int month = slashes ? fields[0] : fields[1];
    int day = slashes ? fields[1] : fields[2];
    if (year < 70) year += 2000;
    if (year < 100) year += 1900;
    if (year < 1900 || year > 2999) return -1;
    if (month < 1 || month > 12) return -2;
    if (day < 1 || day > DaysInMonth(year, month)) return -3;
    return year * 10000 + month * 100 + day;
}

void BM_FromCharsDate(benchmark::State& state) {
    const bool slashes = state.range(0) != 0;
    const std::vector<std::string> texts = DateTexts(slashes);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FromCharsDate(texts[i++ % kDates].c_str(), slashes));
}

int YearMonthDay(const DateTime& t) {
    return t.Year() * 10000 + t.m_month * 100 + t.m_day;
}

std::string StyleGroup(unsigned style) {
    return "ToText_style" + std::to_string(style);
}
std::string DaysGroup(int n) {
    return "AddDays_" + (n < 0 ? "minus" + std::to_string(-n) : std::to_string(n));
}
std::string ParseGroup(int slashes) {
    return slashes ? "ParseDate_m_d_yy" : "ParseDate_yyyy_mm_dd";
}

// Before timing: for every one of the 64 dates each anchor gives ours's result.
void CheckAll() {
    using nsvc::bench::Agree;
    for (const DateTime& t : Dates()) {
        for (unsigned style : kBenchStyles) {
            CTxt ours;
            t.ToText(ours, style);
            char b[64];
            SnprintfStyle(t, style, b);
            Agree(StyleGroup(style), "snprintf", std::string(ours.Text()), std::string(b));
            FloorStyle(t, style, b);
            Agree(StyleGroup(style), "floor", std::string(ours.Text()), std::string(b));
        }
        for (int n : {1, 30, 365, 36500, -36500}) {
            DateTime later = t;
            later.AddDays(n);
            Agree(DaysGroup(n), "civil", YearMonthDay(later), CivilDays(t, n));
            Agree(DaysGroup(n), "walk", YearMonthDay(later), WalkDays(t, n));
        }
        Agree("JulianDay", "civil", t.JulianDay(),
              DaysFromCivil(t.Year(), t.m_month, t.m_day) + kJulianDayOf1970);
    }
    for (int slashes : {0, 1})
        for (const std::string& text : DateTexts(slashes != 0)) {
            Agree(ParseGroup(slashes), "sscanf", ParseDate(text.c_str()),
                  SscanfDate(text.c_str(), slashes != 0));
            Agree(ParseGroup(slashes), "from_chars", ParseDate(text.c_str()),
                  FromCharsDate(text.c_str(), slashes != 0));
        }
    // The range checks are the same: every refused date gets the same code.
    struct {
        const char* text;
        bool slashes;
    } refused[] = {{"1899-12-31", false}, {"3000-01-01", false}, {"2023-00-10", false},
                   {"2023-13-10", false}, {"2023-02-29", false}, {"2024-04-31", false},
                   {"2/30/24", true},     {"13/1/24", true},     {"0/5/99", true},
                   {"2/29/23", true},     {"6/0/70", true}};
    for (const auto& r : refused)
        Agree(ParseGroup(r.slashes), std::string("from_chars on ") + r.text, ParseDate(r.text),
              FromCharsDate(r.text, r.slashes));
}

void RegisterAll() {
    using Fn = void (*)(benchmark::State&);
    auto add = [](const std::string& group, const char* who, Fn fn, int64_t arg) {
        benchmark::RegisterBenchmark((group + "/" + who).c_str(), fn)->Arg(arg);
    };
    for (unsigned style : kBenchStyles) {
        add(StyleGroup(style), "ours", BM_ToText, style);
        add(StyleGroup(style), "snprintf", BM_Snprintf, style);
        add(StyleGroup(style), "floor", BM_Floor, style);
    }
    for (int n : {1, 30, 365, 36500, -36500}) {
        add(DaysGroup(n), "ours", BM_AddDays, n);
        add(DaysGroup(n), "civil", BM_CivilAddDays, n);
        add(DaysGroup(n), "walk", BM_WalkAddDays, n);
    }
    benchmark::RegisterBenchmark("JulianDay/ours", BM_JulianDay);
    benchmark::RegisterBenchmark("JulianDay/civil", BM_CivilJulianDay);
    for (int slashes : {0, 1}) {
        add(ParseGroup(slashes), "ours", BM_ParseDate, slashes);
        add(ParseGroup(slashes), "sscanf", BM_SscanfDate, slashes);
        add(ParseGroup(slashes), "from_chars", BM_FromCharsDate, slashes);
    }
}

} // namespace

int main(int argc, char** argv) {
    CheckAll();
    RegisterAll();
    return nsvc::bench::RunWithRatios(argc, argv);
}
