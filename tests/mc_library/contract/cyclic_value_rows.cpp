// The rows of the blocks that read and write parameters in every cycle.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/cyclic_values.h>

namespace vrd7::host {
namespace {

// Exercises the cyclic parameter blocks on one parameter, with one variable as the target of reads
// and another as the source of writes. Both are at namespace scope because the blocks receive
// their addresses and go on using them after cyclicValueBlocks has returned.
f32 readInto = 0;
f32 writeFrom = 2;

std::vector<BlockRow> cyclicValueBlocks()
{
    constexpr u16 anyType = 0xFFFF;
    constexpr ParId parameter = ParId::speedIntegralTime;
    // The last row has no inputs, so it must start on a ready axis alone.
    return {
        row(FbId::qvInitCyclicRead, MC_QV_InitCyclicRead,
            {.ParID = parameter, .DataAddress = &readInto, .DataType = anyType}),
        row(FbId::qvCyclicRead, MC_QV_CyclicRead, {.ParID = parameter, .DataAddress = &readInto, .DataType = anyType}),
        row(FbId::qvInitCyclicWrite, MC_QV_InitCyclicWrite,
            {.ParID = parameter, .DataAddress = &writeFrom, .DataType = anyType}),
        row(FbId::qvCyclicWrite, MC_QV_CyclicWrite,
            {.ParID = parameter, .DataAddress = &writeFrom, .DataType = anyType}),
        row(FbId::qvCyclicReadDataInfo, MC_QV_CyclicReadDataInfo),
    };
}

const bool registered = addBlocks(cyclicValueBlocks);

} // namespace
} // namespace vrd7::host
