// The rows of the blocks of the commissioning runs.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/setup.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> setupBlocks()
{
    // A run starts only on a disabled axis, and it takes no notice of a changed one: its end frees the axis.
    const Traits disabled{.noticesChangedAxis = false, .prepare = [](McMachine& machine, VRD7AXIS_typ& axis) {
                              machine.power(axis).Enable = false;
                              machine.runUntil([&axis] { return stateOf(axis) == AxisState::disabled; });
                              machine.power(axis).Axis = nullptr;
                          }};
    return {
        row(FbId::qvSetupFromParTabObj, MC_QV_SetupFromParTabObj, {.Command = setupStart, .DataObjectName = "Table"},
            disabled),
        row(FbId::qvSetupController, MC_QV_SetupController, {.Command = setupStart}, disabled),
        row(FbId::qvSetupInductionMotor, MC_QV_SetupInductionMotor, {.Command = setupStart}, disabled),
        row(FbId::qvSetupSynchronMotor, MC_QV_SetupSynchronMotor, {.Command = setupStart}, disabled),
        row(FbId::qvSetupMotorPhasing, MC_QV_SetupMotorPhasing, {.Command = setupStart}, disabled),
        row(FbId::qvSetupIsqRipple, MC_QV_SetupIsqRipple, {.Command = setupStart}, disabled),
    };
}

const bool registered = addBlocks(setupBlocks);

} // namespace
} // namespace vrd7::host
