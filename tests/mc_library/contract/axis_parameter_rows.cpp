// The rows of the blocks for PLCopen parameters and for the parameter groups of the axis record.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/axis_parameters.h>

namespace vrd7::host {
namespace {

std::vector<BlockRow> axisParameterBlocks()
{
    return {
        row(FbId::readParameter, MC_ReadParameter, {.ParameterNumber = 9}),
        row(FbId::writeParameter, MC_WriteParameter, {.ParameterNumber = 7, .Value = 2}),
        row(FbId::readBoolParameter, MC_ReadBoolParameter, {.ParameterNumber = 4}),
        row(FbId::writeBoolParameter, MC_WriteBoolParameter, {.ParameterNumber = 4},
            {.noticesChangedAxis = false, .refusesAtOnce = true}),
    };
}

const bool registered = addBlocks(axisParameterBlocks);

} // namespace
} // namespace vrd7::host
