// The rows of the blocks that measure in the drive, or compensate what it measures.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/position_compensation.h>
#include <vrd7/power_meter.h>

namespace vrd7::host {
namespace {

const f32 masterPositions[] = {0, 10, 20};
const f32 deviations[] = {0, 0.1F, 0};

std::vector<BlockRow> rows()
{
    return {
        // Only some drives have a power meter; the axis is made to report one of them. Once its reads are placed, the
        // block no longer looks at its Axis input.
        row(FbId::qvPowerMeter, MC_QV_PowerMeter, {.Mode = 1, .IntervalTime = 100},
            {.noticesChangedAxis = false, .prepare = [](McMachine&, VRD7AXIS_typ& axis) { axis.hardware.type = 5; }}),
        row(FbId::qvMechPosDeviationComp, MC_QV_MechPosDeviationComp,
            {.Mode = 3, .MasterPositions = masterPositions, .Deviations = deviations, .NumberOfPoints = 3}),
    };
}

const bool registered = addBlocks(rows);

} // namespace
} // namespace vrd7::host
