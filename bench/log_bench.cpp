// The log writer's cost per line, side by side in one run with spdlog's single-threaded file
// sink (the same line, flushed to the system on every line) and with the floor: a
// pre-formatted line given to one write(2). All three are forced onto the disk every 21 lines,
// as the log writer's policy does, or after every line in the sync-each runs. Lines of 80 bytes
// and of 10 KB; each on a disk folder and on tmpfs (where the disk costs nothing and the
// processor cost shows). Before timing, the three must write the same line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nativesvc/log.h>
#include <nativesvc/settings.h>
#include "ratio_report.h"

namespace {

constexpr int kSyncEvery = 21; // the log writer's 20-line threshold flushes at the 21st line
constexpr const char* kFormat = "order %d filled at %s for %d units, ok%s";
constexpr const char* kSpdlogFormat = "order {} filled at {} for {} units, ok{}";
// The message of an 80-byte line, 47 characters; the 10 KB line carries this much more.
constexpr size_t kLongPayload = 9913;

struct Place {
    const char* name;
    std::string folder;
};

Place g_places[2];

// One benchmark's set-up: the place, the line's size, how often the file is forced to disk.
struct Setup {
    int place;
    bool longLine;
    int syncEvery;
};

const std::string& Payload(bool longLine) {
    static const std::string none, payload = " " + std::string(kLongPayload - 1, 'p');
    return longLine ? payload : none;
}

std::string FileIn(int place, const char* who) {
    return g_places[place].folder + "/log_bench_" + who + ".log";
}

// Our log writer on its own file ("*OPENLOG"), flushed on each line when asked.
void OpenOurs(const std::string& path, int syncEvery) {
    char settings[520];
    GetSettingsPath(settings);
    WriteSetting("SYS", "LogFileFlushOnEach", syncEvery == 1 ? "YES" : "NO", settings);
    LogWrite("*CLOSE", nullptr, 0);
    std::string name = path; // LogWrite takes a writable text
    LogWrite("*OPENLOG", name.data(), 1);
}

void OursLine(benchmark::State& state, Setup s) {
    OpenOurs(FileIn(s.place, "ours"), s.syncEvery);
    const char* payload = Payload(s.longLine).c_str();
    int n = 0;
    for (auto _ : state) LOGTRACE("Bench", 1, kFormat, ++n, "14:03:07", 250, payload);
    LogWrite("*CLOSE", nullptr, 0);
    state.SetItemsProcessed(state.iterations());
}

// spdlog's file sink with the log writer's line: tag column, time with milliseconds, the
// level mark of level 1 ('a'), CR LF.
std::unique_ptr<spdlog::logger> SpdlogLogger(const std::string& path) {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true);
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%-16!n|%H:%M:%S.%ea|%v", spdlog::pattern_time_type::local, "\r\n"));
    auto logger = std::make_unique<spdlog::logger>("Bench", sink);
    logger->flush_on(spdlog::level::trace);
    return logger;
}

void SpdlogLine(benchmark::State& state, Setup s) {
    std::string path = FileIn(s.place, "spdlog");
    auto logger = SpdlogLogger(path);
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC); // fdatasync reaches the file's data
    const std::string& payload = Payload(s.longLine);
    int n = 0;
    for (auto _ : state) {
        ++n;
        logger->info(kSpdlogFormat, n, "14:03:07", 250, payload);
        if (n % s.syncEvery == 0) fdatasync(fd);
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
}

std::string FloorText(bool longLine) {
    return "Bench           |14:03:07.123a|order 1234 filled at 14:03:07 for 250 units, ok" +
           Payload(longLine) + "\r\n";
}

void FloorLine(benchmark::State& state, Setup s) {
    int fd = open(FileIn(s.place, "floor").c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    const std::string line = FloorText(s.longLine);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
        if (++n % s.syncEvery == 0) fdatasync(fd);
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
}

// The last line of a file with its time of day blanked out, so lines written at different
// moments compare.
std::string LastLineTimeless(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    size_t end = text.rfind("\r\n");
    size_t start = end == std::string::npos ? std::string::npos : text.rfind("\r\n", end - 1);
    std::string line = text.substr(start == std::string::npos ? 0 : start + 2);
    static const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}");
    return std::regex_replace(line, time, "hh:mm:ss.mmm", std::regex_constants::format_first_only);
}

