// The rows of the blocks that calculate cam profiles and take them apart. None of them has an axis.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/cam_calculation.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> camCalculationBlocks()
{
    return {
        row(FbId::qvCalcCamFromSections, MC_QV_CalcCamFromSections),
        row(FbId::qvCalcCamFromPoints, MC_QV_CalcCamFromPoints),
        row(FbId::qvCalcPointsFromCam, MC_QV_CalcPointsFromCam),
        row(FbId::qvCalcSectionsFromCam, MC_QV_CalcSectionsFromCam),
    };
}

const bool registered = addBlocks(camCalculationBlocks);

} // namespace
} // namespace vrd7::host
