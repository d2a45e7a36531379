// GetField against the test oracle's reading of the rules (cut into pieces, then pick), a
// memchr/string_view loop and absl::StrSplit iterated lazily to the field sought (and, to show
// what that changed, drained into a vector first); CTxt::Append against std::string::append and
// a reserve-once floor. Every case first checks that all of them give the same text.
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

// With the blank separator a run of blanks parts two fields, the run's last blank opening the
// next one: a field keeps all but one of the blanks that follow it ("a  b": field 1 is "a ").
// The end of the field that starts at \p start: the last blank of the run after it.
size_t BlankFieldEnd(std::string_view record, size_t start) {
    size_t blank = record.find(' ', start);
    if (blank == std::string_view::npos) return record.size();
    size_t next = record.find_first_not_of(' ', blank);
    return (next == std::string_view::npos ? record.size() : next) - 1;
}

// The k-th field (k > 0) of a blank-separated record, leading blanks skipped.
std::string_view BlankField(std::string_view record, int k) {
    size_t start = record.find_first_not_of(' ');
    for (int i = 1; i < k && start != std::string_view::npos; ++i) {
        size_t blank = record.find(' ', start);
        start = blank == std::string_view::npos ? blank : record.find_first_not_of(' ', blank);
    }
    if (start == std::string_view::npos) return {};
    return record.substr(start, BlankFieldEnd(record, start) - start);
}

// The k-th field (k > 0) or the k-th from the end (k < 0) by byte search on a string_view.
std::string_view ViewField(std::string_view record, char separator, int k) {
    if (separator == ' ') return BlankField(record, k);
    if (k > 0) {
        size_t start = 0;
        for (int i = 1; i < k; ++i) {
            size_t at = record.find(separator, start);
            if (at == std::string_view::npos) return {};
            start = at + 1;
        }
        size_t end = record.find(separator, start);
        return record.substr(start,
                             end == std::string_view::npos ? std::string_view::npos : end - start);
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

// The k-th piece (k > 0), or the k-th from the end (k < 0, the last |k| pieces kept in a
// ring), of a lazily iterated split: nothing is stored beyond what is sought.
template <class Split>
absl::string_view NthPiece(Split split, int k, std::vector<absl::string_view>& ring) {
    int i = 0;
    if (k > 0) {
        for (absl::string_view piece : split)
            if (++i == k) return piece;
        return {};
    }
    const int keep = -k;
    for (absl::string_view piece : split) ring[i++ % keep] = piece;
    return i >= keep ? ring[i % keep] : absl::string_view();
}

absl::string_view AbslField(const FieldCase& c, std::vector<absl::string_view>& ring) {
    if (c.separator != ' ') return NthPiece(absl::StrSplit(c.record, c.separator), c.from, ring);
    // Blank runs part fields: split skipping the empty pieces, then keep all but one of the
    // blanks that follow the piece, as the field's rule does.
    absl::string_view piece =
        NthPiece(absl::StrSplit(c.record, ' ', absl::SkipEmpty()), c.from, ring);
    if (piece.empty()) return piece;
    size_t start = static_cast<size_t>(piece.data() - c.record.data());
    return absl::string_view(piece.data(), BlankFieldEnd(c.record, start) - start);
}

std::string OursText(const FieldCase& c) {
    static char out[10000];
    return GetField(c.record.c_str(), c.separator, c.from, c.to, out, sizeof out) < 0 ? "(error)"
                                                                                      : out;
}

void Ours(benchmark::State& state, const FieldCase* c) {
    char out[10000];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetField(c->record.c_str(), c->separator, c->from, c->to, out, sizeof out));
        benchmark::ClobberMemory();
    }
}

