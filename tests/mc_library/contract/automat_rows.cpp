// The rows of the blocks that write the automat data of a slave, read where the automat has set it, or have its drive
// check a compensation.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/cam_automat.h>

namespace vrd7::host {
namespace {

// The slave's own drive has the master, so that the data need no master axis.
const AutData data = [] {
    AutData value{.StartInterval = 1, .MasterParID = ParId::encoder3Position};
    value.State[1].CamIndex = autLinearCam;
    return value;
}();

std::vector<BlockRow> automatBlocks()
{
    constexpr u8 all = 255;
    // Once they have their master, these two write on to the axis that they began with.
    const Traits writeOn{.noticesChangedAxis = false};
    return {
        row(FbId::qvInitAutData, MC_QV_InitAutData, {.StateIndex = all, .EventIndex = all, .DataAddress = &data},
            writeOn),
        row(FbId::qvInitAutPar, MC_QV_InitAutPar, {.StartInterval = 1, .MasterMaxVelocity = 1}),
        row(FbId::qvInitAutState, MC_QV_InitAutState, {.StateIndex = 1, .CamIndex = autLinearCam}),
        row(FbId::qvInitAutEvent, MC_QV_InitAutEvent, {.StateIndex = 1}),
        row(FbId::qvResetAutPar, MC_QV_ResetAutPar, {.StateIndex = all}, writeOn),
        row(FbId::qvReadAutPosition, MC_QV_ReadAutPosition),
        row(FbId::qvAutControl, MC_QV_AutControl, {.Deceleration = 100, .DataAddress = &data}),
        row(FbId::qvAutCommand, MC_QV_AutCommand, {.Deceleration = 100}),
        // The drive computes with what it was given at the start.
        row(FbId::qvCheckAutCompensation, MC_QV_CheckAutCompensation,
            {.Mode = 3, .MasterMaxVelocity = 100, .MasterCompDistance = 10, .SlaveMaxVelocity = 100},
            {.noticesChangedAxis = false}),
    };
}

const bool registered = addBlocks(automatBlocks);

} // namespace
} // namespace vrd7::host
