// The rows of the blocks for PLCopen parameters and for the parameter groups of the axis record.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

// The polynomial ends exactly at the master period, without which the profile would not be valid.
CamProfileData line{100, 100, 1, {{{0, 1}, 100}}};

std::vector<BlockRow> axisParameterBlocks()
{
    // Waits for the axis to be really disabled, as the power block needs several cycles for it.
    // The block then loses its axis, so that it does not act on it during the test.
    const auto switchOff = [](McMachine& machine, VRD7AXIS_typ& axis) {
        machine.power(axis).Enable = false;
        machine.runUntil([&axis] { return stateOf(axis) == AxisState::disabled; });
        machine.power(axis).Axis = nullptr;
    };
    // Makes the object that the row of MC_QV_LoadAxisPar loads, so both must use the same name.
    const auto save = [](McMachine& machine, VRD7AXIS_typ& axis) {
        machine.execute(MC_QV_SaveAxisPar, {.Axis = &axis, .DataObjectName = "AxisPar"});
    };
    return {
        row(FbId::readParameter, MC_ReadParameter, {.ParameterNumber = 9}),
        row(FbId::writeParameter, MC_WriteParameter, {.ParameterNumber = 7, .Value = 2}),
        row(FbId::readBoolParameter, MC_ReadBoolParameter, {.ParameterNumber = 4}),
        row(FbId::writeBoolParameter, MC_WriteBoolParameter, {.ParameterNumber = 4},
            {.noticesChangedAxis = false, .refusesAtOnce = true}),
        row(FbId::qvInitAxisPar, MC_QV_InitAxisPar, {}, {.prepare = switchOff}),
        row(FbId::qvInitAxisSubjectPar, MC_QV_InitAxisSubjectPar, {.Subject = ncBASIS_MOVE}),
        row(FbId::qvSaveAxisPar, MC_QV_SaveAxisPar, {.DataObjectName = "AxisPar"}),
        row(FbId::qvLoadAxisPar, MC_QV_LoadAxisPar, {.DataObjectName = "AxisPar"}, {.prepare = save}),
        row(FbId::qvSaveCamProfileObj, MC_QV_SaveCamProfileObj, {.DataObjectName = "Line", .DataAddress = &line},
            {.needsAxis = false}),
    };
}

// The initialiser enters the rows before the tests run, so no other code has to name this family.
const bool registered = addBlocks(axisParameterBlocks);

} // namespace
} // namespace vrd7::host
