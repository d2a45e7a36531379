// HTTP GET speed and memory against an in-process loopback server serving bodies from 1 KB to
// 256 MiB: HttpGet beside libcurl's easy interface (a fresh handle a call, as HttpGet opens a
// session a call, with a 512 KiB receive buffer) and the floor, a raw socket. libcurl and the
// floor receive into the same kind of block HttpGet's body lands in: task memory taken at once
// from Content-Length, given the same large-fill advice from the same size. Before timing, every
// way must fetch the same body. Each call is timed alone, so the tail (p90) shows beside the
// median. Peak memory is the resident high-water mark of one call over the memory in use before.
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
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nativesvc/httpget.h>
#include <nativesvc/settings.h>
#include "loopback/httpserver.h"
#include "platform/memory.h"
#include "ratio_report.h"

namespace {

using nsvc::loopback::HttpAnswer;
using nsvc::loopback::LoopbackHttpServer;

constexpr int64_t kSizes[] = {1000, 1 << 20, 16 << 20, 100 << 20, 256 << 20};
constexpr long kCurlBuffer = 512 << 10; // libcurl's largest receive buffer in every version
constexpr int64_t kLargeFill = 4 << 20; // from this size HttpGet advises its body's block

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

std::string GroupOf(int64_t size) {
    return size >= (1 << 20) ? "HttpGet_" + std::to_string(size >> 20) + "MiB"
                             : "HttpGet_" + std::to_string(size / 1000) + "KB";
}

// A short account of a body for the agreement check: its size and a hash of its bytes.
std::string Digest(const char* data, size_t size) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    char text[64];
    std::snprintf(text, sizeof text, "%zu bytes, hash %016llx", size,
                  static_cast<unsigned long long>(hash));
    return text;
}

/// A body's block as HttpGet takes its text's: task memory for the announced size at once,
/// advised for a large fill from the size HttpGet advises it.
class BodyBlock {
  public:
    BodyBlock() = default;
    BodyBlock(const BodyBlock&) = delete;
    BodyBlock& operator=(const BodyBlock&) = delete;
    ~BodyBlock() { nsvc::platform::TaskMemFree(m_data); }

    /// Room for \p size bytes; false when memory runs out.
    bool Take(size_t size) {
        m_data = static_cast<char*>(nsvc::platform::TaskMemAlloc(size));
        m_room = m_data != nullptr ? size : 0;
        if (m_data != nullptr && static_cast<int64_t>(size) >= kLargeFill)
            nsvc::platform::AdviseLargeFill(m_data, size);
        return m_data != nullptr;
    }
    char* data() const { return m_data; }
    size_t room() const { return m_room; }

  private:
    char* m_data = nullptr;
    size_t m_room = 0;
};

// ---- the ways to fetch a body; each gives the body's digest when asked, else its size

size_t FetchHttpGet(const std::string& url, std::string* digest = nullptr) {
    CTxt text;
    if (HttpGet(url.c_str(), text) != 0) return 0;
    if (digest) *digest = Digest(text.Text(), static_cast<size_t>(text.Length()));
    return static_cast<size_t>(text.Length());
}

struct CurlBody {
    CURL* curl;
    BodyBlock block;
    size_t size = 0;
};

size_t AppendToBlock(char* data, size_t, size_t n, void* user) {
    auto* body = static_cast<CurlBody*>(user);
    if (body->block.data() == nullptr) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(body->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
                CURLE_OK ||
            length <= 0 || !body->block.Take(static_cast<size_t>(length)))
            return 0; // every body here announces its length
    }
    if (n > body->block.room() - body->size) return 0;
    std::memcpy(body->block.data() + body->size, data, n);
    body->size += n;
    return n;
}

size_t FetchCurl(const std::string& url, std::string* digest = nullptr) {
    CURL* curl = curl_easy_init();
    CurlBody body{curl, {}};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kCurlBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) return 0;
    if (digest) *digest = Digest(body.block.data(), body.size);
    return body.size;
}

// One GET on a plain socket; the whole answer (headers and body) lands in \p block.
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

