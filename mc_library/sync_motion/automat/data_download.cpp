// Writes a program's AutData into the slave's drive: the common part, then the states in ascending order, each with its
// events, in as many lists as it takes. What the drive has already is left out.
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/sync_motion/automat/data_set.h"
#include "mc_library/sync_motion/automat/writer.h"

namespace vrd7::mc {
namespace {

// The selectors. An event index of 254, between the two, writes a state's events without its values.
constexpr u8 leaveOut = 253; // the common part; the events of the states
constexpr u8 everyOne = 255; // all states; the states with all their events
constexpr u8 highestStatesPerCall = 14;
constexpr u8 highestParLock = raw(AutParLock::onTransition);

// A part is begun only while it has so many entries free; the common part comes first in a list.
constexpr u16 stateRoom = 20;
constexpr u16 eventRoom = 7;

// In the event cursor: the state's own values come first.
constexpr u8 valuesDue = 255;
// In the state cursor: nothing is left.
constexpr u8 written = autStateCount;

enum class InitAutDataStep : u8 {
    idle,
    link = firstLinkStep,
    reset = lastLinkStep + 1,
    awaitReset,
    write,
    awaitList,
    ended,
    error = errorStep
};

// Where the writing stands; it is kept only when the list has gone.
struct Cursor {
    u8 state;
    u8 event;
    bool common;
    u8 states; // in this call
};

struct InitAutData : AutomatWriter<MC_QV_InitAutData_typ, InitAutDataStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::reset: return newEdge() ? Step::idle : reset();
        case Step::awaitReset: return awaitReset();
        // Once the data have begun to go, they go to the end: a new edge counts when the command has ended.
        case Step::write: return write();
        case Step::awaitList: return awaitList();
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        default: return link();
        }
    }

