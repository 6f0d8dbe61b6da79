/*
 * Writes the states and events of the cam transition coupling into an automat list, either as a
 * whole program before a start or as a change to a running one. The whole program takes its event
 * sources from the network and chooses the successors of its states from the options for lead-in,
 * lead-out and cycle compensation. The two online changes rewrite values in states that are
 * already there, so they depend on the state numbers and on the event order laid down by the whole
 * program.
 */
#include "mc_library/drive_fb_apps/cam_transition/transition_program.h"

namespace vrd7::mc {
namespace {

using namespace aut;
using namespace transition;
using enum AutEventType;
using enum AutEventAttribute;

constexpr u8 startOnFirstSource = 1;

// The events of the network, by the parameters that the common part names as their sources.
constexpr AutEventType started = parameter1;        // in the mode of the start: the first source
constexpr AutEventType startRequested = parameter2; // the first source as such
constexpr AutEventType exitNow = parameter3;        // the second
constexpr AutEventType exitAtPosition = parameter4; // the third

// Whether the master distances of a cycle with its lead-in and lead-out leave a part of a master interval.
bool leavesPartOfInterval(const TransitionProgram& program)
{
    // Calculated in 64 bits, since factor times period can exceed 32. With 300 out, 200 in and one
    // period of 1000 the cycle is 1500: an interval of 1000 leaves 500, so state 4 is needed,
    // while an interval of 500 leaves nothing. The test for a positive interval comes first and
    // keeps the remainder from dividing by zero.
    const i64 cycle = i64{program.leadOutMaster} + program.leadInMaster + i64{program.masterFactor} * program.camPeriod;
    return program.masterInterval > 0 && cycle % program.masterInterval != 0;
}

u8 afterExit(const TransitionProgram& program)
{
    return program.leadsOut() ? leadOut : waiting;
}

u8 afterWaiting(const TransitionProgram& program)
{
    return program.leadsIn() ? nextStart : leadIn;
}

// The lead-in covers one increment less of the master than it is given.
i32 leadInCompensation(const TransitionProgram& program)
{
    // Subtracted unsigned so that the smallest i32 wraps instead of overflowing. A distance of 200
    // becomes 199, and 0 becomes -1.
    return static_cast<i32>(static_cast<u32>(program.leadInMaster) - 1U);
}

} // namespace

void addTransitionProgram(AutomatList& list, const TransitionProgram& program, const TransitionStart& start,
                          const TransitionNetwork& network)
{
    // The order of the sources is tied to the event constants above: source 1 is the start, 2 the
    // exit past the position, 3 the exit before it. Swapping two here would swap the exits without
    // any error.
    list.common({masterStart(start.position), startMode(startOnFirstSource), startInterval(start.interval),
                 maxMasterSpeed(start.maxMasterSpeed), eventSource1(network.startEvent()),
                 eventSource2(network.exitNowEvent()), eventSource3(network.exitAtPositionEvent())});
    // State 0 takes its index too: without a reset the drive's indexes may name any state.
    list.state(waiting, {},
               {{.type = started, .action = applyChange, .next = afterWaiting(program)},
                {.type = startPosition, .next = waiting},
                {.type = startRequested, .attribute = atStateEnd, .next = waiting}});
    // The slave factor of 0 takes the slave's motion out of the line, so this state passes master
    // distance before the lead-in.
    list.state(nextStart, {camIndex(autLinearCam), slaveFactor(0)},
               {{.type = stateEnd, .attribute = atStateEnd, .next = leadIn}});

    const u8 exitTo = afterExit(program);
    // The two exits complement each other. With a lead-out position of 800, a request at 500
    // raises the event that waits for the end of the state; when the master reaches 800, C0 turns
    // and the other event takes over, which has no such attribute.
    const AutEvent onExitAtPosition{.type = exitAtPosition, .attribute = atStateEnd, .next = exitTo};
    const AutEvent onExitNow{.type = exitNow, .next = exitTo};
    const AutEvent afterLeadIn{
        .type = stateEnd, .attribute = atStateEnd, .next = program.followUpSlave > 0 ? followUp : inCam};
    // State 1 is programmed in both cases. Without a lead-in it runs the cam from entry 0 with no
    // compensation, and so acts as the first cycle.
    if (program.leadsIn())
        list.state(leadIn,
                   {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor),
                    compensation(AutCompensation::overDistances), entryDistance(program.leadInCamPosition),
                    masterDistance(leadInCompensation(program)), slaveDistance(program.leadInSlave)},
                   {onExitAtPosition, onExitNow, afterLeadIn});
    else
        list.state(leadIn,
                   {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor),
                    entryDistance(0), compensation(AutCompensation::none)},
                   {onExitAtPosition, onExitNow, afterLeadIn});

    const AutEvent toCompensation{
        .type = signal1, .attribute = atStateEnd, .action = applyChange, .next = compensating};
    if (program.compensatesCycles())
        list.state(inCam,
                   {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor),
                    compensation(AutCompensation::overDistances), masterDistance(program.cycleMaster),
                    slaveDistance(program.cycleSlave)},
                   {onExitAtPosition, onExitNow, toCompensation});
    else
        list.state(inCam,
                   {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor),
                    compensation(AutCompensation::none)},
                   {onExitAtPosition, onExitNow, toCompensation});

    if (program.leadsOut()) {
        // When the distances fill whole intervals there is nothing to wait out, and the next start
        // follows directly.
        const u8 afterLeadOut = leavesPartOfInterval(program) ? restOfInterval : afterWaiting(program);
        // No cam and a slave factor of 0: the slave's movement in this state comes from the
        // compensation distances alone.
        list.state(leadOut,
                   {camIndex(autNoCam), masterFactor(1), slaveFactor(0), compensation(AutCompensation::overDistances),
                    masterDistance(program.leadOutMaster), slaveDistance(program.leadOutSlave)},
                   {{.type = startRequested, .attribute = atStateEnd, .action = applyChange, .next = afterLeadOut},
                    {.type = stateEnd, .attribute = atStateEnd, .next = waiting}});
        // Programmed even if the lead-out skips it now, because an update can redirect the
        // lead-out's first event to it.
        list.state(restOfInterval, {camIndex(autLinearCam), masterFactor(program.masterInterval), slaveFactor(0)},
                   {{.type = startPosition, .attribute = atOnce, .next = nextStart}});
    }
    if (program.compensatesCycles())
        list.state(compensating,
                   {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor),
                    compensation(AutCompensation::overDistances), masterDistance(program.cycleMaster),
                    slaveDistance(program.cycleSlave)},
                   {onExitAtPosition, onExitNow, {.type = stateEnd, .attribute = atStateEnd, .next = inCam}});
}