void SplitThenPick(benchmark::State& state, const FieldCase* c) {
    char out[10000];
    for (auto _ : state) {
        benchmark::DoNotOptimize(nsvc::test::OracleGetField(c->record.c_str(), c->separator,
                                                            c->from, c->to, out, sizeof out));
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
    std::vector<absl::string_view> ring(c->from < 0 ? static_cast<size_t>(-c->from) : 0);
    for (auto _ : state) {
        absl::string_view f = AbslField(*c, ring);
        std::memcpy(out, f.data(), f.size());
        out[f.size()] = '\0';
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

// The former anchor, kept to show what the lazy iteration changed: the whole split drained
// into a vector first, then the field picked from it.
absl::string_view AbslVectorField(const FieldCase& c) {
    std::vector<absl::string_view> parts;
    if (c.separator == ' ')
        parts = absl::StrSplit(c.record, ' ', absl::SkipEmpty());
    else
        parts = absl::StrSplit(c.record, c.separator);
    int n = static_cast<int>(parts.size());
    int k = c.from > 0 ? c.from - 1 : n + c.from;
    absl::string_view piece = k >= 0 && k < n ? parts[static_cast<size_t>(k)] : absl::string_view();
    if (c.separator != ' ' || piece.empty()) return piece;
    size_t start = static_cast<size_t>(piece.data() - c.record.data());
    return absl::string_view(piece.data(), BlankFieldEnd(c.record, start) - start);
}

void AbslToVector(benchmark::State& state, const FieldCase* c) {
    char out[10000];
    for (auto _ : state) {
        absl::string_view f = AbslVectorField(*c);
        std::memcpy(out, f.data(), f.size());
        out[f.size()] = '\0';
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

// Before timing: the split-then-pick reading, and for single fields the memchr loop and absl, give
// the text that ours gives.
void CheckFieldCase(const std::string& group, const FieldCase& c) {
    std::string ours = OursText(c);
    char out[10000];
    int n =
        nsvc::test::OracleGetField(c.record.c_str(), c.separator, c.from, c.to, out, sizeof out);
    nsvc::bench::Agree(group, "split_then_pick", ours,
                       n < 0 ? std::string("(error)") : std::string(out));
    if (c.from != c.to) return;
    nsvc::bench::Agree(group, "memchr", ours,
                       std::string(ViewField(c.record, c.separator, c.from)));
    std::vector<absl::string_view> ring(c.from < 0 ? static_cast<size_t>(-c.from) : 0);
    nsvc::bench::Agree(group, "absl_split", ours, std::string(AbslField(c, ring)));
    nsvc::bench::Agree(group, "absl_to_vector", ours, std::string(AbslVectorField(c)));
}

constexpr int kChunk = 20000;

// Each way of appending \p count chunks of \p chunkSize bytes; the check compares what they
// built, the benchmarks time building it.
std::string BuildOurs(const std::string& chunk, int64_t count) {
    CTxt text;
    for (int64_t n = 0; n < count; ++n) text.Append(chunk.c_str(), static_cast<int>(chunk.size()));
    benchmark::DoNotOptimize(text.RawText());
    return std::string(text.Text(), static_cast<size_t>(text.Length()));
}

std::string BuildStdString(const std::string& chunk, int64_t count) {
    std::string text;
    for (int64_t n = 0; n < count; ++n) text.append(chunk);
    benchmark::DoNotOptimize(text.data());
    return text;
}

std::string BuildFloor(const std::string& chunk, int64_t count) {
    const size_t size = chunk.size() * static_cast<size_t>(count);
    char* block = static_cast<char*>(std::malloc(size + 1));
    for (int64_t n = 0; n < count; ++n)
        std::memcpy(block + n * chunk.size(), chunk.data(), chunk.size());
    block[size] = '\0';
    benchmark::DoNotOptimize(block);
    std::string text(block, size);
    std::free(block);
    return text;
}

// A chunk that differs from its neighbours, so an append in the wrong place shows.
std::string Chunk(size_t size) {
    std::string chunk(size, 'x');
    for (size_t i = 0; i < size; i += 97) chunk[i] = static_cast<char>('a' + i % 26);
    return chunk;
}

void CheckAppend(const std::string& group, size_t chunkSize, int64_t count) {
    std::string chunk = Chunk(chunkSize);
    std::string ours = BuildOurs(chunk, count);
    auto same = [&](const std::string& theirs) {
        return theirs == ours ? "the same text" : "another text";
    };
    nsvc::bench::Agree(group, "std_string", std::string("the same text"),
                       std::string(same(BuildStdString(chunk, count))));
    nsvc::bench::Agree(group, "floor", std::string("the same text"),
                       std::string(same(BuildFloor(chunk, count))));
}

void AppendOurs(benchmark::State& state) {
    std::string chunk = Chunk(static_cast<size_t>(state.range(0)));
    const int64_t count = state.range(1);
    for (auto _ : state) {
        CTxt text;
        for (int64_t n = 0; n < count; ++n)
            text.Append(chunk.c_str(), static_cast<int>(chunk.size()));
        benchmark::DoNotOptimize(text.RawText());
    }
    state.SetBytesProcessed(state.iterations() * count * state.range(0));
}

void AppendStdString(benchmark::State& state) {
    std::string chunk = Chunk(static_cast<size_t>(state.range(0)));
    const int64_t count = state.range(1);
    for (auto _ : state) {
        std::string text;
        for (int64_t n = 0; n < count; ++n) text.append(chunk);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * count * state.range(0));
}

// One block of the final size taken up front, the chunks copied into it.
void AppendFloor(benchmark::State& state) {
    std::string chunk = Chunk(static_cast<size_t>(state.range(0)));
    const int64_t count = state.range(1);
    const size_t size = chunk.size() * static_cast<size_t>(count);
    for (auto _ : state) {
        char* block = static_cast<char*>(std::malloc(size + 1));
        for (int64_t n = 0; n < count; ++n)
            std::memcpy(block + n * chunk.size(), chunk.data(), chunk.size());
        block[size] = '\0';
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void RegisterAll() {
    for (const FieldCase& c : Cases()) {
        std::string group = std::string("GetField_") + c.name;
        CheckFieldCase(group, c);
        benchmark::RegisterBenchmark((group + "/ours").c_str(), Ours, &c);
        benchmark::RegisterBenchmark((group + "/split_then_pick").c_str(), SplitThenPick, &c);
        if (c.from == c.to) {
            benchmark::RegisterBenchmark((group + "/memchr").c_str(), Memchr, &c);
            benchmark::RegisterBenchmark((group + "/absl_split").c_str(), AbslSplit, &c);
            benchmark::RegisterBenchmark((group + "/absl_to_vector").c_str(), AbslToVector, &c);
        }
    }
    struct {
        std::string group;
        int64_t chunk, count;
    } appends[] = {
        {"Append_20000B_to_1MiB", kChunk, (int64_t{1} << 20) / kChunk + 1},
        {"Append_20000B_to_10MiB", kChunk, (int64_t{10} << 20) / kChunk + 1},
        {"Append_20000B_to_100MiB", kChunk, (int64_t{100} << 20) / kChunk + 1},
        {"Append_1e6x16B", 16, 1000000},
    };
    for (const auto& a : appends) {
        CheckAppend(a.group, static_cast<size_t>(a.chunk), a.count);
        using Fn = void (*)(benchmark::State&);
        const std::pair<const char*, Fn> ways[] = {
            {"ours", AppendOurs}, {"std_string", AppendStdString}, {"floor", AppendFloor}};
        for (const auto& [who, fn] : ways)
            benchmark::RegisterBenchmark((a.group + "/" + who).c_str(), fn)
                ->Args({a.chunk, a.count})
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    RegisterAll();
    return nsvc::bench::RunWithRatios(argc, argv);
}
