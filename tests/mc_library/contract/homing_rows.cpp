// The rows of the blocks that home an axis or an encoder.
#include "tests/mc_library/contract/block_row.h"

namespace vrd7::host {
namespace {

// Supplies the homing blocks with a direct homing mode, which needs no search move, and with
// static data for the endless positions. The blocks get the addresses of these structures, so they
// must outlive homingBlocks.
EndlessPositionData axisData;
EndlessEncoderData encoderData;

std::vector<BlockRow> homingBlocks()
{
    // Changes the drive type that the axis reports; it runs after the axis is ready and before the
    // block's first triggered call.
    const auto withEncoder = [](McMachine&, VRD7AXIS_typ& axis) { axis.hardware.type = 5; };
    return {
        row(FbId::home, MC_Home, {.HomingMode = HomingMode::direct}),
        row(FbId::qvInitModPos, MC_QV_InitModPos, {.Period = 3600, .Factor = 10}),
        row(FbId::qvInitEndlessPosition, MC_QV_InitEndlessPosition, {.DataAddress = &axisData},
            {.noticesChangedAxis = false}),
        row(FbId::qvInitEndlessPosVrdEnc, MC_QV_InitEndlessPosVrdEnc, {.Encoder = 1, .DataAddress = &encoderData},
            {.noticesChangedAxis = false, .prepare = withEncoder}),
        row(FbId::qvHomeVrdEncoder, MC_QV_HomeVrdEncoder, {.Encoder = 1, .HomingMode = HomingMode::direct}),
    };
}

const bool registered = addBlocks(homingBlocks);

} // namespace
} // namespace vrd7::host
