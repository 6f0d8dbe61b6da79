// What an axis costs in every NC cycle: the manager's cycle, the library's hooks and four blocks. The machine is
// brought up through the host; for the measurement its time stands still and the cycle is called in a loop, so that
// neither the drive model nor the bus nor a switch of tasks is in the figure.
#include "bench/cpu_time.h"
#include "bench/plant.h"
#include "nc_manager/objects/records.h"
#include "shared/convert.h"

#include <benchmark/benchmark.h>

namespace vrd7::bench {
namespace {

// Runs the benchmark's loop and reports its time for each axis.
template <typename Cycle>
void measure(benchmark::State& state, Cycle cycle)
{
    const Nanoseconds start = cpuTime();
    for ([[maybe_unused]] const auto round : state)
        cycle();
    const Nanoseconds time = cpuTime() - start;
    state.counters["ns_per_axis"] = time.count() / static_cast<double>(state.iterations() * state.range(0));
}

// The least that makes a frame a new one. Without it the manager would skip the inputs and soon give the drive up.
void deliverFrames(man::nc_list& list, i32 distance)
{
    for (man::nc_mod& drive : list.modules()) {
        man::cyc_par_chan& channel = drive.cyc[0];
        ++drive.plk.net_time;
        channel.in.user[0] = channel.out.user[0];
        i32 position = 0;
        std::memcpy(&position, channel.in.monitor, sizeof position);
        position = wrappingAdd(position, distance);
        std::memcpy(channel.in.monitor, &position, sizeof position);
    }
}

void NcCycle(benchmark::State& state, bool moving)
{
    Plant plant{static_cast<int>(state.range(0))};
    if (moving)
        plant.startMoves();
    const CyclicProgram ncCycle = plant.ncCycle();
    man::nc_list& list = *static_cast<man::nc_list*>(ncCycle.argument);
    const f32 start = plant.programs().front().position.Position;
    plant.machine().controller().callAs(plant.machine().ncTaskClass(), [&] {
        measure(state, [&] {
            deliverFrames(list, moving ? 1 : 0);
            ncCycle.body(&list);
            plant.callBlocks();
        });
    });
    const bool unchanged = plant.allAxes([moving, start](const AxisProgram& program) {
        return program.power.Status && program.position.Valid && program.move.Busy == moving &&
               (program.position.Position != start) == moving &&
               (moving ? program.status.DiscreteMotion : program.status.StandStill);
    });
    if (!unchanged)
        state.SkipWithError("an axis has left the state that was to be measured");
}

// What no software can do without: the frames of each axis are copied in and out.
void Floor(benchmark::State& state)
{
    using Frame = std::array<u8, 72>;
    struct Axis {
        Frame received, input, output, sent;
    };
    std::vector<Axis> axes(state.range(0));
    benchmark::DoNotOptimize(axes.data());
    measure(state, [&] {
        for (Axis& axis : axes) {
            axis.input = axis.received;
            axis.sent = axis.output;
        }
        benchmark::ClobberMemory();
    });
}

// Most instances of a program are idle most of the time.
void IdleBlock(benchmark::State& state)
{
    MC_MoveAbsolute_typ move{};
    for ([[maybe_unused]] const auto round : state)
        MC_MoveAbsolute(&move);
}

void forEachPlantSize(benchmark::internal::Benchmark* family)
{
    family->Arg(1)->Arg(16)->Arg(64)->Arg(253);
}

BENCHMARK_CAPTURE(NcCycle, moving, true)->Apply(forEachPlantSize);
BENCHMARK_CAPTURE(NcCycle, standing, false)->Apply(forEachPlantSize);
BENCHMARK(Floor)->Apply(forEachPlantSize);
BENCHMARK(IdleBlock);

} // namespace
} // namespace vrd7::bench
