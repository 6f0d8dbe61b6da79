// The rows of the moves that the drive starts at an event.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

constexpr ParId eventValue = ParId::tuneOptions;

std::vector<BlockRow> rows()
{
    return {
        row(FbId::qvEventMoveAbsolute, MC_QV_EventMoveAbsolute,
            {.EventParID = eventValue, .CompareMode = 1, .Position = 1, .Velocity = 9, .Mode = 1}),
        row(FbId::qvEventMoveAdditive, MC_QV_EventMoveAdditive,
            {.EventParID = eventValue, .CompareMode = 1, .Distance = 1, .Velocity = 9, .Mode = 1}),
        row(FbId::qvEventMoveVelocity, MC_QV_EventMoveVelocity,
            {.EventParID = eventValue, .CompareMode = 1, .Velocity = 9, .Mode = 1}),
    };
}

const bool registered = addBlocks(rows);

} // namespace
} // namespace vrd7::host
