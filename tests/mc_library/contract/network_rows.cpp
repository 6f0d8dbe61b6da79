// The rows of the blocks that set up transfers between drives.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/network_coupling.h>

namespace vrd7::host {
namespace {

// A station on the bus that sends a position.
void addEncoderModule(McMachine& machine, VRD7AXIS_typ& /*axis*/)
{
    // The name must equal the PosDataPoint input of the qvInitReceiveNetworkEnc row, or the block
    // has no data point to find. The offset counts bits: 64 puts the position behind the first 8
    // bytes.
    machine.network().bus().addDataPoint({.name = "Encoder.Position", .node = 5, .bitOffset = 64, .dataType = 4});
}

std::vector<BlockRow> networkBlocks()
{
    // For these blocks the test neither expects the axisChanged error nor looks for its record
    // when the Axis input moves to another axis. The check that no locks remain still applies to
    // them.
    const Traits keepsItsAxis{.noticesChangedAxis = false};
    // Only the last row needs a prepare step, as only its inputs name something on the bus.
    return {
        row(FbId::qvInitMasterParIdTransfer, MC_QV_InitMasterParIDTransfer),
        row(FbId::qvInitSendParId, MC_QV_InitSendParID, {.ParID = ParId::actualPosition}, keepsItsAxis),
        row(FbId::qvInitReceiveParId, MC_QV_InitReceiveParID, {.MasterChannel = 1}, keepsItsAxis),
        row(FbId::qvInitReceiveNetworkData, MC_QV_InitReceiveNetworkData, {.Station = 2, .DataType = 4}, keepsItsAxis),
        row(FbId::qvReadCyclicPosition, MC_QV_ReadCyclicPosition),
        row(FbId::qvReceiveParIdOnPLC, MC_QV_ReceiveParIDOnPLC, {.Channel = 1, .Mode = 1}),
        row(FbId::qvGetParIdTransferInfo, MC_QV_GetParIDTransferInfo, {}, keepsItsAxis),
        row(FbId::qvInitReceiveNetworkEnc, MC_QV_InitReceiveNetworkEnc,
            {.Mode = 2, .Interface = "SL1.IF1", .PosDataPoint = "Encoder.Position", .MaxCycleTime = 0.001F},
            {.prepare = addEncoderModule}),
    };
}

const bool registered = addBlocks(networkBlocks);

} // namespace
} // namespace vrd7::host
