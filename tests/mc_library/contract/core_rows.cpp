// The rows of the blocks that power, stop and move an axis.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

// Describes how to bring an axis into the condition under which each power, stop or move block can
// start. The inputs are picked so that the first triggered call gives busy or done, which the
// shared tests demand. Where inputs are not enough, a prepare step switches the axis off or sets
// its state word first.
constexpr StopTrigger trigger1{TriggerSource::trigger1, TriggerEdge::rising};

// Writes the state word directly, so that camOut and gearOut find a coupled axis without a
// coupling block having run. The lambda holds `state` by value, because it is called long after
// this function has returned.
Traits startingIn(AxisState state)
{
    return {.prepare = [state](McMachine&, VRD7AXIS_typ& axis) { recordOf(axis)->state_word = state; }};
}

std::vector<BlockRow> controlBlocks()
{
    const auto switchOff = [](McMachine& machine, VRD7AXIS_typ& axis) {
        machine.power(axis).Enable = false;
        machine.runUntil([&axis] { return stateOf(axis) == AxisState::disabled; });
        // Comes last: the machine's own power block needs its axis until the state is disabled.
        // Letting go then leaves the axis to the block under test.
        machine.power(axis).Axis = nullptr;
    };
    return {
        row(FbId::power, MC_Power, {}, {.prepare = switchOff}),
        row(FbId::stop, MC_Stop, {}, {.noticesChangedAxis = false}),
        row(FbId::reset, MC_Reset, {}, {.noticesChangedAxis = false}),
        row(FbId::readStatus, MC_ReadStatus),
        row(FbId::readAxisError, MC_ReadAxisError),
        row(FbId::setOverride, MC_SetOverride, {.VelFactor = 1, .AccFactor = 1}),
    };
}

std::vector<BlockRow> moveBlocks()
{
    return {
        row(FbId::moveAbsolute, MC_MoveAbsolute, {.Position = 9, .Velocity = 9, .Acceleration = 9, .Deceleration = 9}),
        row(FbId::moveAdditive, MC_MoveAdditive, {.Distance = 9, .Velocity = 9, .Acceleration = 9, .Deceleration = 9}),
        row(FbId::moveVelocity, MC_MoveVelocity, {.Velocity = 9, .Acceleration = 9, .Deceleration = 9}),
        row(FbId::halt, MC_Halt),
        row(FbId::camOut, MC_CamOut, {}, startingIn(AxisState::cammed)),
        row(FbId::gearOut, MC_GearOut, {}, startingIn(AxisState::geared)),
        row(FbId::qvMoveAbsoluteTriggStop, MC_QV_MoveAbsoluteTriggStop,
            {.TriggerInput = trigger1, .Position = 9, .Velocity = 9, .Acceleration = 9, .Deceleration = 9}),
        row(FbId::qvMoveAdditiveTriggStop, MC_QV_MoveAdditiveTriggStop,
            {.TriggerInput = trigger1, .Distance = 9, .Velocity = 9, .Acceleration = 9, .Deceleration = 9}),
        row(FbId::qvMoveVelocityTriggStop, MC_QV_MoveVelocityTriggStop,
            {.TriggerInput = trigger1, .Velocity = 9, .Acceleration = 9, .Deceleration = 9}),
    };
}

// The second family is entered only because addBlocks returns true; a false from the first call
// would skip it.
const bool registered = addBlocks(controlBlocks) && addBlocks(moveBlocks);

} // namespace
} // namespace vrd7::host
