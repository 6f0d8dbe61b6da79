// The rows of the blocks that run an axis in one of the drive's own control modes.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> rows()
{
    return {
        row(FbId::qvVelocityControl, MC_QV_VelocityControl,
            {.Velocity = 9, .Mode = 32, .Acceleration = 900, .Deceleration = 900}),
        row(FbId::qvTorqueControl, MC_QV_TorqueControl,
            {.Torque = 1, .VelocityUpperLimit = 9, .VelocityLowerLimit = -9, .Start = true}),
    };
}

const bool registered = addBlocks(rows);

} // namespace
} // namespace vrd7::host
