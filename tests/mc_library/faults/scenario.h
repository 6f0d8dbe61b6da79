// The table of what programs ask of a drive: for each block, how to set it up and how to tell at the drive model that
// its work has really been done.
#pragma once

#include "tests/support/mc_machine.h"

namespace vrd7::host {

// The axes that a scenario works on. They have ten drive units a user unit, and a period of 360 units if any.
struct Stage {
    Stage(McMachine& on, std::string_view axisName, std::string_view masterName, u32 inTaskClass = 0);

    // An instance that is called in every cycle of the stage's task class, with its axes filled in.
    template <typename Instance>
    Instance& block(void (*function)(Instance*), std::type_identity_t<Instance> inputs = {})
    {
        if constexpr (requires { inputs.Axis; })
            inputs.Axis = &axis;
        else if constexpr (requires { inputs.Slave; })
            inputs.Slave = &axis;
        if constexpr (requires { inputs.Master; })
            inputs.Master = &master;
        return machine.block(function, inputs, taskClass);
    }

    McMachine& machine;
    VRD7AXIS_typ& axis;
    VRD7AXIS_typ& master; // on another drive; the axis itself where no master is needed
    DriveAxis& model;
    DriveAxis& masterModel;
    Drive& drive;
    Drive& masterDrive;
    u32 taskClass;
};

// One instance of a block, with valid inputs and its trigger not yet set.
struct Command {
    bool* trigger = nullptr;
    // `done` also stands for what the block shows in place of Done, such as InTorque or Jogging.
    std::function<Outcome()> outcome;
    // Asks the drive model. It holds at some time before the block may show `done`, and not before the trigger.
    std::function<bool()> isWorkDone;
    // Before every trigger, on axes that are ready and stand at 0. It may let time pass.
    std::function<void()> prepare = [] {};
    // The machine's part, in every cycle: an edge at a trigger input.
    std::function<void()> stimulate = [] {};
    // For a block that takes its work back when the trigger falls: whether it has.
    std::function<bool()> isWorkUndone;
};

enum class AxisKind : u8 { linear, periodic, virtualPeriodic };

struct ScenarioTraits {
    AxisKind axis = AxisKind::linear;
    bool hasMaster = false;
    bool sendsLists = true;
    // The work is a state that lasts, such as a velocity, and the block may stay Busy for as long as it does.
    bool lasts = false;
    // Why the block is meant to wait, perhaps without end, when the drive has refused one of its requests.
    const char* waitsAfterRefusal = nullptr;
    // The block writes into the cyclic frame, whose last value a drive that comes back takes, even from a block that
    // has failed when the drive left before taking it.
    bool writesFrame = false;
    // The drive is of a later generation, which has a virtual encoder but no further encoders.
    bool hasVirtualEncoder = false;
    // The drive has a power meter: one of two channels, of a later generation.
    bool metersPower = false;
    // Why the block may stay Busy for longer than a command takes when its drive is lost; it must end all the same.
    const char* waitsAfterLoss = nullptr;
    // Why the block may stay Busy without its work while a fault has left the axis uncoupled.
    const char* waitsForCoupling = nullptr;
    // Why the block waits without end, also once its trigger has fallen, with the axis in the state of a movement that
    // the drive starts at its next event.
    const char* waitsForEvents = nullptr;
    // Why the block holds a lock of the axis for as long as it shows its work.
    const char* holdsWhileWorking = nullptr;
    // Why random programs do not draw it.
    const char* notDrawn = nullptr;
    // Why the axis may move while the block shows an error: another block moves it, and goes on.
    const char* movesUnderAnother = nullptr;
    // Why MC_Stop refuses the axis while the block has it, so that no stop is injected.
    const char* refusesStop = nullptr;
    // Why the block writes into a data point of the controller's frame, which the bus then has, in step with the NC
    // task class: the NC manager hands such data points out to that task class alone, so the block runs in no other.
    const char* needsDataPoint = nullptr;
};

struct Scenario {
    const char* name;
    Command (*setUp)(Stage&);
    ScenarioTraits traits = {};
};

std::span<const Scenario> allScenarios();

// "Axis" on node 1 and, if the scenario needs one, "Master" on node 2.
MachineDescription machineFor(const Scenario& scenario);

} // namespace vrd7::host
