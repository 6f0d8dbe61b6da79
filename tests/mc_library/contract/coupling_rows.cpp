// The rows of the blocks that couple a slave to a master.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/coupling.h>

namespace vrd7::host {
namespace {

// Gives each coupling block inputs with which it can start on a ready axis. Two of them need more
// than that, and their prepare steps write it straight into the axis record: phasing finds the
// state word geared, and the cross cutter finds a modulo period of 3600. The shared tests run such
// a step before they set the Axis input and the trigger.
std::vector<BlockRow> couplingBlocks()
{
    // The shift needs a coupling, which need not run.
    const Traits geared{
        .prepare = [](McMachine&, VRD7AXIS_typ& axis) { recordOf(axis)->state_word = AxisState::geared; }};
    // The cross cutter's slave turns.
    const Traits knife{.prepare = [](McMachine&, VRD7AXIS_typ& axis) { recordOf(axis)->modulo.period = 3600; }};
    // Ratios, factors and scalings are all given as 1, since an input left out here is zero. The
    // cross cutter's cycle of 10 is longer than its synchronous length of 1.
    return {
        row(FbId::gearIn, MC_GearIn, {.RatioNumerator = 1, .RatioDenominator = 1, .Acceleration = 9}),
        row(FbId::gearInPos, MC_GearInPos,
            {.RatioNumerator = 1, .RatioDenominator = 1, .MasterSyncPosition = 9, .Velocity = 9, .Acceleration = 9}),
        row(FbId::camIn, MC_CamIn, {.MasterScaling = 1, .SlaveScaling = 1, .CamTableID = linearCamPeriodic}),
        row(FbId::phasing, MC_Phasing, {.PhaseShift = 1, .Velocity = 9, .Acceleration = 9}, geared),
        row(FbId::qvGearIn, MC_QV_GearIn, {.RatioNumerator = 1, .RatioDenominator = 1, .Acceleration = 9}),
        row(FbId::qvCamDwell, MC_QV_CamDwell, {.MasterFactor = 1, .SlaveFactor = 1, .CamTableID = 253}),
        row(FbId::qvAutoCamDwell, MC_QV_AutoCamDwell, {.MasterCamDistance = 1, .SlaveCamDistance = 1}),
        row(FbId::qvCrossCutterControl, MC_QV_CrossCutterControl,
            {.SyncMasterLength = 1, .SyncSlaveLength = 1, .CycleMasterLength = 10, .CamIndex = 253, .CutEnable = true},
            knife),
        row(FbId::qvCamIn, MC_QV_CamIn, {.CamTableID = 253, .MasterFactor = 1, .SlaveFactor = 1}),
        row(FbId::qvCamTransition, MC_QV_CamTransition,
            {.MasterInterval = 100, .MasterFactor = 1, .SlaveFactor = 1, .CamTableID = 253}),
    };
}

const bool registered = addBlocks(couplingBlocks);

} // namespace
} // namespace vrd7::host