// The floor's answer in a body's block (it knows the size, which only helps it); the body is
// what follows the header block. \returns the body's size, or 0.
size_t FetchFloor(int64_t n, std::string* digest = nullptr) {
    BodyBlock block;
    if (!block.Take(static_cast<size_t>(n) + 4096)) return 0;
    size_t got =
        FetchRaw(Server().Port(), "/body/" + std::to_string(n), block.data(), block.room());
    benchmark::DoNotOptimize(block.data());
    std::string_view answer(block.data(), got);
    size_t end = answer.find("\r\n\r\n");
    if (end == std::string_view::npos) return 0;
    if (digest) *digest = Digest(block.data() + end + 4, got - end - 4);
    return got - end - 4;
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

template <class Fetch>
void Run(benchmark::State& state, const char* who, Fetch fetch) {
    int64_t size = state.range(0);
    nsvc::bench::CallTimes times(state, GroupOf(size) + "/" + who);
    for (auto _ : state) {
        size_t got = times.Time([&] { return fetch(size); });
        if (got < static_cast<size_t>(size)) {
            state.SkipWithError("short body");
            return;
        }
    }
    times.Report();
    state.SetBytesProcessed(state.iterations() * size);
    if (size >= (100 << 20))
        state.counters["peak_over_body"] =
            PeakOverhead([&] { fetch(size); }) / static_cast<double>(size);
}

void HttpGetOurs(benchmark::State& state) {
    Run(state, "ours", [](int64_t size) { return FetchHttpGet(UrlOf(size)); });
}

void CurlSameBlock(benchmark::State& state) {
    Run(state, "curl", [](int64_t size) { return FetchCurl(UrlOf(size)); });
}

void RawRecvFloor(benchmark::State& state) {
    Run(state, "floor", [](int64_t size) { return FetchFloor(size); });
}

// Before timing: every way fetches the very body HttpGet fetches.
void CheckBodies() {
    for (int64_t size : kSizes) {
        std::string ours, theirs;
        FetchHttpGet(UrlOf(size), &ours);
        const std::string group = GroupOf(size);
        nsvc::bench::Agree(group, "expected size", ours.substr(0, ours.find(' ')),
                           std::to_string(size));
        FetchCurl(UrlOf(size), &theirs);
        nsvc::bench::Agree(group, "curl", ours, theirs);
        FetchFloor(size, &theirs);
        nsvc::bench::Agree(group, "floor", ours, theirs);
    }
}

void RegisterAll() {
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> ways[] = {
        {"ours", HttpGetOurs}, {"curl", CurlSameBlock}, {"floor", RawRecvFloor}};
    for (int64_t size : kSizes)
        for (const auto& [who, fn] : ways)
            benchmark::RegisterBenchmark((GroupOf(size) + "/" + who).c_str(), fn)
                ->Arg(size)
                ->Unit(benchmark::kMicrosecond)
                ->UseManualTime();
}

} // namespace

int main(int argc, char** argv) {
    if (!Server().Ok()) {
        std::fprintf(stderr, "net_bench: %s\n", Server().Error().c_str());
        return 1;
    }
    // The benchmark's own settings file: time-outs long enough for the largest body.
    WriteSettingInt("INTERNET", "ConnectTimeoutMs", 60000);
    WriteSettingInt("INTERNET", "ReceiveTimeoutMs", 30000);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CheckBodies();
    RegisterAll();
    benchmark::AddCustomContext(
        "setup",
        "libcurl: one easy handle a call (HttpGet opens a session a call), CURLOPT_BUFFERSIZE "
        "512 KiB, proxies off, the body copied from its write callback into a block taken at "
        "once from Content-Length. Floor: one plain socket, recv straight into a block sized "
        "from the known length. Both blocks are task memory with HttpGet's large-fill advice "
        "from 4 MiB, as HttpGet's own text is; each call is timed alone and p90_us is the 90th "
        "percentile of the calls.");
    int rc = nsvc::bench::RunWithRatios(
        argc, argv,
        [](nsvc::bench::RatioReporter& r) {
            for (int64_t size : kSizes)
                r.Note(GroupOf(size), "(goals: curl >= 1.00x, p90 <= 1.5x the median)");
        },
        [](const nsvc::bench::RatioReporter& r) {
            std::printf("\nThe tail: p90 of the calls over their median, per way:\n");
            for (int64_t size : kSizes)
                for (const char* who : {"ours", "curl", "floor"})
                    if (double p90 = r.CounterValue(GroupOf(size), who, "p90_over_median");
                        p90 >= 0)
                        std::printf("  %-32s %-8s %5.2f\n", GroupOf(size).c_str(), who, p90);
            std::printf(
                "\nPeak memory of one call over what was in use before it, as a multiple "
                "of the body (goal: ours <= 1.20):\n");
            for (int64_t size : {int64_t{100 << 20}, int64_t{256 << 20}})
                for (const char* who : {"ours", "curl", "floor"})
                    if (double peak = r.CounterValue(GroupOf(size), who, "peak_over_body");
                        peak >= 0)
                        std::printf("  %-32s %-8s %5.2f\n", GroupOf(size).c_str(), who, peak);
        });
    curl_global_cleanup();
    return rc;
}
