// The rows of the blocks for parameter lists, tables and sequences.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/parameter_sets.h>

namespace vrd7::host {
namespace {

// Builds a parameter list and a parameter sequence over the same single entry, for the blocks that
// take them by address. Both lengths are in bytes, sizeof entry for one entry. The list header is
// const, but the entry it points to is not.
ParValueEntry entry{ParId::camDataIndex};
const ParListHeader list{.length = sizeof entry, .entries = &entry, .format = ParListFormat::value};
const datbl_user sequence{.length = sizeof entry, .data = &entry, .index = 1, .element_format = 2};

std::vector<BlockRow> parameterSetBlocks()
{
    // Initializing a sequence presupposes its download, so this runs the download to its end
    // first, on the same axis and with the same description.
    const auto downloadSequence = [](McMachine& machine, VRD7AXIS_typ& axis) {
        machine.execute(MC_QV_DownloadParSequ, {.Axis = &axis, .DataAddress = &sequence});
    };
    return {
        row(FbId::qvInitParList, MC_QV_InitParList, {.DataAddress = &list}),
        row(FbId::qvReadParList, MC_QV_ReadParList, {.DataAddress = &list}),
        row(FbId::qvInitParTabObj, MC_QV_InitParTabObj, {.DataObjectName = "table"}),
        row(FbId::qvDownloadParSequ, MC_QV_DownloadParSequ, {.DataAddress = &sequence}),
        row(FbId::qvInitParSequ, MC_QV_InitParSequ, {.DataAddress = &sequence}, {.prepare = downloadSequence}),
    };
}

const bool registered = addBlocks(parameterSetBlocks);

} // namespace
} // namespace vrd7::host
