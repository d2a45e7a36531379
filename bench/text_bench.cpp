// GetField against the test oracle's reading of the rules (cut into pieces, then pick), a
// memchr/string_view loop and absl::StrSplit; CTxt::Append against std::string::append and a
// reserve-once floor.
#include <benchmark/benchmark.h>

#include <absl/strings/str_split.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ratio_report.h"
#include "support/field_oracle.h"
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace {

struct FieldCase {
    const char* name;
    std::string record;
    char separator;
    int from, to;
};

std::string Record100() {
    std::string r;
    for (int i = 0; r.size() < 100; ++i) r.append("field").append(std::to_string(i)).push_back(',');
    r.resize(99);
    return r;
}

std::string Record10k() {
    std::string r;
    for (int i = 1; i <= 999; ++i) {
        r.append("f").append(std::to_string(1000 + i)).append("xxxx");
        if (i < 999) r.push_back(',');
    }
    return r;
}

const std::vector<FieldCase>& Cases() {
    static const std::vector<FieldCase> cases = {
        {"keypath_last", "Software\\Vendor\\Tool", '\\', -1, -1},
        {"date_k1", "01/05/2024", '/', 1, 1},
        {"date_k2", "01/05/2024", '/', 2, 2},
        {"date_k3", "01/05/2024", '/', 3, 3},
        {"rec100_k3", Record100(), ',', 3, 3},
        {"rec100_last", Record100(), ',', -1, -1},
        {"rec100_2_to_end", Record100(), ',', 2, 99},
        {"rec10k_k500", Record10k(), ',', 500, 500},
        {"rec10k_last", Record10k(), ',', -1, -1},
        {"rec10k_minus500", Record10k(), ',', -500, -500},
        {"blanks_k3", "  alpha   beta  gamma     delta epsilon   ", ' ', 3, 3},
    };
    return cases;
}

// The k-th field (k > 0) or the k-th from the end (k < 0) by byte search on a string_view.
std::string_view ViewField(std::string_view record, char separator, int k) {
    if (k > 0) {
        size_t start = 0;
        for (int i = 1; i < k; ++i) {
            size_t at = record.find(separator, start);
            if (at == std::string_view::npos) return {};
            start = at + 1;
        }
        size_t end = record.find(separator, start);
        return record.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    size_t end = record.size();
    for (int i = -1; i > k; --i) {
        size_t at = record.rfind(separator, end - 1);
        if (at == std::string_view::npos) return {};
        end = at;
    }
    size_t at = end == 0 ? std::string_view::npos : record.rfind(separator, end - 1);
    size_t start = at == std::string_view::npos ? 0 : at + 1;
    return record.substr(start, end - start);
}

void Ours(benchmark::State& state, const FieldCase* c) {
    char out[10000];
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetField(c->record.c_str(), c->separator, c->from, c->to, out, sizeof out));
        benchmark::ClobberMemory();
    }
}

void SplitThenPick(benchmark::State& state, const FieldCase* c) {
    char out[10000];
    for (auto _ : state) {
        benchmark::DoNotOptimize(nsvc::test::OracleGetField(c->record.c_str(), c->separator, c->from,
                                                            c->to, out, sizeof out));
        benchmark::ClobberMemory();
    }
}

void Memchr(benchmark::State& state, const FieldCase* c) {
    char out[10000];
    for (auto _ : state) {
        // The same input as ours: a terminated text whose length is not known beforehand.
        std::string_view f = ViewField(std::string_view(c->record.c_str()), c->separator, c->from);
        std::memcpy(out, f.data(), f.size());
        out[f.size()] = '\0';
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void AbslSplit(benchmark::State& state, const FieldCase* c) {
    char out[10000];
    for (auto _ : state) {
        std::vector<absl::string_view> parts;
        if (c->separator == ' ')
            parts = absl::StrSplit(c->record, ' ', absl::SkipEmpty());
        else
            parts = absl::StrSplit(c->record, c->separator);
        int n = static_cast<int>(parts.size());
        int k = c->from > 0 ? c->from - 1 : n + c->from;
        absl::string_view f = k >= 0 && k < n ? parts[k] : absl::string_view();
        std::memcpy(out, f.data(), f.size());
        out[f.size()] = '\0';
        benchmark::DoNotOptimize(out);
    }
}

constexpr int kChunk = 20000;

void AppendOurs(benchmark::State& state) {
    std::string chunk(kChunk, 'x');
    const int64_t total = state.range(0);
    for (auto _ : state) {
        CTxt text;
        for (int64_t n = 0; n < total; n += kChunk) text.Append(chunk.c_str(), kChunk);
        benchmark::DoNotOptimize(text.RawText());
    }
    state.SetBytesProcessed(state.iterations() * total);
}

void AppendStdString(benchmark::State& state) {
    std::string chunk(kChunk, 'x');
    const int64_t total = state.range(0);
    for (auto _ : state) {
        std::string text;
        for (int64_t n = 0; n < total; n += kChunk) text.append(chunk);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * total);
}

void AppendFloor(benchmark::State& state) {
    std::string chunk(kChunk, 'x');
    const int64_t total = state.range(0);
    for (auto _ : state) {
        char* block = static_cast<char*>(std::malloc(static_cast<size_t>(total + kChunk + 2)));
        int64_t length = 0;
        for (; length < total; length += kChunk) std::memcpy(block + length, chunk.data(), kChunk);
        block[length] = '\0';
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetBytesProcessed(state.iterations() * total);
}

void Small16Ours(benchmark::State& state) {
    for (auto _ : state) {
        CTxt text;
        for (int i = 0; i < 1000000; ++i) text.Append("0123456789abcdef", 16);
        benchmark::DoNotOptimize(text.RawText());
    }
}

void Small16StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < 1000000; ++i) text.append("0123456789abcdef", 16);
        benchmark::DoNotOptimize(text.data());
    }
}

void RegisterAll() {
    for (const FieldCase& c : Cases()) {
        std::string group = std::string("GetField_") + c.name;
        benchmark::RegisterBenchmark((group + "/ours").c_str(), Ours, &c);
        benchmark::RegisterBenchmark((group + "/split_then_pick").c_str(), SplitThenPick, &c);
        if (c.from == c.to) {
            benchmark::RegisterBenchmark((group + "/memchr").c_str(), Memchr, &c);
            benchmark::RegisterBenchmark((group + "/absl_split").c_str(), AbslSplit, &c);
        }
    }
    for (int mib : {1, 10, 100}) {
        std::string group = "Append_20000B_to_" + std::to_string(mib) + "MiB";
        int64_t total = int64_t{mib} << 20;
        benchmark::RegisterBenchmark((group + "/ours").c_str(), AppendOurs)->Arg(total)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/std_string").c_str(), AppendStdString)->Arg(total)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/floor").c_str(), AppendFloor)->Arg(total)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Append_1e6x16B/ours", Small16Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Append_1e6x16B/std_string", Small16StdString)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    RegisterAll();
    return nsvc::bench::RunWithRatios(argc, argv);
}
