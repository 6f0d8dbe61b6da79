#include "tests/mc_library/faults/promises.h"

namespace vrd7::host {

using namespace std::chrono_literals;
using testing::PrintToString;

void promise(bool kept, std::string_view otherwise)
{
    if (!kept)
        throw BrokenPromise{std::string{otherwise}};
}

bool isStateTrue(VRD7AXIS_typ& axis, const DriveAxis& model)
{
    const AxisState state = stateOf(axis);
    const bool saysAtRest = mc::isAnyOf(state, AxisState::disabled, AxisState::standstill);
    return state == AxisState::errorStop || saysAtRest != model.isMoving();
}

bool awaitsEvent(const DriveAxis& model)
{
    constexpr f64 waiting = 1;
    return model.channel().parameters.number(model.pick(ParId::eventStartStatus, ParId::eventStartStatusVirtual)) ==
           waiting;
}

bool showsWaitForEvents(Outcome shown)
{
    return mc::isAnyOf(shown, busy, done);
}

void checkNoLockIsHeld(McMachine& machine, const char* name)
{
    const std::vector<std::string> locks = heldLocks(machine.axis(name));
    promise(locks.empty(), std::string{name} + " is left with the locks " + PrintToString(locks));
}

namespace {

// Waits for the drive, resets and powers the axis, and stops it.
void bringToRest(McMachine& machine, VRD7AXIS_typ& axis)
{
    MC_Power_typ& power = machine.power(axis);
    promise(machine.runUntil([&axis] { return axis.network.init != 0; }, 120s), "the drive does not return");
    power.Enable = power.Enable && !power.Error;
    machine.runCycles(2);
    promise(power.Enable || machine.runUntil([&power] { return outcomeOf(power) == idle; }), "MC_Power stays busy");
    expectDone(machine, "MC_Reset", MC_Reset, {&axis});
    if (axis.header.obj_type == ncV_AXIS) { // it moves without MC_Power too
        expectDone(machine, "MC_Stop", MC_Stop, {&axis});
        // A switch-off that has waited for the axis to stand ends once the stop has taken it, and an Enable that has
        // risen meanwhile finds the axis held by the stop and is refused.
        power.Enable = power.Enable && !power.Error;
        machine.runCycles(2);
    }
    // A setup run goes on after its block's Execute has fallen, and holds the axis until it ends.
    promise(machine.runUntil([&axis] { return stateOf(axis) != AxisState::setupRun; }, 120s), "a setup run never ends");
    const Outcome powered = power.Status ? done : machine.execute(power);
    promise(powered == done, "MC_Power ends as " + PrintToString(powered));
    expectDone(machine, "MC_Stop", MC_Stop, {&axis});
}

} // namespace

void recover(McMachine& machine, const char* name)
{
    VRD7AXIS_typ& axis = machine.axis(name);
    bringToRest(machine, axis);
    // An axis that follows another one that has not been recovered yet can be driven beyond its limits after its reset,
    // into a drive fault, until its own stop ends the coupling: the stop then ends in ErrorStop, which a homing
    // refuses.
    if (stateOf(axis) == AxisState::errorStop)
        bringToRest(machine, axis);
    expectDone(machine, "MC_Home", MC_Home, {.Axis = &axis, .HomingMode = HomingMode::direct});
}

} // namespace vrd7::host
