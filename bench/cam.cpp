// What the cam mathematics costs the task that calls it.
#include "host/machine.h"
#include "mc_library/sync_motion/cam_profile/evaluation.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vrd7/cam_calculation.h>

namespace vrd7::bench {
namespace {

// A spline through 65 unevenly spaced points, which gives the most polynomials that a profile can have.
struct Spline {
    static constexpr u16 pointCount = 65;
    static constexpr int period = 3200;

    Spline()
    {
        for (int index = 0; index < pointCount; ++index) {
            masters[index] = static_cast<f32>(50 * index + 7 * (index % 4));
            slaves[index] = static_cast<f32>(500 * (1 - std::cos(2 * std::numbers::pi * masters[index] / period)));
        }
        machine.boot();
    }

    // A whole command: Execute rises, and falls again.
    bool calculate()
    {
        block.Execute = true;
        MC_QV_CalcCamFromPoints(&block);
        const bool done = block.Done;
        block.Execute = false;
        MC_QV_CalcCamFromPoints(&block);
        return done;
    }

    void inTask(const host::Callback& work) { machine.controller().callAs(machine.ncTaskClass(), work); }

    host::Machine machine{{.drives = {{.node = 1, .axes = {{.name = "Axis"}}}}}};
    f32 masters[pointCount]{};
    f32 slaves[pointCount]{};
    CamProfileData profile{};
    MC_QV_CalcCamFromPoints_typ block{.MasterPositionsAddress = masters,
                                      .SlavePositionsAddress = slaves,
                                      .PointCount = pointCount,
                                      .CamProfileAddress = &profile,
                                      .Options = {.Mode = CamInterpolation::cubicSpline}};
};

void CamSpline65(benchmark::State& state)
{
    Spline spline;
    bool done = true;
    spline.inTask([&] {
        for ([[maybe_unused]] const auto round : state)
            done &= spline.calculate();
    });
    if (!done)
        state.SkipWithError("the spline was not calculated");
}

// One slave position of that spline. The master positions are scattered over the whole period.
void CamEvaluate(benchmark::State& state)
{
    Spline spline;
    spline.inTask([&] { spline.calculate(); });
    bool evaluated = true;
    int position = 0;
    for ([[maybe_unused]] const auto round : state) {
        position = (position + 1237) % Spline::period;
        const mc::CamPosition slave = mc::camSlavePosition(&spline.profile, static_cast<f32>(position), {});
        benchmark::DoNotOptimize(slave);
        evaluated &= slave.error == Error::none;
    }
    if (!evaluated)
        state.SkipWithError("the spline could not be evaluated");
}

BENCHMARK(CamSpline65);
BENCHMARK(CamEvaluate);

} // namespace
} // namespace vrd7::bench
