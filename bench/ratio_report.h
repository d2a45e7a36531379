// A console reporter that also prints, per group, each anchor's time as a multiple of ours,
// from the medians of the repetitions; and the agreement check every case makes before timing.
// Benchmarks are named "GROUP/ours" and "GROUP/ANCHOR" (further parts such as "/real_time" or
// arguments are ignored); the ratio table follows the run.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nsvc::bench {

/// The median of \p values (the mean of the middle two for an even count); 0 when empty.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

/// The \p fraction quantile of \p values (nearest rank); 0 when empty.
inline double Quantile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto rank = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

/// Times each call of a case alone (the case registers UseManualTime), so that its tail can
/// be told. The calls of every repetition of the case are kept together: Report leaves the
/// 90th percentile of all the case's calls so far in the counter "p90_us" and its ratio to
/// their median in "p90_over_median" (the last repetition's counters cover the whole run).
///
///     nsvc::bench::CallTimes times(state, "HttpGet_1KB/ours");
///     for (auto _ : state) times.Time([&] { return Fetch(url); });
///     times.Report();
class CallTimes {
  public:
    /// \p name names the case (its repetitions share it).
    CallTimes(benchmark::State& state, const std::string& name)
        : m_state(state), m_seconds(Kept()[name]) {}

    template <class Call>
    auto Time(Call&& call) {
        struct Stop { // records the time however the call returns
            CallTimes& times;
            std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
            ~Stop() {
                double s =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                times.m_state.SetIterationTime(s);
                times.m_seconds.push_back(s);
            }
        } stop{*this};
        return call();
    }

    void Report() const {
        if (m_seconds.empty()) return;
        double median = Median(m_seconds), p90 = Quantile(m_seconds, 0.9);
        m_state.counters["p90_us"] = p90 * 1e6;
        m_state.counters["p90_over_median"] = median > 0 ? p90 / median : 0;
    }

  private:
    static std::map<std::string, std::vector<double>>& Kept() {
        static std::map<std::string, std::vector<double>> kept;
        return kept;
    }
    benchmark::State& m_state;
    std::vector<double>& m_seconds;
};

