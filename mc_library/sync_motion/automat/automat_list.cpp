/*
 * Builds the parameter lists that bring automat data to the drive, and keeps a shadow of that data
 * so that a value is sent only if it differs or is forced. The index of a state or event is held
 * back until one of its values is due. A reset or an online change makes the shadow doubtful, and
 * pollAutomatList() clears that only when the list is done. Until then a new AutomatList starts
 * out forcing its values. A list is therefore built, sent with sendAsOwner() and polled to its
 * end.
 */
#include "mc_library/sync_motion/automat/automat_list.h"

#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/resources/pools.h"
#include "mc_library/sync_motion/shift/mpgen.h"
#include "shared/actions.h"

namespace vrd7::mc {
namespace {

// In place of a state's index in the reset command.
constexpr u8 commonPart = 255;

// Compares the member and not the number it holds, so the answer does not depend on the axis.
// addValue() leaves these parameters out while the automat runs.
bool isFixedWhileRunning(ParId McParIdTab::*parId)
{
    return isAnyOf(parId, &McParIdTab::autStartMode, &McParIdTab::autStateMasterSource, &McParIdTab::autCompMode,
                   &McParIdTab::autEventType);
}

} // namespace

AutomatList::AutomatList(AxisView slave, Ticket& ticket, ListLock lock) : ListTransaction{slave, ticket, lock}
{
    // Without the ticket the flags below may belong to a list that is still under way, so they are
    // left alone.
    if (!*this)
        return;
    slave->coupling.aut_valid_when_done = false;
    forced_ = slave->coupling.aut_shadow_invalid;
}

bool AutomatList::beginProgram(FbId id, AutomatUse use)
{
    if (use.takesAxis)
        addEventStartOff(*this, axis_);
    if (!ResetPhaseAndOffsetShift(axis_, *this))
        return false;
    // Data of another owner, or a doubtful shadow, is replaced from the defaults. Otherwise the
    // drive keeps its data and only differences are sent.
    if (axis_->coupling.aut_data_owner != id || axis_->coupling.aut_shadow_invalid)
        takeOver(use);
    else if (use.endsLastRun && axis_.isReal())
        command(ncSTOP);
    return true;
}

Error AutomatList::beginData()
{
    running_ = axis_.isIn(AxisState::camAutomat);
    return axis_.isIn(AxisState::geared, AxisState::cammed) ? Error::couplingActive : Error::none;
}

void AutomatList::takeOver(AutomatUse use)
{
    resetCommon();
    for (u8 index = 0; index < use.states; ++index)
        resetState(index);
    add(axis_.parIds().autFunctionMode, use.functionMode);
    // After the reset the shadow holds the defaults that the drive takes too, so comparing is
    // enough again.
    forced_ = false;
}

void AutomatList::resetCommon()
{
    noteReset();
    // Copies only what lies before the states. Their defaults depend on the limits of the axis, so
    // resetState() sets them one by one.
    std::memcpy(static_cast<void*>(&axis_->aut_shadow), &aut_default, offsetof(AutDataShadow, states));
    add(axis_.parIds().autReset, commonPart);
}

void AutomatList::resetState(u8 index)
{
    noteReset();
    axis_->aut_shadow.states[index] = defaultAutState(axis_.dynamicLimits());
    add(axis_.parIds().autReset, index);
}

// The shadow runs ahead of the drive until this list is done, and for good if it never is.
void AutomatList::noteReset()
{
    axis_->coupling.aut_shadow_invalid = true;
    // Noted once for a list, however many parts it resets.
    if (!resets_)
        setWhenSent(axis_->coupling.aut_valid_when_done, true);
    resets_ = true;
}

template <typename Part>
void AutomatList::addValue(const AutValue<Part>& value, Part& shadow, bool force)
{
    u8* const field = reinterpret_cast<u8*>(&shadow) + value.offset;
    // The running automat comes first: even a forced value is left out if its parameter is fixed
    // while it runs.
    if ((running_ && isFixedWhileRunning(value.parId)) || !(force || isDue(field, value.bytes, value.size)))
        return;
    if constexpr (!std::is_same_v<Part, AutDataShadow>)
        addDueIndex(axis_.parIds().autStateIndex, dueStateIndex_);
    if constexpr (std::is_same_v<Part, AutEventShadow>)
        addDueIndex(axis_.parIds().autEventIndex, dueEventIndex_);
    enterNewParamValueToParListForce(axis_.parIds().*value.parId, {value.bytes, value.size}, field, true);
}

bool AutomatList::isDue(const void* shadow, const void* value, std::size_t size) const
{
    // Compares bytes and not numbers, so -0.0 and 0.0 count as different.
    return forced_ || std::memcmp(shadow, value, size) != 0;
}

void AutomatList::addDueIndex(ParId parId, std::optional<u8>& index)
{
    // If two values of state 3 are due, the list holds index 3 once and then both values. If none
    // is due, the index does not appear at all.
    if (index)
        add(parId, *index);
    index.reset();
}

void AutomatList::follow(ParId source)
{
    source_ = source;
    addValue(aut::masterSource(source), axis_->aut_shadow, axis_.isOnCan());
}

void AutomatList::common(std::initializer_list<AutCommonValue> values)
{
    for (const AutCommonValue& value : values)
        addValue(value, axis_->aut_shadow);
}

void AutomatList::additives(ParId master, ParId slave, bool force)
{
    AutDataShadow& shadow = axis_->aut_shadow;
    if (!keepsShiftLink(master, shadow.additive_master))
        addValue(aut::additiveMaster(master), shadow, force);
    if (!keepsShiftLink(slave, shadow.additive_slave))
        addValue(aut::additiveSlave(slave), shadow, force);
}

// The drive counts them from 1.
void AutomatList::relativeStartPositions(const i32 (&positions)[autRelativeStartCount])
{
    for (u8 index = 0; index < autRelativeStartCount; ++index) {
        i32& shadow = axis_->aut_shadow.relative_start_positions[index];
        if (!isDue(&shadow, &positions[index], sizeof shadow))
            continue;
        // If only positions[2] has changed, the list gets index 3 and that position, and nothing
        // for the others.
        add(axis_.parIds().autRelativeStartIndex, static_cast<u8>(index + 1));
        addForced(axis_.parIds().autRelativeStartPosition, positions[index], shadow);
    }
}

void AutomatList::state(u8 index, std::initializer_list<AutStateValue> values, std::initializer_list<AutEvent> events)
{
    state_ = index;
    dueStateIndex_ = index;
    for (const AutStateValue& value : values)
        set(value);
    u8 eventIndex = 0;
    for (const AutEvent& row : events)
        event(eventIndex++, row);
}

void AutomatList::set(const AutStateValue& value)
{
    addValue(value, axis_->aut_shadow.states[state_]);
}

void AutomatList::event(u8 index, const AutEvent& event)
{
    dueEventIndex_ = index;
    addEventValues(index, event);
}

void AutomatList::waitingState(std::initializer_list<AutEvent> events)
{
    state_ = 0;
    // Neither index is sent for the first row, so both must already stand at 0 in the drive. The
    // second row is the first to bring an event index, which is 1.
    dueStateIndex_.reset();
    dueEventIndex_.reset();
    u8 index = 0;
    for (const AutEvent& row : events) {
        addEventValues(index, row);
        dueEventIndex_ = ++index;
    }
}

void AutomatList::addEventValues(u8 index, const AutEvent& event)
{
    AutEventShadow& shadow = axis_->aut_shadow.states[state_].events[index];
    if (event.type)
        addValue(aut::eventType(*event.type), shadow);
    if (event.attribute)
        addValue(aut::eventAttribute(*event.attribute), shadow);
    if (event.action)
        addValue(aut::eventAction(*event.action), shadow);
    if (event.next)
        addValue(aut::nextState(*event.next), shadow);
}

void AutomatList::beginOnlineChange(AutParLock lock)
{
    add(axis_.parIds().autParLock, lock);
    sizeAfterLock_ = size();
}

bool AutomatList::endOnlineChange()
{
    // Nothing was added after the lock, so the lock entry is taken out again and false tells the
    // caller that there is no change to send.
    if (size() == sizeAfterLock_) {
        dropLast();
        return false;
    }
    add(axis_.parIds().autParLock, AutParLock::open);
    // A list that ends half way leaves values in the shadow that the running automat has not taken.
    CouplingState& coupling = axis_->coupling;
    // Reads the old flag before the next line sets it. A shadow that was doubtful already stays
    // so, even when this list is done.
    setWhenSent(coupling.aut_valid_when_done, !coupling.aut_shadow_invalid);
    setWhenSent(coupling.aut_shadow_invalid, true);
    return true;
}

bool AutomatList::sendAsOwner(FbId id, ListOptions options)
{
    if (!send(id, options))
        return false;
    // Reached only when the list has been accepted, so a send that is declined leaves the previous
    // owner in place.
    axis_->coupling.aut_data_owner = id;
    if (source_)
        axis_->coupling.aut_master_par_id = *source_;
    return true;
}

ListOutcome pollAutomatList(AxisView slave, Ticket& ticket, ListLock lock)
{
    const ListOutcome outcome = listOutcome(slave);
    if (outcome == ListOutcome::pending)
        return outcome;
    if (outcome == ListOutcome::done && slave->coupling.aut_valid_when_done)
        slave->coupling.aut_shadow_invalid = false;
    slave->coupling.aut_valid_when_done = false;
    // After a success a lock that is not per list stays with the ticket for the caller's next
    // list. Any other end releases it.
    if (lock == ListLock::perList || outcome != ListOutcome::done)
        releaseParList(slave, ticket);
    return outcome;
}

void forgetAutomatData(AxisView slave)
{
    std::memset(static_cast<void*>(&slave->aut_shadow), 0xFF, sizeof slave->aut_shadow);
    // Makes the next list start out forcing its values, whatever bytes the shadow holds.
    slave->coupling.aut_shadow_invalid = true;
}

} // namespace vrd7::mc
