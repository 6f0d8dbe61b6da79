/*
 * Takes the stop one step further with each call: send the halt, await the drive's answer, wait
 * for the standstill. Nothing is remembered here, so the caller must store the `next` of a busy
 * answer and hand it back as the record's step, with the same ticket and move_no. Sending and
 * waiting both ask whether the slave still moves for this block, so a takeover in between ends the
 * stop and leaves the new movement alone.
 */
#include "mc_library/sync_motion/coupling/stop_coupling.h"

#include "mc_library/sync_motion/automat/automat_list.h"

namespace vrd7::mc {
namespace {

StopAnswer goOnWith(StopStep step)
{
    return {StopResult::busy, step};
}

StopAnswer stay(const StopCouplingRec& record)
{
    return goOnWith(record.step);
}

StopAnswer end(StopResult result)
{
    return {result, StopStep::awaitStandstill};
}

// A slave that stands, belongs to another movement or is in ErrorStop counts as finished. Without
// the last condition, one still moving in ErrorStop would get a halt and be waited for.
bool isStillRunning(const StopCouplingRec& record, FbId id)
{
    const AxisView slave = record.slave;
    return slave.isOwnedBy(id, record.move_no) && slave.isMoving() && !slave.isIn(AxisState::errorStop);
}

StopAnswer sendHalt(const StopCouplingRec& record, FbId id)
{
    const AxisView slave = record.slave;
    AutomatList list{slave, record.list_ticket};
    if (!list)
        return stay(record);
    // A block that was about to change a coupling on the fly has only claimed it so far.
    if (slave->move_owner == id && slave.isClaimedBy(id, record.move_no))
        slave->abort_cnt = record.move_no;
    // The halt must not hit the movement of a block that has taken the slave in the meantime.
    if (!isStillRunning(record, id))
        return goOnWith(StopStep::awaitStandstill);

    if (isAnyOf(id, FbId::camIn, FbId::gearIn))
        list.resetSignals(AutSignals::all);
    addHalt(list, slave);
    for (const FbEntry& entry : record.own)
        entry.value.addTo(list, entry.parameter);
    const ListOptions options{.movement = true, .reserved = !record.own.empty()};
    return list.send(id, options) ? goOnWith(StopStep::awaitHalt) : stay(record);
}

StopAnswer awaitHalt(const StopCouplingRec& record)
{
    switch (pollAutomatList(record.slave, record.list_ticket)) {
    case ListOutcome::pending: return stay(record);
    case ListOutcome::failed: return end(StopResult::failed);
    case ListOutcome::refused: return {StopResult::stopped, StopStep::awaitStandstill, true};
    case ListOutcome::done: break;
    }
    return goOnWith(StopStep::awaitStandstill);
}

StopAnswer awaitStandstill(const StopCouplingRec& record, FbId id)
{
    const LockGuard lock{record.slave->lockMcObj};
    if (!lock || isStillRunning(record, id))
        return stay(record);
    // The wait also ends when another movement has the slave; its ownership and state must then
    // stay as they are.
    if (record.slave.isOwnedBy(id, record.move_no))
        endCoupling(record.slave);
    return end(StopResult::stopped);
}

} // namespace

StopAnswer StopCoupling(const StopCouplingRec& record, FbId id)
{
    switch (record.step) {
    case StopStep::sendHalt: return sendHalt(record, id);
    case StopStep::awaitHalt: return awaitHalt(record);
    case StopStep::awaitStandstill: break;
    }
    return awaitStandstill(record, id);
}

void addHalt(ListBuilder& list, AxisView slave)
{
    list.add(slave.parIds().halt, slave.dynamicLimits().decel_pos);
}

void endCoupling(AxisView slave)
{
    slave.disown();
    // Any state other than synchronized motion is kept, so an ErrorStop is not overwritten by a
    // standstill.
    if (plcopenState(slave->state_word) == AxisState::synchronizedMotion)
        slave.enter(AxisState::standstill);
    slave->plcopen.commanded_velocity = 0.0F;
}

} // namespace vrd7::mc
