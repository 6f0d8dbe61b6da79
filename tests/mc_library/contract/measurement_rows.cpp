// The rows of the blocks that measure in the drive.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/power_meter.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> rows()
{
    return {
        // Only some drives have a power meter; the axis is made to report one of them. Once its reads are placed, the
        // block no longer looks at its Axis input.
        row(FbId::qvPowerMeter, MC_QV_PowerMeter, {.Mode = 1, .IntervalTime = 100},
            {.noticesChangedAxis = false, .prepare = [](McMachine&, VRD7AXIS_typ& axis) { axis.hardware.type = 5; }}),
    };
}

const bool registered = addBlocks(rows);

} // namespace
} // namespace vrd7::host
