// The rows of the blocks that shift a coupling. On an axis that is not coupled they wait for one.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/shift.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> shiftBlocks()
{
    const MC_QV_Shift_typ shift{.ShiftValue = 1, .Velocity = 10, .Acceleration = 100, .ShiftMode = shiftInTime};
    return {
        row(FbId::qvPhasing, MC_QV_Phasing, shift),
        row(FbId::qvOffset, MC_QV_Offset, shift),
        row(FbId::qvOffsetZone, MC_QV_OffsetZone, {.ShiftValue = 1, .Velocity = 10, .Acceleration = 100, .ZoneEnd = 1}),
        row(FbId::qvOffsetVelocity, MC_QV_OffsetVelocity, {.Velocity = 10, .Acceleration = 100}),
    };
}

const bool registered = addBlocks(shiftBlocks);

} // namespace
} // namespace vrd7::host
