// The rows of the blocks that read and write single parameters, actual values and digital I/O.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/actual_values.h>
#include <vrd7/digital_io.h>
#include <vrd7/par_id.h>

namespace vrd7::host {
namespace {

// Aims the parameter blocks at the speed gain and leaves the blocks for actual values on their
// default inputs. The one variable `gain` is both the target of a read and the source of a write,
// so it is neither const nor local. It starts at 2, the value that the text block writes as "2".
f32 gain = 2;

std::vector<BlockRow> valueBlocks()
{
    // One structure serves both rows, as the reading and the writing block take the same inputs.
    const MC_QV_ReadParID_typ access{.ParID = ParId::speedGain, .DataAddress = &gain, .DataType = 0xFFFF};
    // The three digital I/O rows address the same slot and number. The write row leaves its value
    // at the default.
    return {
        row(FbId::qvReadParId, MC_QV_ReadParID, access),
        row(FbId::qvWriteParId, MC_QV_WriteParID, access),
        row(FbId::qvReadParIdText, MC_QV_ReadParIDText, {.ParID = ParId::speedGain}),
        row(FbId::qvWriteParIdText, MC_QV_WriteParIDText, {.ParID = ParId::speedGain, .DataText = "2"}),
        row(FbId::qvGetParIdInfo, MC_QV_GetParIDInfo, {.ParID = ParId::speedGain}),
        row(FbId::qvSetHardwareInputs, MC_QV_SetHardwareInputs, {}, {.noticesChangedAxis = false}),
        row(FbId::readActualPosition, MC_ReadActualPosition),
        row(FbId::readActualVelocity, MC_ReadActualVelocity),
        row(FbId::readActualTorque, MC_ReadActualTorque),
        row(FbId::readDigitalInput, MC_ReadDigitalInput, {.IOSlot = 2, .IONumber = 1}),
        row(FbId::readDigitalOutput, MC_ReadDigitalOutput, {.IOSlot = 2, .IONumber = 1}),
        row(FbId::writeDigitalOutput, MC_WriteDigitalOutput, {.IOSlot = 2, .IONumber = 1}),
    };
}

const bool registered = addBlocks(valueBlocks);

} // namespace
} // namespace vrd7::host