private:
    Error selectorError() const
    {
        const bool common = isAnyOf(fb.CommonPar, u8{0}, leaveOut);
        const bool state = fb.StateIndex < autStateCount || fb.StateIndex == everyOne;
        const bool event = fb.StateIndex == everyOne ? isAnyOf(fb.EventIndex, leaveOut, everyOne)
                                                     : fb.EventIndex < autEventCount || fb.EventIndex >= leaveOut;
        const bool valid =
            common && state && event && fb.StatesPerCall <= highestStatesPerCall && fb.ParLock <= highestParLock;
        return valid ? Error::none : Error::invalidInput;
    }

    Next begin()
    {
        if (!start())
            return endCall;
        if (axis.isIn(AxisState::geared, AxisState::cammed))
            return fail(Error::couplingActive);
        // Of data that another kind of block wrote, nobody knows what they hold.
        const bool ours = isAnyOf(axis->coupling.aut_data_owner, FbId::qvAutControl, FbId::qvInitAutData);
        if (!ours && axis.isIn(AxisState::camAutomat))
            return fail(Error::couplingActive);
        if (const Error error = selectorError(); error != Error::none)
            return fail(error);
        if (fb.DataAddress == nullptr)
            return fail(Error::invalidDataAddress);
        fb.data = *fb.DataAddress;
        const bool ofSlave = fb.data.MasterParID != ParId::none && fb.data.Master == nullptr;
        if (!latchMaster(ofSlave ? fb.Slave : fb.data.Master))
            return endCall;
        fb.master_par_id_latched = fb.data.MasterParID;
        if (!axesLinkable(fb.master_latched, fb.axis_latched))
            return fail(Error::invalidAxis);
        if (fb.data.StartInterval < 1.0F)
            fb.data.StartInterval = 1.0F;
        if (const Error error = DataSetWriter::check(fb.data, master, axis); error != Error::none)
            return fail(error);

        // So is what a reset that failed has left: the shadow becomes valid again with a reset that succeeds, but a
        // running automat is not reset under the slave. Its values go out in full instead.
        fb.reset_due = !ours || (axis->coupling.aut_shadow_invalid && !axis.isIn(AxisState::camAutomat));
        fb.common_par = fb.CommonPar;
        fb.state_index = fb.StateIndex;
        fb.event_index = fb.EventIndex;
        fb.states_per_call = fb.StatesPerCall;
        fb.par_lock = fb.ParLock;
        fb.force_write = fb.ForceWrite != 0;
        fb.common_written = fb.common_par == leaveOut;
        fb.state = fb.state_index == everyOne ? 0 : fb.state_index;
        fb.event = firstOfState();
        fb.lock_sent = false;
        fb.states_this_call = 0;
        fb.defaults_listed = 0;
        return fb.common_par == 0 ? Step::link : Step::reset;
    }

    // The master is that of the data set: it is its own input.
    CheckFunctRec pair() const
    {
        return {.axis = fb.Slave,
                .axis_latched = fb.axis_latched,
                .master = fb.master_latched,
                .master_latched = fb.master_latched,
                .master_par_id = fb.master_par_id_latched,
                .master_par_id_latched = fb.master_par_id_latched};
    }

    Next link()
    {
        PairCheck flags = PairCheck::sameMaster | PairCheck::sameSlave;
        if (fb.step == firstLinkStep)
            flags = flags | PairCheck::masterInitialised | PairCheck::slaveInitialised;
        return require(CheckFunctMulti(pair(), flags)) ? linkMaster(*this, Step::reset) : endCall;
    }

    // The lists of one data set follow each other on the list, which no other block has in between.
    AutomatList nextList() { return AutomatList{axis, fb.list_ticket, ListLock::kept}; }

    // Another kind of block wrote the data last: the drive starts from its defaults. A coupling or the automat may have
    // been started while the master was being linked: they are not reset under the slave.
    Next reset()
    {
        if (!fb.reset_due)
            return Step::write;
        AutomatList list = nextList();
        if (!list || !beginData(list))
            return endCall;
        if (axis.isIn(AxisState::camAutomat))
            return fail(Error::couplingActive);
        list.resetCommon();
        for (u8 state = 0; state < autStateCount; ++state)
            list.resetState(state);
        return sendData(list, fb.master_latched) ? nextCall(Step::awaitReset) : endCall;
    }

    Next awaitReset()
    {
        switch (pollAutomatList(axis, fb.list_ticket, ListLock::kept)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: fb.reset_due = false; return Step::write;
        case ListOutcome::failed:
        case ListOutcome::refused: break;
        }
        forgetAutomatData(axis);
        return fail(Error::invalidInput);
    }

    bool writesValues() const { return isAnyOf(fb.event_index, leaveOut, everyOne); }
    bool writesEvents() const { return fb.event_index != leaveOut; }
    u8 firstEvent() const { return fb.event_index < autEventCount ? fb.event_index : u8{0}; }
    u8 lastEvent() const { return fb.event_index < autEventCount ? fb.event_index : u8{autEventCount - 1}; }
    u8 firstOfState() const { return writesValues() ? valuesDue : firstEvent(); }

    Next write()
    {
        AutomatList list = nextList();
        if (!list || !beginData(list))
            return endCall;
        if (fb.force_write)
            list.forceValues();
        DataSetWriter writer{list, fb.data, master, axis};
        Cursor at{fb.state, fb.event, fb.common_written, fb.states_this_call};
        const bool opensLock = fb.par_lock != 0 && !fb.lock_sent;
        if (opensLock)
            list.add(axis.parIds().autParLock, fb.par_lock);
        const u16 opened = list.size();
        const bool withCommon = !at.common;
        if (withCommon) {
            writer.addCommonPart(linkedParId(*this));
            at.common = true;
        }
        u16 defaults = 0;
        const bool complete = fill(list, writer, at, defaults);
        if (writer.error() != Error::none)
            return fail(writer.error());

        // The lock goes out with the first values, and is opened again by the last list.
        const bool onlyLock = opensLock && list.size() == opened;
        if (onlyLock)
            list.dropLast();
        if (complete && fb.par_lock != 0)
            list.add(axis.parIds().autParLock, raw(AutParLock::open));
        if (list.size() == 0) {
            keep(at);
            fb.states_this_call = 0;
            if (!complete)
                return endCall;
            report(TraceEvent::blockDone);
            return finishData();
        }
        const bool sent = withCommon ? sendData(list, writtenMaster()) : sendData(list, fb.master_latched);
        if (!sent)
            return endCall;
        keep(at);
        fb.lock_sent = fb.lock_sent || (opensLock && !onlyLock);
        fb.defaults_listed = defaults;
        return nextCall(Step::awaitList);
    }

    void keep(const Cursor& at)
    {
        fb.state = at.state;
        fb.event = at.event;
        fb.common_written = at.common;
        fb.states_this_call = at.states;
    }

    WrittenMaster writtenMaster() const
    {
        const bool ofParameter = fb.data.MasterParID != ParId::none;
        return {fb.master_latched, fb.data.MasterParID, ofParameter ? fb.data.MaxMasterSpeed : 0.0F};
    }

    // Adds what fits into the list. True when nothing is left to be written.
    bool fill(AutomatList& list, DataSetWriter& writer, Cursor& at, u16& defaults) const
    {
        const bool all = fb.state_index == everyOne;
        const auto room = [&list, this] { return ParList::capacity - list.size() - (fb.par_lock != 0 ? 1 : 0); };
        bool named = false; // the state's index is known to the list
        while (at.state < written) {
            const u8 state = at.state;
            if (at.event == valuesDue) {
                if (!writer.writes(state)) {
                    nextState(at);
                    continue;
                }
                if (all && fb.states_per_call != 0 && at.states >= fb.states_per_call)
                    return false;
                if (room() < stateRoom)
                    return false;
                ++at.states;
                if (writer.addStateValues(state))
                    defaults = static_cast<u16>(defaults | 1U << state);
                named = true;
                at.event = writesEvents() ? firstEvent() : autEventCount;
            }
            for (; writesEvents() && at.event <= lastEvent(); ++at.event) {
                if (room() < eventRoom)
                    return false;
                if (!named)
                    writer.continueState(state);
                named = true;
                const AutEventShadow& shadow = axis->aut_shadow.states[state].events[at.event];
                const bool typed = fb.data.State[state].Event[at.event].Type != AutEventType::none ||
                                   shadow.type != raw(AutEventType::none);
                if (typed)
                    writer.addEvent(state, at.event);
            }
            nextState(at);
            named = false;
        }
        return true;
    }

    void nextState(Cursor& at) const
    {
        at.state = fb.state_index == everyOne ? static_cast<u8>(at.state + 1) : written;
        at.event = firstOfState();
    }

    Next finishData()
    {
        releaseParList(axis, fb.list_ticket);
        return finish(Step::ended);
    }

    Next awaitList()
    {
        switch (pollAutomatList(axis, fb.list_ticket, ListLock::kept)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::invalidInput);
        }
        for (u8 state = 0; state < autStateCount; ++state)
            if ((fb.defaults_listed & 1U << state) != 0)
                limitsRestored(axis, state);
        fb.defaults_listed = 0;
        fb.states_this_call = 0;
        return fb.state == written ? finishData() : Next{Step::write};
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitAutData(MC_QV_InitAutData_typ* instance)
{
    mc::callBlock<mc::InitAutData>(*instance, FbId::qvInitAutData);
}
