// The library's cyclic work on an axis: it brings the axis into service after every start of its drive, and from then
// on keeps its state word and its position up to date. All of this runs in the NC manager's cyclic task.
#pragma once

#include "mc_library/core/axis/axis_view.h"

namespace vrd7::mc {

void runAxisMachine(McObj& obj);

// The cycle of an axis that is in service.
void updateAxis(AxisView axis);

// Derives the state word from what the drive does, for an axis that somebody other than the blocks commands.
void setAxisState(AxisView axis);

// Lets the state word follow the end of a movement whose block has failed, or gone on to another axis.
void setAxisStateAfterUpdateError(AxisView axis);

// Puts the axis into ErrorStop, which only MC_Reset ends. The drive has dropped its movement, and a block that has yet
// to see its start taken must not take the axis for it after the reset.
inline void enterErrorStop(AxisView axis)
{
    axis.voidClaims();
    axis->plcopen.commanded_velocity = 0.0F;
    publish(axis->state_word, AxisState::errorStop);
}

// For the owner of a movement that it has not halted, in each call that watches it. The NC cycle enters ErrorStop when
// the drive shows its stop after a fault, but a stop that has come and gone while the drive was away leaves only a
// drive at rest and an error record. The owner, which alone knows that nothing of its own has ended the movement, then
// enters ErrorStop itself. True when it has.
inline bool enterErrorStopIfDropped(AxisView axis)
{
    if (!axis.hasDroppedMovement())
        return false;
    enterErrorStop(axis);
    return true;
}

// The same for an owner whose claim is still the latest. A later claim's list may have ended the movement in the drive
// before the drive refused one of its entries, and then the movement is that block's to account for.
inline bool enterErrorStopIfDropped(AxisView axis, FbId id, u8 moveNo)
{
    return axis.isClaimedBy(id, moveNo) && enterErrorStopIfDropped(axis);
}

} // namespace vrd7::mc
