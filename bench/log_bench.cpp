// The log writer's cost per line, side by side in one run with spdlog's single-threaded file
// sink (same line pattern, flushed to the system on every line) and with the floor: a
// pre-formatted line given to one write(2). All three are forced onto the disk every 21 lines,
// as the log writer's policy does, or after every line in the flush-on-each runs. Each runs on
// a disk folder and on tmpfs (where the disk costs nothing and the processor cost shows).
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
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nativesvc/log.h>
#include <nativesvc/settings.h>

namespace {

constexpr int kSyncEvery = 21; // the log writer's 20-line threshold flushes at the 21st line
constexpr const char* kFormat = "order %d filled at %s for %d units, ok";

struct Place {
    const char* name;
    std::string folder;
};

Place g_places[2];

std::string FileIn(int place, const char* who) {
    return g_places[place].folder + "/log_bench_" + who + ".log";
}

void OursLine(benchmark::State& state, int syncEvery) {
    int place = static_cast<int>(state.range(0));
    std::string path = FileIn(place, "ours");
    char settings[520];
    GetSettingsPath(settings);
    WriteSetting("SYS", "LogFileFlushOnEach", syncEvery == 1 ? "YES" : "NO", settings);
    LogWrite("*CLOSE", nullptr, 0);
    LogWrite("*OPENLOG", path.data(), 1);
    int n = 0;
    for (auto _ : state)
        LOGTRACE("Bench", 1, kFormat, ++n, "14:03:07", 250);
    LogWrite("*CLOSE", nullptr, 0);
    state.SetItemsProcessed(state.iterations());
}

void SpdlogLine(benchmark::State& state, int syncEvery) {
    int place = static_cast<int>(state.range(0));
    std::string path = FileIn(place, "spdlog");
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true);
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%-16!n|%H:%M:%S.%e%L|%v", spdlog::pattern_time_type::local, "\r\n"));
    spdlog::logger logger("Bench", sink);
    logger.flush_on(spdlog::level::trace);
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC); // fdatasync reaches the file's data
    int n = 0;
    for (auto _ : state) {
        ++n;
        logger.info("order {} filled at {} for {} units, ok", n, "14:03:07", 250);
        if (n % syncEvery == 0) fdatasync(fd);
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
}

void FloorLine(benchmark::State& state, int syncEvery) {
    int place = static_cast<int>(state.range(0));
    std::string path = FileIn(place, "floor");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    static const char line[] =
        "Bench           |14:03:07.123a|order 1234 filled at 14:03:07 for 250 units, ok\r\n";
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(fd, line, sizeof line - 1));
        if (++n % syncEvery == 0) fdatasync(fd);
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
}

/// Keeps each run's time per line, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the run; without, the one run does.
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median ||
                (run.run_type == Run::RT_Iteration && !m_median.count(run.run_name.str())))
                m_ns[run.run_name.str()] = run.GetAdjustedRealTime();
            if (median) m_median.insert(run.run_name.str());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\nPer line (ns, the median where repeated), one run:\n");
        for (const char* group : {"Line", "LineSyncEach"}) {
            for (int place = 0; place < 2; ++place) {
                std::string tail = std::string("/") + std::to_string(place);
                double ours = Find(std::string("Ours") + group + tail);
                double spd = Find(std::string("Spdlog") + group + tail);
                double floor = Find(std::string("Floor") + group + tail);
                if (ours <= 0 || spd <= 0 || floor <= 0) continue;
                std::printf("  %-13s %-6s ours %9.0f  spdlog %9.0f  floor %9.0f   ours/spdlog "
                            "%.2f  ours-floor %+.0f ns\n",
                            group, g_places[place].name, ours, spd, floor, ours / spd,
                            ours - floor);
            }
        }
    }

  private:
    /// The run named \p name, or with \p name and further parts ("/iterations:N").
    double Find(const std::string& name) const {
        for (const auto& [run, ns] : m_ns)
            if (run == name || run.rfind(name + "/", 0) == 0) return ns;
        return -1;
    }
    std::map<std::string, double> m_ns;
    std::set<std::string> m_median;
};

void Register() {
    struct {
        const char* name;
        void (*fn)(benchmark::State&, int);
    } kinds[] = {{"Ours", OursLine}, {"Spdlog", SpdlogLine}, {"Floor", FloorLine}};
    for (const auto& k : kinds) {
        benchmark::RegisterBenchmark((std::string(k.name) + "Line").c_str(), k.fn, kSyncEvery)
            ->Arg(0)
            ->Arg(1);
        // Syncing every line on tmpfs would only repeat the tmpfs figures: disk only.
        benchmark::RegisterBenchmark((std::string(k.name) + "LineSyncEach").c_str(), k.fn, 1)
            ->Arg(0)
            ->Iterations(1000);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* disk = std::getenv("NSVC_BENCH_DISK_DIR");
    const char* tmpfs = std::getenv("NSVC_BENCH_TMPFS_DIR");
    g_places[0] = {"disk", disk ? disk : std::filesystem::current_path().string() + "/bench-state"};
    g_places[1] = {"tmpfs", tmpfs ? tmpfs : "/dev/shm/nsvc-log-bench"};
    for (const Place& p : g_places)
        std::filesystem::create_directories(p.folder);
    // The log writer's own first use opens the day's file under this root; the runs then
    // open their files with "*OPENLOG".
    setenv("NATIVESVC_LOG_ROOT", (g_places[0].folder + "/logroot").c_str(), 0);
    std::printf("places: disk %s, tmpfs %s\n", g_places[0].folder.c_str(),
                g_places[1].folder.c_str());
    Register();
    // Repeated and interleaved unless asked otherwise: a shared machine's noise then falls on
    // all three alike.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given |= std::strstr(argv[i], "repetitions") != nullptr;
    if (!given) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    for (const Place& p : g_places)
        for (const char* who : {"ours", "spdlog", "floor"})
            std::filesystem::remove(p.folder + "/log_bench_" + std::string(who) + ".log");
    benchmark::Shutdown();
    return 0;
}
