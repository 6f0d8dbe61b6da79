#include "bench/summary.h"
#include "host/kx/low_stack.h"

#include <benchmark/benchmark.h>

// On a low stack, so that a benchmark can hand its local variables to the modules.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vrd7::bench::SummaryReporter reporter;
    vrd7::host::runOnLowStack([&] { benchmark::RunSpecifiedBenchmarks(&reporter); });
    benchmark::Shutdown();
    return 0;
}
