// The rows of the blocks that move an axis by set values of every cycle. They follow a drive parameter, so that the
// table needs no data point in the controller's frame.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> rows()
{
    return {
        row(FbId::qvMoveCyclicPosition, MC_QV_MoveCyclicPosition,
            {.Velocity = 900, .Acceleration = 900, .Deceleration = 900, .SetValueParID = ParId::constantZero}),
        row(FbId::qvMoveCyclicPositionExt, MC_QV_MoveCyclicPositionExt,
            {.Velocity = 900,
             .Acceleration = 900,
             .Deceleration = 900,
             .SetValueParID = ParId::constantZero,
             .AdditiveParID = ParId::constantZero,
             .OverrideMode = 1}),
        row(FbId::qvMoveCyclicVelocity, MC_QV_MoveCyclicVelocity,
            {.CyclicVelocity = 9, .Acceleration = 900, .Deceleration = 900, .SetValueParID = ParId::constantZero}),
        row(FbId::qvMoveCyclicVelocityExt, MC_QV_MoveCyclicVelocityExt,
            {.CyclicVelocity = 9,
             .Acceleration = 900,
             .Deceleration = 900,
             .SetValueParID = ParId::constantZero,
             .StopMode = 1}),
    };
}

const bool registered = addBlocks(rows);

} // namespace
} // namespace vrd7::host
