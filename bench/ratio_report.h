// A console reporter that also prints, per group, each anchor's time as a multiple of ours.
// Benchmarks are named "GROUP/ours" and "GROUP/ANCHOR"; the ratio table follows the run.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nsvc::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            std::string group = name.substr(0, slash);
            std::string who = name.substr(slash + 1);
            who = who.substr(0, who.find('/')); // drop argument suffixes such as "/1048576"
            if (m_times[group].count(who) == 0) m_order[group].push_back(who);
            m_times[group][who] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (anchor time / our time; above 1 means we are faster):\n");
        for (const auto& [group, times] : m_times) {
            auto ours = times.find("ours");
            if (ours == times.end() || ours->second <= 0) continue;
            std::printf("  %-28s", group.c_str());
            for (const std::string& who : m_order[group])
                if (who != "ours") std::printf("  %s %.2fx", who.c_str(), times.at(who) / ours->second);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
    std::map<std::string, std::vector<std::string>> m_order;
};

/// main() for a benchmark program that ends with the ratio table.
inline int RunWithRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace nsvc::bench
