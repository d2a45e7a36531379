// Date-time speed, each run cycling through 64 different dates: ToText against snprintf of the
// same format and a two-digit-table formatter written for the style (the floor); AddDays and
// JulianDay against the civil day count (days_from_civil / civil_from_days) and the
// day-by-day walk; ParseDate against sscanf. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/datetime_reference.h"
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
template <class Work> void CycleDates(benchmark::State& state, Work work) {
    const auto& dates = Dates();
    size_t i = 0;
    for (auto _ : state)
        work(dates[i++ % kDates]);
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

void BM_Snprintf(benchmark::State& state) {
    const unsigned style = static_cast<unsigned>(state.range(0));
    char b[64];
    CycleDates(state, [&](const DateTime& t) {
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
        benchmark::DoNotOptimize(b);
    });
}

constexpr char kDigits[] = "00010203040506070809101112131415161718192021222324252627282930313233"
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
void BM_Floor(benchmark::State& state) {
    const unsigned style = static_cast<unsigned>(state.range(0));
    char b[64];
    CycleDates(state, [&](const DateTime& t) {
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

void BM_CivilAddDays(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CycleDates(state, [n](const DateTime& t) {
        benchmark::DoNotOptimize(CivilFromDays(DaysFromCivil(t.Year(), t.m_month, t.m_day) + n));
    });
}

// One day at a time, as the stepping rule reads.
void BM_WalkAddDays(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CycleDates(state, [n](const DateTime& t) {
        int y = t.Year(), m = t.m_month, d = t.m_day;
        for (int k = 0; k < (n < 0 ? -n : n); ++k) {
            if (n > 0 && ++d > DaysInMonth(y, m)) {
                d = 1;
                if (++m > 12) m = 1, ++y;
            } else if (n < 0 && --d == 0) {
                if (--m < 1) m = 12, --y;
                d = DaysInMonth(y, m);
            }
        }
        benchmark::DoNotOptimize(d);
    });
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
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseDate(texts[i++ % kDates].c_str()));
}

void BM_SscanfDate(benchmark::State& state) {
    const bool slashes = state.range(0) != 0;
    const std::vector<std::string> texts = DateTexts(slashes);
    size_t i = 0;
    for (auto _ : state) {
        int a = 0, b = 0, c = 0;
        std::sscanf(texts[i++ % kDates].c_str(), slashes ? "%d/%d/%d" : "%d-%d-%d", &a, &b, &c);
        benchmark::DoNotOptimize(a + b + c);
    }
}

void StyleArgs(benchmark::internal::Benchmark* b) {
    for (unsigned style : kBenchStyles)
        b->Arg(style);
}
void DayArgs(benchmark::internal::Benchmark* b) {
    for (int n : {1, 30, 365, 36500, -36500})
        b->Arg(n);
}

BENCHMARK(BM_ToText)->Apply(StyleArgs);
BENCHMARK(BM_Snprintf)->Apply(StyleArgs);
BENCHMARK(BM_Floor)->Apply(StyleArgs);
BENCHMARK(BM_AddDays)->Apply(DayArgs);
BENCHMARK(BM_CivilAddDays)->Apply(DayArgs);
BENCHMARK(BM_WalkAddDays)->Apply(DayArgs);
BENCHMARK(BM_JulianDay);
BENCHMARK(BM_CivilJulianDay);
BENCHMARK(BM_ParseDate)->Arg(0)->Arg(1);
BENCHMARK(BM_SscanfDate)->Arg(0)->Arg(1);

// Keeps each benchmark's time per iteration for the ratios printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_ns[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& ours, const std::string& anchor) const {
        auto a = m_ns.find(ours), b = m_ns.find(anchor);
        if (a == m_ns.end() || b == m_ns.end()) return;
        std::printf("  %-26s %8.1f ns  vs %-28s %10.1f ns  ratio %6.2f\n", ours.c_str(), a->second,
                    anchor.c_str(), b->second, a->second / b->second);
    }

  private:
    std::map<std::string, double> m_ns;
};

// "base/arg", the name Google Benchmark gives a run with one argument.
std::string Named(const char* base, int arg) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/%d", base, arg);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (ours / anchor; below 1 is faster):\n");
    for (unsigned style : kBenchStyles) {
        int a = static_cast<int>(style);
        reporter.PrintRatio(Named("BM_ToText", a), Named("BM_Snprintf", a));
        reporter.PrintRatio(Named("BM_ToText", a), Named("BM_Floor", a));
    }
    for (int n : {1, 30, 365, 36500, -36500}) {
        reporter.PrintRatio(Named("BM_AddDays", n), Named("BM_CivilAddDays", n));
        reporter.PrintRatio(Named("BM_AddDays", n), Named("BM_WalkAddDays", n));
    }
    reporter.PrintRatio("BM_JulianDay", "BM_CivilJulianDay");
    reporter.PrintRatio(Named("BM_ParseDate", 0), Named("BM_SscanfDate", 0));
    reporter.PrintRatio(Named("BM_ParseDate", 1), Named("BM_SscanfDate", 1));
    benchmark::Shutdown();
    return 0;
}
