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

} // namespace vrd7::mc
