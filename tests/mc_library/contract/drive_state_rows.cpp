// The rows of the blocks that show and handle the state of drives and of error records.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/axis_errors.h>
#include <vrd7/drive_state.h>

namespace vrd7::host {
namespace {

// Covers the blocks for drive state and error records, whose traits differ more than their inputs
// do. The status structure and the text buffer are static, since the rows hold pointers to them.
DriveStatusData driveStatus;
char textBuffer[200];

// With takesManager set, the refusal test leaves out the reference with all bits set, which other
// blocks must reject as an invalid axis.
const Traits onManagerToo{.noticesChangedAxis = false, .takesManager = true};

std::vector<BlockRow> driveStateBlocks()
{
    // The length of the text buffer comes from sizeof, so it follows a change of the array.
    return {
        row(FbId::qvNetworkInit, MC_QV_NetworkInit, {.Command = NetworkCommand::init}, onManagerToo),
        row(FbId::qvReadDriveStatus, MC_QV_ReadDriveStatus, {.DriveStatus = &driveStatus}),
        row(FbId::qvGetHardwareInfo, MC_QV_GetHardwareInfo, {}, {.noticesChangedAxis = false}),
        row(FbId::qvSimulation, MC_QV_Simulation, {.Command = SimulationCommand::initParameters}),
        row(FbId::qvReadAxisError, MC_QV_ReadAxisError, {}, {.takesManager = true}),
        row(FbId::qvAxisErrorCollector, MC_QV_AxisErrorCollector, {}, {.takesManager = true}),
        row(FbId::qvGetErrorText, MC_QV_GetErrorText,
            {.DataLength = sizeof textBuffer, .DataAddress = textBuffer, .DataObjectName = "texts"},
            {.needsAxis = false}),
        row(FbId::qvCommandError, MC_QV_CommandError, {.Command = 5}, {.noticesChangedAxis = false}),
    };
}

const bool registered = addBlocks(driveStateBlocks);

} // namespace
} // namespace vrd7::host
