#include "mc_library/core/runtime/list_transaction.h"

#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/bytes.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

// The manager clears all three when it accepts a list, and sets one when the list has ended. The count also says that
// the axis has been initialised.
bool isFree(const ParListHeader& header)
{
    return observe(header.sent_cnt) != 0 || observe(header.error) != 0 || observe(header.refused) != 0;
}

void endWithoutSending(ParListHeader& header, bool failed)
{
    header.sent_cnt = 1;
    header.done = !failed;
    header.unanswered = 0;
    header.error = failed;
    header.refused = 0;
}

// The movement that the state still shows, which may be another block's that this list was to replace, or a homing or
// a setup run that has begun before the holder of the list looked again: the stop ends it.
bool showsHaltedMovement(AxisView axis)
{
    using enum AxisState;
    return (isAnyOf(plcopenState(axis->state_word), discreteMotion, continuousMotion, synchronizedMotion) &&
            !axis.isIn(velocityControl)) ||
           axis.isIn(homing, setupRun);
}

// A movement list that failed where the drive gave no answer may have started its movement all the same. The stop
// takes the axis from the block whose movement the state shows, and brings the state to rest once the axis stands.
bool hasHaltedUnanswered(AxisView axis)
{
    const UnansweredHalt before = axis->unanswered_halt;
    const bool stands = haltAfterLostAnswer(axis, axis->unanswered_halt, axis->movement_sender);
    if (before == UnansweredHalt::none && axis->unanswered_halt == UnansweredHalt::stopSent) {
        // Its block has lost the axis, as to any stop, and must not go on showing its work in force.
        if (showsHaltedMovement(axis)) {
            axis.disown();
            if (axis.isIn(AxisState::setupRun))
                axis.dropClaim();
        }
    }
    if (stands && before != UnansweredHalt::stands) {
        // Nobody else would bring the state to rest, nor set going the position that a homing holds.
        if (showsHaltedMovement(axis)) {
            if (axis.isIn(AxisState::homing))
                axis->pos_hold = false;
            axis.enter(axis.restState());
        }
    }
    return stands;
}

bool mayHaveMoved(AxisView axis)
{
    return axis->movement_listed && observe(axis->par_list.header.unanswered) != 0;
}

} // namespace

bool ListBuilder::enterNewParamValueToParListForce(ParId parId, std::span<const u8> value, void* shadow, bool force)
{
    if (!force && isSame(value, shadow))
        return false;
    if (count_ >= ParList::capacity || value.size() > sizeof(ParListEntry::value)) {
        overflowed_ = true;
        return false;
    }
    ParListEntry& entry = axis_->par_list.entries[count_++];
    entry = {.par_id = parId, .shadow = shadow, .length = static_cast<u8>(value.size())};
    std::memcpy(entry.value, value.data(), value.size());
    hasShadows_ = hasShadows_ || shadow != nullptr;
    return true;
}

void ListBuilder::addRead(ParId parId, void* destination)
{
    reads_ = true;
    if (count_ < std::extent_v<ParReadList>)
        axis_->par_list.read_entries[count_++] = {.par_id = parId, .address = destination};
    else
        overflowed_ = true;
}

void ListBuilder::setWhenSent(bool& flag, bool value)
{
    if (flagCount_ < std::size(flags_))
        flags_[flagCount_++] = {&flag, value};
    else
        overflowed_ = true;
}

void ListBuilder::noteSent(FbId id, bool movement)
{
    axis_->movement_listed = movement;
    axis_->movement_sender = id;
    axis_->unanswered_halt = UnansweredHalt::none;
}

void ListBuilder::describe(ParListHeader& header, ListOptions options) const
{
    if (reads_) {
        header.entries = axis_->par_list.read_entries;
        header.length = static_cast<u32>(count_ * sizeof(ParAddressEntry));
        header.format = ParListFormat::address;
    } else {
        header.entries = axis_->par_list.entries;
        header.length = static_cast<u32>(count_ * sizeof(ParListEntry));
        header.format = hasShadows_ && !options.keepShadows ? ParListFormat::shadowed : ParListFormat::plain;
    }
    // Without the holdBack flag, the manager holds back the last entry of a movement.
    header.flags = options.movement ? ParListHeader::movement : 0;
    if (!options.movement || options.heldBack != 0)
        header.flags |= ParListHeader::holdBack;
    header.held_back = options.heldBack;
}

