// What it takes to start moves. Here the whole machine runs, with its buses and the drive model.
#include "bench/cpu_time.h"
#include "bench/plant.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace vrd7::bench {
namespace {

// A short move there or back. All its dynamics differ from those of the one before, so all must be sent.
void commandNextMove(MC_MoveAbsolute_typ& move)
{
    const bool there = move.Position != 1;
    move.Position = there ? 1.0F : 0.0F;
    move.Velocity = there ? 400.0F : 450.0F;
    move.Acceleration = move.Deceleration = there ? 40000.0F : 45000.0F;
    move.Execute = true;
}

void finishMoves(Plant& plant)
{
    plant.await("to their targets", [](const AxisProgram& program) { return program.move.Done; });
    for (AxisProgram& program : plant.programs())
        program.move.Execute = false;
    plant.machine().runCycles(1);
}

// All axes start a move in the same cycle, again and again. Each cycle is timed from behind the copy of the inputs to
// the end of the program; between two cycles the drive model runs, and leaves the caches cold.
void StartAll(benchmark::State& state)
{
    std::vector<Nanoseconds> cycles;
    Nanoseconds start{};
    Plant plant{static_cast<int>(state.range(0))};
    host::Machine& machine = plant.machine();
    machine.controller().beforePrograms(machine.ncTaskClass(), [&] { start = cpuTime(); });
    machine.controller().addProgram(machine.ncTaskClass(), [&] { cycles.push_back(cpuTime() - start); });

    for ([[maybe_unused]] const auto round : state) {
        for (AxisProgram& program : plant.programs())
            commandNextMove(program.move);
        finishMoves(plant);
    }

    std::ranges::sort(cycles);
    state.counters["cycles"] = static_cast<double>(cycles.size());
    state.counters["median_us"] = cycles[cycles.size() / 2].count() / 1000;
    state.counters["p999_us"] = cycles[cycles.size() * 999 / 1000].count() / 1000;
}

// From the cycle in which the block sees Execute until the drive has the start command, in virtual time.
double cyclesToStart(Plant& plant)
{
    host::Machine& machine = plant.machine();
    host::Drive& drive = machine.drive();
    drive.clearLog();
    machine.runCycles(1);
    const host::Duration execute = machine.controller().now();
    finishMoves(plant);

    const auto start = std::ranges::find(drive.log(), ParId::startAbsolute, &host::LoggedRequest::parId);
    if (start == drive.log().end())
        throw std::runtime_error{"the drive got no start command:\n" + drive.logText()};
    return Nanoseconds{start->time - execute} / machine.controller().cycleTime(machine.ncTaskClass());
}

void StartDelay(benchmark::State& state, PlantOptions options)
{
    Plant plant{1, options};
    MC_MoveAbsolute_typ& move = plant.programs().front().move;
    commandNextMove(move);
    finishMoves(plant);
    for ([[maybe_unused]] const auto round : state) {
        commandNextMove(move);
        state.counters["new_dynamics"] = cyclesToStart(plant);
        move.Position = 2;
        move.Execute = true;
        state.counters["same_dynamics"] = cyclesToStart(plant);
    }
}

constexpr host::Duration lateAnswer{3000};

BENCHMARK(StartAll)->Arg(253)->Iterations(400);
BENCHMARK_CAPTURE(StartDelay, plain, PlantOptions{})->Iterations(1);
BENCHMARK_CAPTURE(StartDelay, plainLate, PlantOptions{false, lateAnswer})->Iterations(1);
BENCHMARK_CAPTURE(StartDelay, pipelined, PlantOptions{true})->Iterations(1);
BENCHMARK_CAPTURE(StartDelay, pipelinedLate, PlantOptions{true, lateAnswer})->Iterations(1);

} // namespace
} // namespace vrd7::bench
