/*
 * Tells whose data and which axis states suit an automat start, and adds that start to a list the
 * caller sends.
 */
#include "mc_library/sync_motion/automat/commands.h"

#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/sync_motion/coupling/coupling.h"

namespace vrd7::mc {

bool isAutomatBlock(FbId owner)
{
    // FbId::none counts too: data without an owner are not a coupling's.
    return isAnyOf(owner, FbId::none, FbId::qvAutControl, FbId::qvInitAutEvent, FbId::qvInitAutPar,
                   FbId::qvInitAutState, FbId::qvInitAutData);
}

bool mayStartAutomatFrom(AxisState state)
{
    return mayCoupleFrom(state) || state == AxisState::camAutomat;
}

bool AutomatCommands::start(f32& deceleration)
{
    // Comes first, so that false leaves neither a torque stop nor a start command in the list.
    if (!ResetPhaseAndOffsetShift(axis_, *this))
        return false;
    if (axis_.isIn(AxisState::torqueControl))
        addTorqueControlStop(*this, axis_, deceleration);
    command(AutCommand::start);
    return true;
}

} // namespace vrd7::mc
