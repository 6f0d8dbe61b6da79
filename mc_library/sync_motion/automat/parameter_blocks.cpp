// The blocks that write one part of the automat data each, put parts back to the defaults, or read where the automat
// has set the slave. The first three send with lists of their own, which keep the shadow only for what a shift may
// have linked; the next data set therefore begins with a reset.
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/drive_services/parameters/par_id_access.h"
#include "mc_library/sync_motion/automat/data_set.h"
#include "mc_library/sync_motion/automat/writer.h"

#include <cmath>

namespace vrd7::mc {
namespace {

constexpr PairCheck sameAxes = PairCheck::sameMaster | PairCheck::sameSlave;
// Asked for once in a block, before its first exchange; afterwards sameAxes is enough.
constexpr PairCheck sameInitialisedAxes = sameAxes | PairCheck::masterInitialised | PairCheck::slaveInitialised;

// The selectors of the reset.
constexpr u8 leaveOut = 253;
// Applies to StateIndex only. CommonPar knows just 0, which resets the common part, and leaveOut.
constexpr u8 allStates = 255;

// With a MasterParID the master is `Master`, or the slave's own drive when that is null.
template <typename B>
bool latchMasterOf(B& block)
{
    // Without a MasterParID a null `Master` is passed on as it is, and latchMaster() decides about
    // it.
    const bool ofSlave = block.fb.MasterParID != ParId::none && block.fb.Master == nullptr;
    if (!block.latchMaster(ofSlave ? block.fb.Slave : block.fb.Master))
        return false;
    // Later steps use this copy, so a change of the input while the block is busy has no effect on
    // them.
    block.fb.master_par_id_latched = block.fb.MasterParID;
    return true;
}

// An interval that comes to less than a unit is one; one beyond 32 bits is an error.
std::optional<u32> startIntervalOf(MasterView master, f32 interval)
{
    const f64 value = intervalToDrive(master, interval);
    // Has to come before the comparison: NaN < 1.0 is false, and the NaN would go on to
    // truncated(). For a master parameter, 0.2 gives 0.7 and so 1, and 7.6 gives 8.1 and so 8; a
    // negative interval gives 1 as well.
    if (std::isnan(value))
        return std::nullopt;
    return value < 1.0 ? 1U : truncated<u32>(value);
}

// The numbers from firstLinkStep to lastLinkStep belong to linkMaster(). Most have no name here,
// so run() takes them in its default case, and `send` must stay behind the last of them.
enum class InitAutParStep : u8 {
    idle,
    link = firstLinkStep,
    send = lastLinkStep + 1,
    awaitList,
    ended,
    error = errorStep
};

// Writes the common part. begin() latches and converts all inputs, link() gives the slave's drive
// access to the master, send() fills the list from the latched values, and awaitList waits for the
// answer. The link comes before the list because the list names the parameter under which the
// drive has the master.
struct InitAutPar : AutomatWriter<MC_QV_InitAutPar_typ, InitAutParStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        // A new edge before the list has gone leads back to begin(), which latches the inputs
        // afresh. Once the list is sent, the block waits for its answer first.
        case Step::send: return newEdge() ? Step::idle : send();
        case Step::awaitList: return require(sameAxes) ? finishOnAnswer(Step::ended) : endCall;
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        default: return link();
        }
    }

