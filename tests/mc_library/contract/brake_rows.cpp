// The rows of the blocks of the holding brake and the power stage, and of the check of an endless position.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/brake.h>

namespace vrd7::host {
namespace {

EndlessPositionData endlessData;

std::vector<BlockRow> brakeBlocks()
{
    const auto switchOff = [](McMachine& machine, VRD7AXIS_typ& axis) {
        machine.power(axis).Enable = false;
        machine.runUntil([&axis] { return stateOf(axis) == AxisState::disabled; });
    };
    return {
        row(FbId::qvBrakeOperation, MC_QV_BrakeOperation, {.Command = BrakeCommand::release}, {.prepare = switchOff}),
        row(FbId::qvBrakeControl, MC_QV_BrakeControl, {.Mode = BrakeMode::status}, {.noticesChangedAxis = false}),
        row(FbId::qvConfigPowerStageCheck, MC_QV_ConfigPowerStageCheck, {.Test0 = true},
            {.noticesChangedAxis = false, .prepare = switchOff}),
        row(FbId::qvCheckEndlessPosition, MC_QV_CheckEndlessPosition, {.DataAddress = &endlessData},
            {.noticesChangedAxis = false}),
    };
}

const bool registered = addBlocks(brakeBlocks);

} // namespace
} // namespace vrd7::host
