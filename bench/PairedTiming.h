#pragma once

// Ours against a reference, timed in the same iterations of the same
// repetitions, so a busy machine or a clock change slows both alike.
//
// Every iteration runs both sides, one after the other; which goes first
// alternates from one iteration to the next, and each run of a benchmark
// starts with the side the previous run did not, so neither side always
// meets the caches (or the clock speed) the other left behind. Each side's
// wall time is taken on its own; the "Time" column is the pair's, "CPU" the
// calling thread's over the pair. Counters, per iteration:
//   ours_ms, ref_ms  wall time of each side
//   ratio            ours_ms / ref_ms over the repetition
//   ui_cpu_ms        (when asked) the calling thread's CPU time within ours:
//                    for ours that hands its work to a worker thread, what
//                    the UI thread still pays
//
// Registered with paired(), a benchmark also reports the minimum and maximum
// of every repetition's figures; runBenchmarks() repeats each benchmark
// (seven times unless --benchmark_repetitions says otherwise) and ends with
// one line per benchmark: the median ratio and its range over repetitions.
//
// Each side starts with this thread's vector registers as a program of its
// own would (WideRegisters.h): what Qt ran before in this process must not
// slow a bare library's SSE code, the reference's included.

#include "sqlite/WideRegisters.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace PairedTiming {

struct Options
{
    // Untimed, right before each timed run of that side: a fresh state.
    std::function<void()> beforeOurs;
    std::function<void()> beforeReference;
    bool countUiCpu = false;
};

struct Totals
{
    double oursSeconds = 0;
    double referenceSeconds = 0;
};

inline double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Flips on every call: the first side of a run.
inline bool nextRunStartsWithOurs()
{
    static bool ours = false;
    ours = !ours;
    return ours;
}

template <typename Ours, typename Reference>
Totals compare(
    benchmark::State &state, Ours &&ours, Reference &&reference, const Options &options = {})
{
    using Clock = std::chrono::steady_clock;
    Totals totals;
    double uiCpuSeconds = 0;
    auto timeOurs = [&] {
        if (options.beforeOurs)
            options.beforeOurs();
        WideRegisters::clearUpperHalves();
        const double cpu0 = options.countUiCpu ? threadCpuSeconds() : 0;
        const auto t0 = Clock::now();
        ours();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (options.countUiCpu)
            uiCpuSeconds += threadCpuSeconds() - cpu0;
        totals.oursSeconds += seconds;
        return seconds;
    };
    auto timeReference = [&] {
        if (options.beforeReference)
            options.beforeReference();
        WideRegisters::clearUpperHalves();
        const auto t0 = Clock::now();
        reference();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        totals.referenceSeconds += seconds;
        return seconds;
    };
    bool oursFirst = nextRunStartsWithOurs();
    for (auto _ : state) {
        double pair = 0;
        if (oursFirst) {
            pair += timeOurs();
            pair += timeReference();
        } else {
            pair += timeReference();
            pair += timeOurs();
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(pair);
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ours_ms"] = totals.oursSeconds / n * 1e3;
    state.counters["ref_ms"] = totals.referenceSeconds / n * 1e3;
    if (totals.referenceSeconds > 0)
        state.counters["ratio"] = totals.oursSeconds / totals.referenceSeconds;
    if (options.countUiCpu)
        state.counters["ui_cpu_ms"] = uiCpuSeconds / n * 1e3;
    return totals;
}

inline double minimum(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

inline double maximum(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// Manual time (compare() sets it) and the range over repetitions.
inline benchmark::internal::Benchmark *paired(benchmark::internal::Benchmark *b)
{
    return b->UseManualTime()->ComputeStatistics("min", minimum)->ComputeStatistics("max", maximum);
}

// The table the command line asks for, then, on a console table, every
// benchmark's median ratio with its range.
class RatioSummary : public benchmark::BenchmarkReporter
{
public:
    explicit RatioSummary(std::string legend)
        : m_legend(std::move(legend))
        , m_display(benchmark::CreateDefaultDisplayReporter()) // the library's own
    {
    }

    bool ReportContext(const Context &context) override
    {
        return m_display->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        m_display->ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const auto ratio = run.counters.find("ratio");
            if (ratio == run.counters.end())
                continue;
            std::string name = run.run_name.str();
            if (const auto cut = name.rfind("/manual_time"); cut != std::string::npos)
                name.erase(cut);
            Line &line = m_lines[name];
            if (line.order == 0)
                line.order = ++m_count;
            line.repetitions = run.repetitions;
            const double ours = run.counters.at("ours_ms").value;
            const double reference = run.counters.at("ref_ms").value;
            if (run.run_type == Run::RT_Iteration && run.repetitions == 1) {
                line.median = line.low = line.high = ratio->second.value;
                line.oursMs = ours;
                line.referenceMs = reference;
            } else if (run.aggregate_name == "median") {
                line.median = ratio->second.value;
                line.oursMs = ours;
                line.referenceMs = reference;
            } else if (run.aggregate_name == "min") {
                line.low = ratio->second.value;
            } else if (run.aggregate_name == "max") {
                line.high = ratio->second.value;
            }
        }
    }

    void Finalize() override
    {
        m_display->Finalize();
        // Text after a JSON or CSV table would spoil it.
        if (m_lines.empty() || !dynamic_cast<benchmark::ConsoleReporter *>(m_display))
            return;
        std::vector<std::pair<std::string, Line>> lines(m_lines.begin(), m_lines.end());
        std::sort(lines.begin(), lines.end(),
            [](const auto &a, const auto &b) { return a.second.order < b.second.order; });
        std::ostream &out = m_display->GetOutputStream();
        out << '\n'
            << m_legend
            << "\nratio = ours / reference, median over repetitions [min, max]; times are the "
               "medians\n";
        for (const auto &[name, l] : lines) {
            char text[256];
            std::snprintf(text, sizeof text,
                "%-36s %6.3f [%6.3f, %6.3f]  ours %9.3f ms  ref %9.3f ms  (%lld reps)\n",
                name.c_str(), l.median, l.low, l.high, l.oursMs, l.referenceMs, l.repetitions);
            out << text;
        }
    }

private:
    struct Line
    {
        int order = 0;
        long long repetitions = 0;
        double median = 0, low = 0, high = 0;
        double oursMs = 0, referenceMs = 0;
    };
    std::string m_legend;
    benchmark::BenchmarkReporter *m_display;
    std::map<std::string, Line> m_lines;
    int m_count = 0;
};

// Seven repetitions with only their aggregates on the console, unless the
// command line asks otherwise (later flags win); then the summary.
inline int runBenchmarks(int argc, char **argv, const std::string &legend)
{
    std::vector<char *> args { argv[0] };
    char repetitions[] = "--benchmark_repetitions=7";
    char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    args.push_back(repetitions);
    args.push_back(aggregatesOnly);
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioSummary summary(legend);
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    return 0;
}

} // namespace PairedTiming