// States 3 and 4 take their values also without a lead-out, and state 3's event 0 goes to the lead-in, not to state 6.
bool addTransitionUpdate(AutomatList& list, const TransitionProgram& program)
{
    list.beginOnlineChange(program.compensatesCycles() ? AutParLock::onTransition : AutParLock::onUnlock);
    list.state(leadIn,
               {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor)});
    if (program.leadsIn()) {
        // set() continues the state named last, so these calls must stay directly behind their
        // state().
        list.set(entryDistance(program.leadInCamPosition));
        list.set(masterDistance(leadInCompensation(program)));
        list.set(slaveDistance(program.leadInSlave));
    }
    list.state(inCam,
               {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor)});
    if (program.compensatesCycles()) {
        list.set(masterDistance(program.cycleMaster));
        list.set(slaveDistance(program.cycleSlave));
    }
    list.state(leadOut, {masterDistance(program.leadOutMaster), slaveDistance(program.leadOutSlave)});
    // Event 0 is the start request, the first event given to the lead-out by
    // addTransitionProgram(). Reordering the events there would make this change the wrong
    // successor.
    list.event(0, {.next = leavesPartOfInterval(program) ? restOfInterval : leadIn});
    list.state(restOfInterval, {masterFactor(program.masterInterval)});
    // State 5 gets the distances in force before the update, while state 2 already gets the new
    // ones.
    if (program.compensatesCycles())
        list.state(compensating,
                   {camIndex(program.camIndex), masterFactor(program.masterFactor), slaveFactor(program.slaveFactor),
                    masterDistance(program.appliedCycleMaster), slaveDistance(program.appliedCycleSlave)});
    return list.endOnlineChange();
}

// Changes the master factor in the states that run the cam, together with the compensation's
// master distances. Slave values, lead-out and successors stay as they are.
bool addTransitionFactors(AutomatList& list, const TransitionProgram& program)
{
    list.beginOnlineChange(program.compensatesCycles() ? AutParLock::onTransition : AutParLock::onUnlock);
    list.state(leadIn, {masterFactor(program.masterFactor)});
    list.state(inCam, {masterFactor(program.masterFactor)});
    if (program.compensatesCycles()) {
        list.set(masterDistance(program.cycleMaster));
        // As in addTransitionUpdate(), state 5 keeps the applied distance and state 2 has the new
        // one.
        list.state(compensating, {masterFactor(program.masterFactor), masterDistance(program.appliedCycleMaster)});
    }
    return list.endOnlineChange();
}

} // namespace vrd7::mc