// Before timing: each writer writes line 1234 once; the three files end with the same line.
void CheckLines() {
    for (bool longLine : {false, true}) {
        const std::string group = longLine ? "Line10KB" : "Line80B";
        std::string ours = FileIn(1, "check_ours"), spd = FileIn(1, "check_spdlog");
        OpenOurs(ours, kSyncEvery);
        LOGTRACE("Bench", 1, kFormat, 1234, "14:03:07", 250, Payload(longLine).c_str());
        LogWrite("*CLOSE", nullptr, 0);
        SpdlogLogger(spd)->info(kSpdlogFormat, 1234, "14:03:07", 250, Payload(longLine));
        std::string expected = LastLineTimeless(ours);
        nsvc::bench::Agree(group, "line length", expected.size(), FloorText(longLine).size());
        nsvc::bench::Agree(group, "spdlog", expected, LastLineTimeless(spd));
        std::string floor = FileIn(1, "check_floor");
        std::ofstream(floor, std::ios::binary) << FloorText(longLine);
        nsvc::bench::Agree(group, "floor", expected, LastLineTimeless(floor));
        for (const std::string& f : {ours, spd, floor}) std::filesystem::remove(f);
    }
}

void Register() {
    struct {
        const char* name;
        void (*fn)(benchmark::State&, Setup);
    } kinds[] = {{"ours", OursLine}, {"spdlog", SpdlogLine}, {"floor", FloorLine}};
    for (bool longLine : {false, true})
        for (int place = 0; place < 2; ++place)
            for (const auto& k : kinds) {
                std::string group =
                    std::string(longLine ? "Line10KB_" : "Line80B_") + g_places[place].name;
                benchmark::RegisterBenchmark((group + "/" + k.name).c_str(), k.fn,
                                             Setup{place, longLine, kSyncEvery});
            }
    // Syncing every line on tmpfs would only repeat the tmpfs figures: disk only.
    for (bool longLine : {false, true})
        for (const auto& k : kinds)
            benchmark::RegisterBenchmark(
                (std::string(longLine ? "Line10KB_disk_sync_each/" : "Line80B_disk_sync_each/") +
                 k.name)
                    .c_str(),
                k.fn, Setup{0, longLine, 1})
                ->Iterations(1000);
}

} // namespace

int main(int argc, char** argv) {
    const char* disk = std::getenv("NSVC_BENCH_DISK_DIR");
    const char* tmpfs = std::getenv("NSVC_BENCH_TMPFS_DIR");
    g_places[0] = {"disk", disk ? disk : std::filesystem::current_path().string() + "/bench-state"};
    g_places[1] = {"tmpfs", tmpfs ? tmpfs : "/dev/shm/nsvc-log-bench"};
    for (const Place& p : g_places) std::filesystem::create_directories(p.folder);
    // The log writer's own first use opens the day's file under this root; the runs then
    // open their files with "*OPENLOG".
    setenv("NATIVESVC_LOG_ROOT", (g_places[0].folder + "/logroot").c_str(), 0);
    std::printf("places: disk %s, tmpfs %s\n", g_places[0].folder.c_str(),
                g_places[1].folder.c_str());
    CheckLines();
    Register();
    // Repeated and interleaved unless asked otherwise: a shared machine's noise then falls on
    // all three alike.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) given |= std::strstr(argv[i], "repetitions") != nullptr;
    if (!given) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    int rc = nsvc::bench::RunWithRatios(static_cast<int>(args.size()), args.data());
    for (const Place& p : g_places)
        for (const char* who : {"ours", "spdlog", "floor"})
            std::filesystem::remove(p.folder + "/log_bench_" + std::string(who) + ".log");
    return rc;
}
