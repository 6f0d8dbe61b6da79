// Shows each benchmark's median, and at the end the figures of docs/benchmarks.md beside their limits. It fails
// nothing: times depend on the machine and its load.
#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>

namespace vrd7::bench {

class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter{OO_None} {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    void keep(const Run& run);
    // NaN when the benchmark has not run. The counter "ns" is the processor time of an iteration.
    double figure(const std::string& benchmark, const std::string& counter) const;

    std::map<std::pair<std::string, std::string>, double> figures_;
};

} // namespace vrd7::bench