/// Ends the program, before anything is timed, when \p ours and \p anchor gave different
/// results for one case: a ratio between two programs that do different work means nothing.
///
///     Agree("GetField_date_k2", "memchr", GetFieldOurs(c), ViewField(c));
template <class T>
void Agree(const std::string& group, const std::string& anchor, const T& ours, const T& theirs) {
    if (ours == theirs) return;
    std::ostringstream text;
    text << "benchmark check failed in " << group << ": ours gave [" << ours << "], " << anchor
         << " gave [" << theirs << "]";
    std::fprintf(stderr, "%s\n", text.str().c_str());
    std::exit(3);
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    /// A line printed after the group's ratios, such as the goal they are held to.
    void Note(const std::string& group, const std::string& note) { m_notes[group] = note; }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            std::string group = name.substr(0, slash);
            std::string who = name.substr(slash + 1);
            who = who.substr(0, who.find('/')); // drop "/real_time", arguments and the like
            std::vector<std::string>& order = m_order[group];
            if (std::find(order.begin(), order.end(), who) == order.end()) order.push_back(who);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_medians[group][who] = run.GetAdjustedRealTime();
                for (const auto& [counter, value] : run.counters)
                    m_counterMedians[group][who][counter] = value.value;
            } else if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_samples[group][who].push_back(run.GetAdjustedRealTime());
                for (const auto& [counter, value] : run.counters)
                    m_counterSamples[group][who][counter].push_back(value.value);
            }
        }
    }

    /// The median time of GROUP/WHO over its repetitions (in its own unit); 0 when it did
    /// not run.
    double Time(const std::string& group, const std::string& who) const {
        if (double t = Find(m_medians, group, who); t > 0) return t;
        auto g = m_samples.find(group);
        if (g == m_samples.end() || g->second.count(who) == 0) return 0;
        return Median(g->second.at(who));
    }

    /// The median of a counter of GROUP/WHO over its repetitions; -1 when there is none.
    double CounterValue(const std::string& group, const std::string& who,
                        const std::string& counter) const {
        auto g = m_counterMedians.find(group);
        if (g != m_counterMedians.end() && g->second.count(who) && g->second.at(who).count(counter))
            return g->second.at(who).at(counter);
        auto s = m_counterSamples.find(group);
        if (s == m_counterSamples.end() || !s->second.count(who) ||
            !s->second.at(who).count(counter))
            return -1;
        return Median(s->second.at(who).at(counter));
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nRatios (anchor time / our time, medians of the repetitions; above 1 means "
            "we are faster):\n");
        for (auto& [group, order] : m_order) {
            double ours = Time(group, "ours");
            if (ours <= 0) continue;
            std::sort(order.begin(), order.end()); // one order, however the runs interleaved
            std::printf("  %-32s", group.c_str());
            for (const std::string& who : order)
                if (double t = Time(group, who); who != "ours" && t > 0)
                    std::printf("  %s %.2fx", who.c_str(), t / ours);
            auto note = m_notes.find(group);
            std::printf("%s%s\n", note == m_notes.end() ? "" : "   ",
                        note == m_notes.end() ? "" : note->second.c_str());
        }
        PrintOursOverBest();
    }

    /// Per group with floors ("floor..." sides): our time over the fastest floor, and over the
    /// fastest anchor (every other side), the two figures the goals are set in.
    void PrintOursOverBest() const {
        bool header = false;
        for (const auto& [group, order] : m_order) {
            double ours = Time(group, "ours"), floor = 0, anchor = 0;
            std::string anchorName;
            for (const std::string& who : order) {
                double t = Time(group, who);
                if (who == "ours" || t <= 0) continue;
                if (who.rfind("floor", 0) == 0)
                    floor = floor > 0 ? std::min(floor, t) : t;
                else if (anchor <= 0 || t < anchor)
                    anchor = t, anchorName = who;
            }
            if (ours <= 0 || floor <= 0) continue;
            if (!header)
                std::printf(
                    "\nOur time over the fastest floor and over the fastest anchor "
                    "(medians; below 1 means we are faster):\n");
            header = true;
            std::printf("  %-32s  floor %.2fx", group.c_str(), ours / floor);
            if (anchor > 0) std::printf("  %s %.2fx", anchorName.c_str(), ours / anchor);
            std::printf("\n");
        }
    }

  private:
    using PerWho = std::map<std::string, double>;
    static double Find(const std::map<std::string, PerWho>& table, const std::string& group,
                       const std::string& who) {
        auto g = table.find(group);
        if (g == table.end()) return 0;
        auto w = g->second.find(who);
        return w == g->second.end() ? 0 : w->second;
    }

    std::map<std::string, PerWho> m_medians;
    std::map<std::string, std::map<std::string, std::vector<double>>> m_samples;
    std::map<std::string, std::map<std::string, std::map<std::string, double>>> m_counterMedians;
    std::map<std::string, std::map<std::string, std::map<std::string, std::vector<double>>>>
        m_counterSamples;
    std::map<std::string, std::vector<std::string>> m_order;
    std::map<std::string, std::string> m_notes;
};

/// main() for a benchmark program that ends with the ratio table. \p prepare, when given,
/// gets the reporter before the run (to add notes) and \p after gets it once the run is over
/// (to print more from it).
template <class Prepare, class After>
int RunWithRatios(int argc, char** argv, Prepare prepare, After after) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RatioReporter reporter;
    prepare(reporter);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    after(reporter);
    benchmark::Shutdown();
    return 0;
}

inline int RunWithRatios(int argc, char** argv) {
    return RunWithRatios(
        argc, argv, [](RatioReporter&) {}, [](const RatioReporter&) {});
}

} // namespace nsvc::bench
