// The rows of the blocks that set up transfers between drives.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/network_coupling.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> networkBlocks()
{
    const Traits keepsItsAxis{.noticesChangedAxis = false};
    return {
        row(FbId::qvInitMasterParIdTransfer, MC_QV_InitMasterParIDTransfer),
        row(FbId::qvInitSendParId, MC_QV_InitSendParID, {.ParID = ParId::actualPosition}, keepsItsAxis),
        row(FbId::qvInitReceiveParId, MC_QV_InitReceiveParID, {.MasterChannel = 1}, keepsItsAxis),
        row(FbId::qvInitReceiveNetworkData, MC_QV_InitReceiveNetworkData, {.Station = 2, .DataType = 4}, keepsItsAxis),
    };
}

const bool registered = addBlocks(networkBlocks);

} // namespace
} // namespace vrd7::host