private:
    Next begin()
    {
        // The order matters: convert() uses the units of the master, which has to be latched by
        // then. Each of the three has entered its own error when it returns false.
        if (!start() || !latchMasterOf(*this) || !convert())
            return endCall;
        if (!axesLinkable(fb.master_latched, fb.axis_latched))
            return fail(Error::invalidAxis);
        // Only these two couplings are refused here; a slave in AxisState::camAutomat passes this
        // test.
        if (axis.isIn(AxisState::geared, AxisState::cammed))
            return fail(Error::couplingActive);
        // The parameters are copied as they are, for send() may run many calls later, when the
        // inputs can have changed.
        fb.add_master_par_id = fb.AddMasterParID;
        fb.add_slave_par_id = fb.AddSlaveParID;
        fb.slave_factor_par_id = fb.SlaveFactorParID;
        fb.event_par_id = fb.EventParID;
        fb.latch_par_id = fb.LatchParID;
        return Step::link;
    }

    bool convert()
    {
        const ParId parId = fb.MasterParID;
        const std::optional<i32> start = masterToDrive(master, parId, fb.StartPosition);
        const std::optional<i32> distance = masterToDrive(master, parId, fb.CamStartDistance);
        const std::optional<u32> interval = startIntervalOf(MasterView{master, parId}, fb.StartInterval);
        // The speed of a master parameter is taken without conversion, since it has no axis units.
        const f32 speed =
            parId != ParId::none ? fb.MasterMaxVelocity : master->modulo.rateToDrive(fb.MasterMaxVelocity);
        // The speed is no optional, so a NaN has to be looked for separately; it would also slip
        // through the lower bound of 1.0 below.
        if (!start || !distance || !interval || std::isnan(speed)) {
            fail(Error::invalidInput);
            return false;
        }
        // The automat starts when the master next comes to the start, which must not lie behind it.
        fb.start_position = MasterView{master, parId}.startPosition(*start);
        fb.start_interval = *interval;
        fb.start_state = fb.StartState;
        fb.start_distance = *distance;
        // Zero and negative speeds become 1.0, so the value sent is at least one unit.
        fb.master_max_speed = speed < 1.0F ? 1.0F : speed;
        return true;
    }

    Next link()
    {
        // The axes must be initialised when linking begins. The further link steps only make sure
        // that they are still the same axes.
        return require(fb.step == firstLinkStep ? sameInitialisedAxes : sameAxes) ? linkMaster(*this, Step::send)
                                                                                  : endCall;
    }

    Next send()
    {
        if (!require(sameAxes))
            return endCall;
        AutomatList list{axis, fb.list_ticket};
        // Without a list the step stays `send`, and the next call tries again with the ticket kept
        // in the instance.
        if (!list || !beginData(list))
            return endCall;
        const McParIdTab& ids = axis.parIds();
        // The parameter that came out of the linking, which need not be the MasterParID of the
        // input.
        const ParId source = linkedParId(*this);
        list.add(ids.autMasterSource, source);
        list.add(ids.autStartPosition, fb.start_position);
        list.add(ids.autStartInterval, fb.start_interval);
        list.add(ids.autStartState, fb.start_state);
        list.add(ids.autStartDistance, fb.start_distance);
        list.add(ids.autMaxMasterSpeed, fb.master_max_speed);
        list.additives(fb.add_master_par_id, fb.add_slave_par_id, true);
        list.add(ids.autSlaveFactorSource, fb.slave_factor_par_id);
        list.add(ids.autEventSource1, fb.event_par_id);
        // The block has an input for the first event source only. The others are written as none,
        // so that no source from earlier data stays in use.
        for (const ParId further : {ids.autEventSource2, ids.autEventSource3, ids.autEventSource4})
            list.add(further, ParId::none);
        // The index selects the entry to which the next position applies, so the two must go in
        // pairs and in this order. It counts from 1, and every relative start position is set to
        // 0.
        for (u8 index = 1; index <= autRelativeStartCount; ++index) {
            list.add(ids.autRelativeStartIndex, index);
            list.add(ids.autRelativeStartPosition, i32{0});
        }
        list.add(ids.autSlaveLatchSource, fb.latch_par_id);
        if (!sendData(list, WrittenMaster{fb.master_latched, fb.master_par_id_latched, fb.master_max_speed}))
            return endCall;
        // Noted only when the list has been sent, so a failed attempt leaves the former entry as
        // it was.
        axis->coupling.aut_master_par_id = source;
        return nextCall(Step::awaitList);
    }
};

enum class InitAutStateStep : u8 { idle, send, awaitList, ended = 200, error = errorStep };

