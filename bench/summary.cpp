/*
 * Gathers the figures of the benchmarks while they are reported, and prints a table of them at the
 * end. ReportRuns filters the runs and keep stores them under a benchmark's name and a counter's
 * name; Finalize looks them up by the same strings, so renaming a benchmark, an argument or a
 * counter makes its row vanish without a message. A missing figure is NaN, which passes through
 * every ratio until print drops the row.
 */
#include "bench/summary.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace vrd7::bench {
namespace {

struct Line {
    const char* what;
    double value;
    int decimals;
    // An upper bound that the value may just reach. A row without one is for information.
    std::optional<double> limit;
};

void print(const Line& line)
{
    // This must come before the comparison with the limit, which is false for NaN and would print
    // ABOVE.
    if (std::isnan(line.value))
        return;
    std::printf("  %-60s %10.*f", line.what, line.decimals, line.value);
    if (line.limit)
        std::printf("   %s %g", line.value <= *line.limit ? "within" : "ABOVE", *line.limit);
    std::printf("\n");
}

} // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // With repetitions the library also reports aggregates such as the mean and the deviation.
        // The median has the same run_name as the single runs and is reported after them, so in
        // figures_ it replaces their values.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
            continue;
        ConsoleReporter::ReportRuns({run});
        if (run.iterations != 0)
            keep(run);
    }
}

void SummaryReporter::keep(const Run& run)
{
    const benchmark::BenchmarkName& parts = run.run_name;
    // The full name would also hold settings such as the iterations: StartAll/253/iterations:400
    // is stored as StartAll/253.
    const std::string name = parts.args.empty() ? parts.function_name : parts.function_name + '/' + parts.args;
    // The library gives this time in the benchmark's own unit, which is nanoseconds unless the
    // benchmark sets another.
    figures_[{name, "ns"}] = run.GetAdjustedCPUTime();
    for (const auto& counter : run.counters)
        figures_[{name, counter.first}] = counter.second;
}

double SummaryReporter::figure(const std::string& benchmark, const std::string& counter) const
{
    const auto found = figures_.find({benchmark, counter});
    return found != figures_.end() ? found->second : std::nan("");
}

void SummaryReporter::Finalize()
{
    // One iteration covers all axes of the plant, so the time of an iteration would not compare
    // between sizes.
    const auto perAxis = [this](const std::string& benchmark) { return figure(benchmark, "ns_per_axis"); };
    const double moving = perAxis("NcCycle/moving/64");
    // The cost of an axis stays within 40 times a plain copy of its data at every size of machine.
    constexpr double floorLimit = 40;
    const auto overFloor = [&perAxis](const std::string& drives) {
        return perAxis("NcCycle/moving/" + drives) / perAxis("Floor/" + drives);
    };
    // A fourth field is the row's limit. For 253 axes over 16 it is 1.15: if an axis of 16 costs
    // 1000 ns, one of 253 may cost 1150 ns.
    const Line lines[] = {
        {"A moving axis of 64, ns a cycle", moving, 1},
        {"... over the floor", moving / perAxis("Floor/64"), 1, floorLimit},
        {"A moving axis of 1 over the floor", overFloor("1"), 1, floorLimit},
        {"A moving axis of 16 over the floor", overFloor("16"), 1, floorLimit},
        {"A moving axis of 253 over the floor", overFloor("253"), 1, floorLimit},
        {"A standing axis over a moving one", perAxis("NcCycle/standing/64") / moving, 2, 1},
        {"An axis of 253 over an axis of 16", perAxis("NcCycle/moving/253") / perAxis("NcCycle/moving/16"), 2, 1.15},
        {"An idle block, ns", figure("IdleBlock", "ns"), 1, 3},
        {"253 axes start at once: median cycle, us", figure("StartAll/253", "median_us"), 0},
        {"... 99.9th percentile, us", figure("StartAll/253", "p999_us"), 0},
        {"NC cycles from Execute to the start command, same dynamics", figure("StartDelay/plain", "same_dynamics"), 1},
        {"... pipelined", figure("StartDelay/pipelined", "same_dynamics"), 1},
        {"NC cycles from Execute to the start command, new dynamics", figure("StartDelay/plain", "new_dynamics"), 1},
        {"... pipelined", figure("StartDelay/pipelined", "new_dynamics"), 1},
        {"The same with a drive that answers 3 ms late", figure("StartDelay/plainLate", "new_dynamics"), 1},
        {"... pipelined", figure("StartDelay/pipelinedLate", "new_dynamics"), 1},
        {"Heap of the modules for an axis with its drive, bytes", figure("Memory", "heap_per_axis"), 0},
        {"... and once for all axes", figure("Memory", "heap_fixed"), 0},
        {"The user's axis variable and four blocks, bytes", figure("Memory", "variables_per_axis"), 0},
        {"A cam spline through 65 points, us", figure("CamSpline65", "ns") / 1000, 1, 10},
        {"A slave position of that cam, ns", figure("CamEvaluate", "ns"), 0},
    };
    std::printf("\nSummary\n");
    for (const Line& line : lines)
        print(line);
}

} // namespace vrd7::bench
