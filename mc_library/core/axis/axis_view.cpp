/*
 * Finds the locks and send states that an axis shares with others, in its CAN interface or else in
 * its channel, and guards its stop configuration and its shifts. A shift is locked and released
 * with the caller's ticket, and the block's id must be the same in both calls, since it selects
 * the shift.
 */
#include "mc_library/core/axis/axis_view.h"

#include "mc_library/core/module/mc_list.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

McCanIf& canInterfaceOf(AxisView axis)
{
    return axis->mc_list->can_ifs[axis.user().header.if_idx];
}

} // namespace

KeyedLock& AxisView::lockPositionSend() const
{
    return isOnCan() ? canInterfaceOf(*this).lockPositionSend : channel().lockPositionSend;
}

KeyedLock& AxisView::lockPositionReceive() const
{
    return isOnCan() ? canInterfaceOf(*this).lockPositionReceive : channel().lockPositionReceive;
}

bool AxisView::isSendingPosition(u8 sendChannel) const
{
    // A channel number outside the array counts as not sending.
    if (sendChannel >= sendChannelCount)
        return false;
    return isOnCan() ? canInterfaceOf(*this).master_send[sendChannel].state : channel().pos_send[sendChannel].state;
}

bool LockStopConfig(AxisView axis)
{
    StopConfig& stop = axis.config().stop;
    // A blocked configuration is refused before the lock is tried, so nothing needs releasing.
    return observe(stop.blocked) == 0 && tryLock(stop.lock_count);
}

void UnlockStopConfig(AxisView axis)
{
    unlock(axis.config().stop.lock_count);
}

ShiftState& shiftOf(AxisView axis, FbId id)
{
    return isAnyOf(id, FbId::phasing, FbId::qvPhasing) ? axis->phase_shift : axis->offset_shift;
}

bool lockShiftFB(AxisView axis, Ticket& ticket, FbId id)
{
    return shiftOf(axis, id).lock.take(ticket);
}

void unlockShiftFB(AxisView axis, Ticket& ticket, FbId id)
{
    ShiftState& shift = shiftOf(axis, id);
    // The state is cleared under the lock, and only by its holder.
    if (ticket != Ticket::none && shift.lock.retake(ticket))
        shift.state = 0;
    // Runs even when the retake failed.
    shift.lock.release(ticket);
}

} // namespace vrd7::mc
