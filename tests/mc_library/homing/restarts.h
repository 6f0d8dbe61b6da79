// A machine with one axis that can lose its power, and the blocks with which a program gets its positions back.
#pragma once

#include "tests/mc_library/core/fixture.h"

#include <random>

namespace vrd7::host {

enum class Outage { controller, drive, both };

class RestartingMachine : public McMachine {
public:
    explicit RestartingMachine(MachineDescription description) : McMachine{std::move(description)} {}

    // A block whose instance, like any variable that is not permanent, is fresh after a restart of the controller.
    template <typename Instance>
    Instance& volatileBlock(void (*function)(Instance*), const std::type_identity_t<Instance>& inputs)
    {
        Instance& instance = block(function, inputs);
        initialisers_.emplace_back([&instance, inputs] { instance = inputs; });
        return instance;
    }

    // Takes the power away, lets something happen meanwhile, and runs until the axis is in service again.
    void blackOut(
        Outage outage, const std::function<void()>& meanwhile = [] {})
    {
        VRD7AXIS_typ& variable = axis("Axis");
        if (outage != Outage::controller)
            drive().switchOff();
        if (outage == Outage::drive) {
            EXPECT_TRUE(runUntil([&variable] { return variable.network.init == 0; }));
        } else {
            controller().stop();
            variable = {};
            for (const auto& initialise : initialisers_)
                initialise();
        }
        meanwhile();
        if (outage != Outage::controller)
            drive().switchOn();
        if (outage != Outage::drive)
            controller().start();
        EXPECT_TRUE(runUntil([&variable] { return variable.network.init != 0; }));
        EXPECT_EQ(execute(reset_), done);
        initialisedAxis();
    }

private:
    std::vector<std::function<void()>> initialisers_;
    MC_Reset_typ& reset_ = volatileBlock(MC_Reset, {.Axis = &axis("Axis")});
};

// Spreads a distance over as many cycles as it takes.
inline void travelInSteps(Machine& machine, i64 distance, i64 largestStep, const std::function<void(i32)>& move)
{
    while (distance != 0) {
        const i64 step = std::clamp(distance, -largestStep, largestStep);
        move(static_cast<i32>(step));
        machine.runCycles(1);
        distance -= step;
    }
    machine.runCycles(10);
}

// From -limit to limit, and the same with every standard library.
inline i64 randomWithin(std::mt19937_64& random, i64 limit)
{
    return static_cast<i64>(random() % static_cast<u64>(2 * limit + 1)) - limit;
}

} // namespace vrd7::host
