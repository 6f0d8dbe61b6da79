// The rows of the blocks that show and handle the state of drives and of error records.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/drive_state.h>

namespace vrd7::host {
namespace {

DriveStatusData driveStatus;

const Traits onManagerToo{.noticesChangedAxis = false, .takesManager = true};

std::vector<BlockRow> driveStateBlocks()
{
    return {
        row(FbId::qvNetworkInit, MC_QV_NetworkInit, {.Command = NetworkCommand::init}, onManagerToo),
        row(FbId::qvReadDriveStatus, MC_QV_ReadDriveStatus, {.DriveStatus = &driveStatus}),
        row(FbId::qvGetHardwareInfo, MC_QV_GetHardwareInfo, {}, {.noticesChangedAxis = false}),
        row(FbId::qvSimulation, MC_QV_Simulation, {.Command = SimulationCommand::initParameters}),
    };
}

const bool registered = addBlocks(driveStateBlocks);

} // namespace
} // namespace vrd7::host