bool ListBuilder::send(FbId id, ListOptions options)
{
    ParListHeader& header = axis_->par_list.header;
    if (count_ == 0 || overflowed_) {
        endWithoutSending(header, overflowed_);
        sent_ = true;
    } else {
        describe(header, options);
        const u16 action = (reads_ ? ncGET_PAR : ncINIT) | (options.reserved ? ncRESERVED_PAR_IDS : 0);
        sent_ = McNcaction(axis_, ncPARAMETER_LIST, action, id, &header) == Status::ok;
        if (sent_)
            axis_.noteListOf(id);
    }
    if (sent_ && !overflowed_) {
        noteSent(id, options.movement);
        for (const PendingFlag& pending : std::span{flags_, flagCount_})
            *pending.flag = pending.value;
    }
    return sent_;
}

bool ListBuilder::sendProgramsList(const ParListHeader& list, u16 action, FbId id)
{
    constexpr std::size_t answerBytes = offsetof(ParListHeader, length);
    ParListHeader& header = axis_->par_list.header;
    copyBytes(mutableBytesOf(header).subspan(answerBytes), vrd7::bytesOf(list).subspan(answerBytes));
    sent_ = McNcaction(axis_, ncPARAMETER_LIST, action, id, &header) == Status::ok;
    if (sent_) {
        axis_.noteListOf(id);
        noteSent(id, (list.flags & ParListHeader::movement) != 0);
    }
    return sent_;
}

ListTransaction::ListTransaction(AxisView axis, Ticket& ticket, ListLock lock)
    : ListBuilder{axis}, ticket_{ticket}, kept_{lock == ListLock::kept}
{
    if (!(kept_ ? keepParList(axis, ticket) : takeParList(axis, ticket)))
        return;
    open_ = axis->lockMcObj.take();
    if (!open_ && !kept_)
        releaseParList(axis, ticket);
}

ListTransaction::~ListTransaction()
{
    if (!open_)
        return;
    axis_->lockMcObj.release();
    if (!sent_ && !kept_)
        releaseParList(axis_, ticket_);
}

bool takeParList(AxisView axis, Ticket& ticket, DuringSetup duringSetup)
{
    if (duringSetup == DuringSetup::wait && axis->setup_sema.isHeld())
        return false;
    if (!axis->lockMcObjParArray.take(ticket))
        return false;
    axis->movement_listed = false;
    // A block that has failed gives the lock up while its list may still be under way.
    if (isFree(axis->par_list.header))
        return true;
    releaseParList(axis, ticket);
    return false;
}

bool keepParList(AxisView axis, Ticket& ticket)
{
    if (axis->setup_sema.isHeld() || !axis->lockMcObjParArray.retake(ticket))
        return false;
    axis->movement_listed = false;
    return isFree(axis->par_list.header);
}

ListOutcome listOutcome(AxisView axis)
{
    const ParListHeader& header = axis->par_list.header;
    // A read list that met a warning is both: done, with an error.
    const bool done = observe(header.done) != 0;
    if (observe(header.error) != 0)
        return !mayHaveMoved(axis) || hasHaltedUnanswered(axis) ? ListOutcome::failed : ListOutcome::pending;
    if (done)
        return ListOutcome::done;
    return observe(header.refused) != 0 ? ListOutcome::refused : ListOutcome::pending;
}

bool haltAfterLostAnswer(AxisView axis, UnansweredHalt& halt, FbId sender)
{
    switch (halt) {
    case UnansweredHalt::none: {
        f32 deceleration = 0.0F;
        CopyDecelLimit(axis, deceleration);
        if (submitStopWithDeceleration(axis, sender, deceleration))
            halt = UnansweredHalt::stopSent;
        return false;
    }
    case UnansweredHalt::stopSent:
        if (axis.isMoving()) {
            if (wasStopRefused(axis))
                halt = UnansweredHalt::none;
            return false;
        }
        halt = UnansweredHalt::stands;
        return true;
    case UnansweredHalt::stands: break;
    }
    return true;
}

bool wasAnswerLost(AxisView axis)
{
    const ParListHeader& header = axis->par_list.header;
    return observe(header.error) != 0 && observe(header.unanswered) != 0;
}

bool wasHaltedUnanswered(AxisView axis)
{
    return mayHaveMoved(axis) && axis->unanswered_halt == UnansweredHalt::stands;
}

ListOutcome pollList(AxisView axis, Ticket& ticket)
{
    const ListOutcome outcome = listOutcome(axis);
    if (outcome != ListOutcome::pending)
        releaseParList(axis, ticket);
    return outcome;
}

} // namespace vrd7::mc
