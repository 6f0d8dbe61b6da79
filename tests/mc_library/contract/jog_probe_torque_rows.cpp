// The rows of the jog, touch-probe and torque blocks, and of the blocks built of the drive's function blocks.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

// Shares one trigger between the probe block and the block that aborts it, and gives the jog,
// torque and cam switch blocks inputs with which they start. Two rows depend on something that
// must exist beforehand, a modulo period or a running probe, and get it from a prepare step.
constexpr ProbeTrigger trigger{TriggerSource::trigger1, TriggerEdge::rising, ProbedValue::actualPosition, 1};

std::vector<BlockRow> rows()
{
    const auto givePeriod = [](McMachine&, VRD7AXIS_typ& axis) { recordOf(axis)->modulo.period = 3600; };
    // An abort needs a probe to end. This one is started on the same axis and with the same
    // trigger as the abortTrigger row, and it gets time to become active before the abort is
    // called.
    const auto startProbe = [](McMachine& machine, VRD7AXIS_typ& axis) {
        machine.execute(machine.block(MC_TouchProbe, {.Axis = &axis, .TriggerInput = trigger}), Duration{100'000});
    };
    // Each cam switch has a single switch, on from 1 to 2, so its end lies behind its start. The
    // remaining array elements stay zero.
    return {
        row(FbId::qvJogVelocity, MC_QV_JogVelocity,
            {.Velocity = 9, .Acceleration = 9, .Deceleration = 9, .JogPositive = true}),
        row(FbId::qvJogLimitPosition, MC_QV_JogLimitPosition,
            {.Velocity = 9, .Acceleration = 9, .Deceleration = 9, .LastPosition = 9, .JogPositive = true}),
        row(FbId::qvJogTargetPosition, MC_QV_JogTargetPosition, {}, {.prepare = givePeriod}),
        row(FbId::touchProbe, MC_TouchProbe, {.TriggerInput = trigger}),
        row(FbId::abortTrigger, MC_AbortTrigger, {.TriggerInput = trigger},
            {.noticesChangedAxis = false, .prepare = startProbe}),
        row(FbId::qvTouchProbe, MC_QV_TouchProbe,
            {.TriggerParID = ParId::trigger1Status, .LatchParID = ParId::actualPosition, .Interval = 360}),
        row(FbId::torqueControl, MC_TorqueControl, {.Torque = 1, .Velocity = 9}, {.noticesChangedAxis = false}),
        row(FbId::limitLoad, MC_LimitLoad, {.Load = 1}),
        row(FbId::qvLimitLoad, MC_QV_LimitLoad, {.LimitT1Pos = 1}),
        row(FbId::qvLimitLoadCam, MC_QV_LimitLoadCam, {.CamIndexPos = 1, .InputFactorPos = 1, .OutputFactorPos = 1}),
        row(FbId::digitalCamSwitch, MC_DigitalCamSwitch,
            {.Switches = {.FirstOnPosition = {1}, .LastOnPosition = {2}}, .OutputGroup = 2, .OutputNumber = 1}),
        row(FbId::qvDigitalCamSwitch, MC_QV_DigitalCamSwitch,
            {.Tracks = {{.FirstOnPosition = {1}, .LastOnPosition = {2}}}, .OutputGroup = 2, .OutputNumber = 1},
            {.needsAxis = false}), // an OutputAxis of 0 is the master's own drive
    };
}

const bool registered = addBlocks(rows);

} // namespace
} // namespace vrd7::host