// Writes the values of one state. There is no link step, because the master serves only for the
// units of the distances and for the check of the axes; the state's master parameter goes into the
// list as it was given.
struct InitAutState : AutomatWriter<MC_QV_InitAutState_typ, InitAutStateStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::send: return newEdge() ? Step::idle : send();
        case Step::awaitList: return require(sameAxes) ? finishOnAnswer(Step::ended) : endCall;
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (!start() || !latchMasterOf(*this))
            return endCall;
        const ModuloRec& slave = axis->modulo;
        // The order counts: the distances are taken out again below by their index, 0 to 4.
        const std::optional<i32> distances[] = {
            masterToDrive(master, fb.MasterParID, fb.MasterCompDistance),
            slave.toDrive(fb.SlaveCompDistance),
            masterToDrive(master, fb.MasterParID, fb.MinMasterCompDistance),
            slave.toDrive(fb.MinSlaveCompDistance),
            slave.toDrive(fb.MaxSlaveCompDistance),
        };
        // All five are tested before the first is copied, the limits too when ExtendedCompLimits
        // is 0.
        for (const std::optional<i32>& distance : distances)
            if (!distance)
                return fail(Error::invalidInput);
        fb.state_index = fb.StateIndex;
        fb.cam_index = fb.CamIndex;
        fb.master_factor = fb.MasterFactor;
        fb.slave_factor = fb.SlaveFactor;
        fb.repeat_count_init = fb.RepeatCountInit;
        fb.repeat_count = fb.RepeatCount;
        fb.comp_mode = fb.CompMode;
        fb.master_distance = *distances[0];
        fb.slave_distance = *distances[1];
        fb.extended_limits = fb.ExtendedCompLimits;
        fb.min_master_distance = *distances[2];
        fb.min_slave_distance = *distances[3];
        fb.max_slave_distance = *distances[4];
        fb.min_speed = slave.rateToDrive(fb.SlaveMinVelocity);
        fb.max_speed = slave.rateToDrive(fb.SlaveMaxVelocity);
        fb.max_accel1 = slave.rateToDrive(fb.SlaveMaxAccel1);
        fb.max_accel2 = slave.rateToDrive(fb.SlaveMaxAccel2);
        fb.jolt_time = fb.SlaveJoltTime;
        return Step::send;
    }

    Next send()
    {
        if (!require(sameInitialisedAxes))
            return endCall;
        AutomatList list{axis, fb.list_ticket};
        if (!list || !beginData(list))
            return endCall;
        // Only 0 and 1 are allowed. The test stands before the first entry of this state.
        if (fb.extended_limits > 1)
            return fail(Error::invalidInput);
        const McParIdTab& ids = axis.parIds();
        // What the running automat cannot take is left out.
        const bool running = axis.isIn(AxisState::camAutomat);
        // Comes first, as the values after it belong to the state it names. For state 0 it is the
        // only entry, since that state has no cam.
        list.add(ids.autStateIndex, fb.state_index);
        if (fb.state_index != 0) {
            if (!running)
                list.add(ids.autStateMasterSource, fb.master_par_id_latched);
            list.add(ids.autRepeatCount, fb.repeat_count);
            // An initial repeat count of 0 is not written, whereas a RepeatCount of 0 is.
            if (fb.repeat_count_init != 0)
                list.add(ids.autRepeatCountInit, fb.repeat_count_init);
            list.add(ids.autCamIndex, fb.cam_index);
            list.add(ids.autMasterFactor, fb.master_factor);
            list.add(ids.autSlaveFactor, fb.slave_factor);
            if (!running)
                list.add(ids.autCompMode, fb.comp_mode);
            // The distances go in even while the automat runs and the mode above is left out.
            list.add(ids.autCompMasterDistance, fb.master_distance);
            list.add(ids.autCompSlaveDistance, fb.slave_distance);
            // begin() takes no entry distance from the inputs, so this is always 0 and replaces
            // one from earlier data.
            list.add(ids.autEntryDistance, i32{0});
            if (fb.extended_limits != 0)
                addLimits(list, ids);
        }
        return sendData(list) ? nextCall(Step::awaitList) : endCall;
    }

    // begin() has converted these already. Only the jolt time is cast, because its parameter takes
    // an f32.
    void addLimits(AutomatList& list, const McParIdTab& ids) const
    {
        list.add(ids.autCompMinMasterDistance, fb.min_master_distance);
        list.add(ids.autCompMinSlaveDistance, fb.min_slave_distance);
        list.add(ids.autCompMaxSlaveDistance, fb.max_slave_distance);
        list.add(ids.autCompMinSpeed, fb.min_speed);
        list.add(ids.autCompMaxSpeed, fb.max_speed);
        list.add(ids.autCompMaxAccel1, fb.max_accel1);
        list.add(ids.autCompMaxAccel2, fb.max_accel2);
        list.add(ids.autCompJoltTime, static_cast<f32>(fb.jolt_time));
    }
};

enum class InitAutEventStep : u8 { idle, send, awaitList, ended = 30, error = errorStep };

// Writes one row of a state's event table. It needs no master and converts nothing, as no column
// has units; next to the axis only the state of the automat is checked.
struct InitAutEvent : AutomatWriter<MC_QV_InitAutEvent_typ, InitAutEventStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::send: return newEdge() ? Step::idle : send();
        case Step::awaitList: return require(Check::sameAxis) ? finishOnAnswer(Step::ended) : endCall;
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        fb.state_index = fb.StateIndex;
        fb.event_index = fb.EventIndex;
        fb.type = fb.EventType;
        fb.attribute = fb.EventAttribute;
        fb.action = fb.EventAction;
        fb.next_state = fb.NextState;
        return Step::send;
    }

    // An event cannot change while the automat runs, since its type always goes.
    Next send()
    {
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        AutomatList list{axis, fb.list_ticket};
        if (!list || !beginData(list))
            return endCall;
        if (axis.isIn(AxisState::camAutomat))
            return fail(Error::couplingActive);
        const McParIdTab& ids = axis.parIds();
        // State and event together select the row, so both indices must stand before the four
        // columns.
        list.add(ids.autStateIndex, fb.state_index);
        list.add(ids.autEventIndex, fb.event_index);
        list.add(ids.autEventType, fb.type);
        list.add(ids.autEventAttribute, fb.attribute);
        list.add(ids.autEventAction, fb.action);
        list.add(ids.autNextState, fb.next_state);
        return sendData(list) ? nextCall(Step::awaitList) : endCall;
    }
};

