// The memory that an axis takes on a drive of its own: in the two modules, and in the user's program.
#include "bench/plant.h"
#include "host/kx/system.h"

#include <benchmark/benchmark.h>

namespace vrd7::bench {
namespace {

// What the modules hold of the controller's heap while all axes move.
double heapBytes(int axisCount)
{
    Plant plant{axisCount};
    plant.startMoves();
    std::size_t bytes = 0;
    for (const auto& entry : host::os::theSystem().heap)
        bytes += entry.second.size();
    return static_cast<double>(bytes);
}

void Memory(benchmark::State& state)
{
    constexpr int many = 16;
    for ([[maybe_unused]] const auto round : state) {
        const double ofOne = heapBytes(1);
        const double perAxis = (heapBytes(many) - ofOne) / (many - 1);
        state.counters["heap_per_axis"] = perAxis;
        state.counters["heap_fixed"] = ofOne - perAxis;
        state.counters["variables_per_axis"] = sizeof(VRD7AXIS_typ) + sizeof(AxisProgram);
    }
}

BENCHMARK(Memory)->Iterations(1);

} // namespace
} // namespace vrd7::bench
