// HTTP GET speed and memory against an in-process loopback server serving bodies of 1 KB,
// 1 MiB, 10 MiB and 100 MiB: HttpGet side by side with libcurl's easy interface (a fresh handle
// a call) appending to a std::string, and the floor: a raw socket whose answer is received into
// a block reserved up front. Peak memory is the resident high-water mark of one call over the
// memory in use before it. Every call takes a new block for its body (the text's, the string's
// or the floor's), so every one of them pays for fresh memory. Prints the ratios at the end.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nativesvc/httpget.h>
#include <nativesvc/settings.h>
#include "loopback/httpserver.h"

namespace {

using nsvc::loopback::HttpAnswer;
using nsvc::loopback::LoopbackHttpServer;

constexpr int64_t kSizes[] = {1000, 1 << 20, 10 << 20, 100 << 20};

LoopbackHttpServer& Server() {
    static LoopbackHttpServer* server = [] {
        auto* s = new LoopbackHttpServer;
        for (int64_t size : kSizes) {
            HttpAnswer a;
            a.headers = {"Content-Type: text/plain"};
            a.body = "The quick brown fox jumps over the lazy dog, 0123456789.\n";
            a.bodySize = static_cast<size_t>(size);
            s->Answer("/body/" + std::to_string(size), a);
        }
        return s;
    }();
    return *server;
}

std::string UrlOf(int64_t size) {
    return Server().Url("/body/" + std::to_string(size));
}

// ---- the three ways to fetch a body

size_t FetchHttpGet(const std::string& url) {
    CTxt text;
    if (HttpGet(url.c_str(), text) != 0) return 0;
    return static_cast<size_t>(text.Length());
}

size_t AppendToString(char* data, size_t, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, n);
    return n;
}

size_t FetchCurl(const std::string& url) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK ? body.size() : 0;
}

// One GET on a plain socket; the whole answer (headers and body) lands in a reserved block.
size_t FetchRaw(int port, const std::string& path, char* block, size_t blockSize) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return 0;
    }
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/*\r\n\r\n";
    if (send(s, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        close(s);
        return 0;
    }
    size_t got = 0;
    for (;;) {
        ssize_t n = recv(s, block + got, blockSize - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(s);
    return got;
}

// ---- peak memory: the resident high-water mark, reset before the call

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// The resident memory one call of `fetch` adds at its peak, in bytes (-1 when it cannot be told).
double PeakOverhead(const std::function<void()>& fetch) {
    malloc_trim(0); // memory freed by earlier calls leaves, so the call's own shows
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the high-water mark
    long before = StatusKiB("VmRSS:");
    fetch();
    long peak = StatusKiB("VmHWM:");
    if (before < 0 || peak < 0) return -1;
    return static_cast<double>(peak - before) * 1024.0;
}

template <class Fetch> void Run(benchmark::State& state, Fetch fetch) {
    int64_t size = state.range(0);
    size_t got = 0;
    for (auto _ : state) {
        got = fetch(size);
        if (got < static_cast<size_t>(size)) {
            state.SkipWithError("short body");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    if (size >= (10 << 20))
        state.counters["peak_over_body"] =
            PeakOverhead([&] { fetch(size); }) / static_cast<double>(size);
}

void BM_HttpGet(benchmark::State& state) {
    Run(state, [](int64_t size) { return FetchHttpGet(UrlOf(size)); });
}

void BM_CurlEasyString(benchmark::State& state) {
    Run(state, [](int64_t size) { return FetchCurl(UrlOf(size)); });
}

// Each call reserves its block first (untouched, as a text's room is), then receives into it.
void BM_RawRecvFloor(benchmark::State& state) {
    Run(state, [](int64_t n) {
        std::unique_ptr<char[]> block(new char[static_cast<size_t>(n) + 4096]);
        size_t got = FetchRaw(Server().Port(), "/body/" + std::to_string(n), block.get(),
                              static_cast<size_t>(n) + 4096);
        benchmark::DoNotOptimize(block.get());
        return got >= static_cast<size_t>(n) ? static_cast<size_t>(n) : 0; // headers included
    });
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : kSizes)
        b->Arg(size);
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_HttpGet)->Apply(Sizes);
BENCHMARK(BM_CurlEasyString)->Apply(Sizes);
BENCHMARK(BM_RawRecvFloor)->Apply(Sizes);

// Keeps each run's time per iteration and counters for the ratios printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            m_us[run.benchmark_name()] = run.GetAdjustedRealTime();
            auto peak = run.counters.find("peak_over_body");
            if (peak != run.counters.end()) m_peak[run.benchmark_name()] = peak->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& ours, const std::string& anchor, const char* goal) const {
        auto a = m_us.find(ours), b = m_us.find(anchor);
        if (a == m_us.end() || b == m_us.end()) return;
        std::printf(
            "  %-34s %10.1f us  vs %-34s %10.1f us  time ratio %5.2f (speed-up %5.2f)  %s\n",
            ours.c_str(), a->second, anchor.c_str(), b->second, a->second / b->second,
            b->second / a->second, goal);
    }
    void PrintPeaks() const {
        for (const auto& [name, peak] : m_peak)
            std::printf("  %-34s peak memory %5.2f x the body\n", name.c_str(), peak);
    }

  private:
    std::map<std::string, double> m_us;
    std::map<std::string, double> m_peak;
};

std::string Named(const char* base, int64_t arg) {
    return std::string(base) + "/" + std::to_string(arg) + "/real_time";
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Server().Ok()) {
        std::fprintf(stderr, "net_bench: %s\n", Server().Error().c_str());
        return 1;
    }
    // The benchmark's own settings file: time-outs long enough for the largest body.
    WriteSettingInt("INTERNET", "ConnectTimeoutMs", 60000);
    WriteSettingInt("INTERNET", "ReceiveTimeoutMs", 30000);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (ours / anchor; a time ratio below 1 is faster):\n");
    for (int64_t size : kSizes) {
        reporter.PrintRatio(Named("BM_HttpGet", size), Named("BM_CurlEasyString", size),
                            size == kSizes[0]   ? "(goal: time ratio <= 1.00)"
                            : size == 100 << 20 ? "(goal: speed-up >= 1.40)"
                                                : "");
        reporter.PrintRatio(Named("BM_HttpGet", size), Named("BM_RawRecvFloor", size),
                            size == 100 << 20 ? "(goal: time ratio <= 1.15)" : "");
    }
    std::printf(
        "\nPeak memory of one call over what was in use before it (goal: HttpGet <= 1.20):\n");
    reporter.PrintPeaks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