enum class ResetAutParStep : u8 { idle, awaitInit = 5, send = 10, awaitList = 20, ended = 30, error = errorStep };

// Puts the common part, one state or all states back to the defaults. Unlike the blocks above, it
// waits for an initialisation that is still going on, and a new edge does not take it out of
// `send`.
struct ResetAutPar : AutomatWriter<MC_QV_ResetAutPar_typ, ResetAutParStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        // An initialisation that failed is this block's error, which is entered like any other.
        case Step::awaitInit: return require(initDone(axis)) ? Step::send : endCall;
        case Step::send: return send();
        case Step::awaitList: return finishOnAnswer(Step::ended);
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        // A synchronised slave is refused, except in cyclicSetValues, which counts as synchronised
        // motion but is let through.
        if (plcopenState(axis->state_word) == AxisState::synchronizedMotion && !axis.isIn(AxisState::cyclicSetValues))
            return fail(Error::wrongState);
        const bool common = isAnyOf(fb.CommonPar, u8{0}, leaveOut);
        const bool state = fb.StateIndex < autStateCount || isAnyOf(fb.StateIndex, leaveOut, allStates);
        // With both left out there would be nothing to reset. CommonPar 253 with StateIndex 3
        // resets state 3 alone, and 0 with 255 resets everything.
        if (!common || !state || (fb.CommonPar == leaveOut && fb.StateIndex == leaveOut))
            return fail(Error::invalidInput);
        fb.common_par = fb.CommonPar;
        fb.state_index = fb.StateIndex;
        return Step::awaitInit;
    }

    // The shadow holds the defaults from here on, whatever the drive answers, and the data are this block's, also if
    // the list does not go in this call.
    Next send()
    {
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // Stands before the list is filled and sent, so that the ownership changes together with
        // the shadow.
        axis->coupling.aut_data_owner = id;
        if (fb.common_par == 0)
            list.resetCommon();
        // leaveOut matches none of the indices, so the loop then enters nothing.
        for (u8 state = 0; state < autStateCount; ++state)
            if (fb.state_index == allStates || fb.state_index == state)
                list.resetState(state);
        return sendData(list, ListOptions{.reserved = true}) ? nextCall(Step::awaitList) : endCall;
    }
};

// Within the period from its start, and a whole period for a negative multiple of it.
f32 positionOfAutomat(const MC_QV_ReadAutPosition_typ& instance)
{
    const ModuloRec& units = AxisView::of(instance.axis_latched)->modulo;
    if (!units.isPeriodic())
        return units.toUser(instance.value);
    // Taken in 64 bits, since the difference of two 32-bit values can exceed 32 bits.
    const i64 distance = i64{instance.value} - units.period_offset;
    // The remainder has the sign of the distance. With a period of 1000 and an offset of 100, a
    // value of 2350 gives 2250 and then 250; -150 gives -250, which becomes 750; -900 gives -1000,
    // whose remainder 0 becomes 1000.
    i64 within = distance % units.period;
    if (distance < 0)
        within += units.period;
    return static_cast<f32>(within) * units.inv_units;
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitAutPar(MC_QV_InitAutPar_typ* instance)
{
    mc::callBlock<mc::InitAutPar>(*instance, FbId::qvInitAutPar);
}

void vrd7::MC_QV_InitAutState(MC_QV_InitAutState_typ* instance)
{
    mc::callBlock<mc::InitAutState>(*instance, FbId::qvInitAutState);
}

void vrd7::MC_QV_InitAutEvent(MC_QV_InitAutEvent_typ* instance)
{
    mc::callBlock<mc::InitAutEvent>(*instance, FbId::qvInitAutEvent);
}

void vrd7::MC_QV_ResetAutPar(MC_QV_ResetAutPar_typ* instance)
{
    mc::callBlock<mc::ResetAutPar>(*instance, FbId::qvResetAutPar);
}

void vrd7::MC_QV_ReadAutPosition(MC_QV_ReadAutPosition_typ* instance)
{
    mc::accessParId<FbId::qvReadAutPosition>(*instance, &instance->value);
    // `value` counts only once the read is done. Until then, and after an error, the position is
    // 0.
    instance->Position = instance->Done ? mc::positionOfAutomat(*instance) : 0.0F;
}
