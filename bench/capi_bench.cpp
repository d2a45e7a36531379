// The cost of crossing the C interface: three calls made directly in C++ ("ours") and through
// nativesvc.h ("c"), with the same inputs. The ratio printed for "c" is its time over the C++
// time (goal: at most 1.1). Each pair is checked to agree before it is timed.
#include <nativesvc/nativesvc.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nativesvc/ctxt.h>
#include <nativesvc/datetime.h>
#include <nativesvc/fields.h>
#include "ratio_report.h"

namespace {

/// Year and month pairs spread over four centuries, so no answer can be folded in advance.
struct MonthInputs {
    MonthInputs() {
        for (size_t i = 0; i < years.size(); ++i) {
            years[i] = 1900 + static_cast<int>((i * 37) % 400);
            months[i] = 1 + static_cast<int>((i * 7) % 12);
        }
    }
    std::array<int, 1024> years{};
    std::array<int, 1024> months{};
};
const MonthInputs kMonths;

/// A 100-byte record of ten comma-separated fields; the benchmarks read field 7.
const std::string kRecord = [] {
    std::string r;
    for (int i = 1; i <= 10; ++i) {
        char field[16];
        std::snprintf(field, sizeof field, "%sfield%03d", i == 1 ? "" : ",", i * 11);
        r += field;
    }
    while (r.size() < 100) r += 'x';
    return r;
}();

/// Values spread over the years a DateTime holds.
std::array<DateTime, 256> MakeValues() {
    std::array<DateTime, 256> values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i].Set(19000101 + static_cast<int>(i % 250) * 10000 +
                          static_cast<int>(i % 12 + 1) * 100 + static_cast<int>(i % 28 + 1),
                      static_cast<int>(i % 24) * 10000 + static_cast<int>(i % 60) * 100 + 7);
    return values;
}
const std::array<DateTime, 256> kValues = MakeValues();

nsvc_datetime AsC(const DateTime& d) {
    return nsvc_datetime{d.m_year, d.m_month, d.m_day, d.m_hour, d.m_minute, d.m_second};
}

[[noreturn]] void Disagree(const char* what) {
    std::fprintf(stderr, "capi_bench: C and C++ disagree on %s\n", what);
    std::exit(1);
}

void CheckAgreement() {
    for (size_t i = 0; i < kMonths.years.size(); ++i)
        if (DaysInMonth(kMonths.years[i], kMonths.months[i]) !=
            nsvc_datetime_days_in_month(kMonths.years[i], kMonths.months[i]))
            Disagree("DaysInMonth");
    char cpp[128], c[128];
    int32_t needed = 0;
    if (GetField(kRecord.c_str(), ',', 7, 7, cpp, sizeof cpp) !=
            nsvc_field_get(kRecord.c_str(), ',', 7, 7, c, sizeof c, &needed) ||
        std::strcmp(cpp, c) != 0 || std::strcmp(c, "field077") != 0 || kRecord.size() != 100)
        Disagree("the field read");
    CTxt text;
    for (const DateTime& d : kValues) {
        nsvc_datetime v = AsC(d);
        d.ToText(text, 0);
        if (nsvc_datetime_to_text(&v, 0, c, sizeof c, &needed) != text.Length() ||
            std::strcmp(c, text.Text()) != 0)
            Disagree("ToText style 0");
    }
}

void DaysInMonthCpp(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DaysInMonth(kMonths.years[i], kMonths.months[i]));
        i = (i + 1) & 1023;
    }
}
void DaysInMonthC(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nsvc_datetime_days_in_month(kMonths.years[i], kMonths.months[i]));
        i = (i + 1) & 1023;
    }
}

// A field buffer smaller than the record, as callers size one for the fields they expect.
constexpr size_t kFieldBuffer = 64;

void FieldReadCpp(benchmark::State& state) {
    char out[kFieldBuffer];
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetField(kRecord.c_str(), ',', 7, 7, out, sizeof out));
        benchmark::ClobberMemory();
    }
}
void FieldReadC(benchmark::State& state) {
    char out[kFieldBuffer];
    int32_t needed = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            nsvc_field_get(kRecord.c_str(), ',', 7, 7, out, sizeof out, &needed));
        benchmark::ClobberMemory();
    }
}

void ToTextCpp(benchmark::State& state) {
    CTxt text; // reused, as a caller formatting many values keeps one text
    size_t i = 0;
    for (auto _ : state) {
        kValues[i].ToText(text, 0);
        benchmark::DoNotOptimize(text.RawText());
        benchmark::ClobberMemory();
        i = (i + 1) & 255;
    }
}
void ToTextC(benchmark::State& state) {
    std::array<nsvc_datetime, 256> values;
    for (size_t k = 0; k < values.size(); ++k) values[k] = AsC(kValues[k]);
    char out[NSVC_DATETIME_TEXT_MAX];
    int32_t needed = 0;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nsvc_datetime_to_text(&values[i], 0, out, sizeof out, &needed));
        benchmark::ClobberMemory();
        i = (i + 1) & 255;
    }
}

BENCHMARK(DaysInMonthCpp)->Name("DaysInMonth/ours")->Repetitions(5);
BENCHMARK(DaysInMonthC)->Name("DaysInMonth/c")->Repetitions(5);
BENCHMARK(FieldReadCpp)->Name("FieldRead100/ours")->Repetitions(5);
BENCHMARK(FieldReadC)->Name("FieldRead100/c")->Repetitions(5);
BENCHMARK(ToTextCpp)->Name("ToTextStyle0/ours")->Repetitions(5);
BENCHMARK(ToTextC)->Name("ToTextStyle0/c")->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    CheckAgreement();
    return nsvc::bench::RunWithRatios(argc, argv);
}
