// The rows of the blocks that evaluate and download cam profiles.
#include "host/project/cam_module.h"
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/cam_position.h>
#include <vrd7/cam_table.h>

namespace vrd7::host {
namespace {

// Puts one small cam profile through blocks that take it in two ways: by the address of `line`, or
// by the name "Line" of a module. The rows keep that address, so `line` needs static storage.
constexpr CamProfileData line{100, 100, 1, {{{0, 1}, 100}}};

std::vector<BlockRow> camBlocks()
{
    const Traits evaluation{.noticesChangedAxis = false, .needsAxis = false, .showsResultOnceMore = true};
    // Installs the module ahead of the block's first triggered call. It carries the same numbers
    // as `line`, in another order of fields.
    const Traits byName{.prepare = [](McMachine& machine, VRD7AXIS_typ&) {
        machine.controller().install(buildCamModule("Line", {100, 100, {{100, {0, 1}}}}));
    }};
    return {
        row(FbId::qvGetCamSlavePosition, MC_QV_GetCamSlavePosition,
            {.DataAddress = &line, .MasterFactor = 1, .SlaveFactor = 1}, evaluation),
        row(FbId::qvGetCamMasterPosition, MC_QV_GetCamMasterPosition,
            {.DataAddress = &line, .MasterFactor = 1, .SlaveFactor = 1}, evaluation),
        row(FbId::camTableSelect, MC_CamTableSelect, {.CamTable = "Line"}, byName),
        row(FbId::qvDownloadCamProfileObj, MC_QV_DownloadCamProfileObj, {.DataObjectName = "Line", .CamTableID = 1},
            byName),
        row(FbId::qvDownloadCamProfileData, MC_QV_DownloadCamProfileData, {.DataAddress = &line, .CamTableID = 1}),
    };
}

// The constant exists for its initializer: the call runs before main and enters the rows.
const bool registered = addBlocks(camBlocks);

} // namespace
} // namespace vrd7::host
