/*
 * Turns the set-up values of a cutter into the entries of an automat list. addCutterProgram()
 * writes all the states, as an online change while the automat runs and as a new programme
 * otherwise, then the start command and the signals; addCutEnableChange() sends only what a change
 * of CutEnable needs. Both branch on program.running, so it has to match the automat at the time
 * of the call.
 */
#include "mc_library/drive_fb_apps/cross_cutter/cutter_program.h"

#include "shared/actions.h"

namespace vrd7::mc {
namespace {

using namespace aut;
using namespace cutter;

// Every state's compensation covers its two distances.
constexpr auto compensationMode = static_cast<AutCompensation>(31);

// The signals, by the events that wait for them.
constexpr AutEventType toCorrection = signal2;
constexpr AutEventType shifted = signal3;
// One signal serves both directions: the state that the automat is in decides whether it leads to
// toIdle or to firstCut.
constexpr AutEventType cutEnableChanged = signal4;

std::optional<AutEventType> startEvent(u16 startMode)
{
    switch (startMode) {
    case startAtPosition: return startPosition;
    case startAtOnce: return stateEnd;
    default: return keep;
    }
}

u16 camOf(const CutterProgram& program)
{
    return program.camIndex == lineCam ? autLinearCam : program.camIndex;
}

u16 startCommand(const CutterProgram& program)
{
    return program.startMode == startAsHeld ? ncRESTART : ncSTART;
}

// The values of a state, then its events.
void addState(AutomatList& list, u8 state, std::initializer_list<AutStateValue> values,
              std::initializer_list<AutEvent> events)
{
    list.state(state, values, events);
}

// States 2 and 5. While the automat runs, the network writes the cycle length into their compensations.
void addCut(AutomatList& list, const CutterProgram& p, u8 state, i32 slaveCompensation,
            std::initializer_list<AutEvent> events)
{
    list.state(state, {camIndex(camOf(p)), compensation(compensationMode), masterFactor(p.syncFactor),
                       slaveFactor(p.syncSlaveLength)});
    // In a running automat this entry would overwrite what the event writers put there, and they
    // write again only when the cycle length next changes.
    if (!p.running)
        list.set(masterDistance(p.correctedCycleLength));
    list.set(slaveDistance(slaveCompensation));
    u8 index = 0;
    for (const AutEvent& event : events)
        list.event(index++, event);
}

void addStates(AutomatList& list, const CutterProgram& p)
{
    const u16 cam = camOf(p);
    const AutEvent leaveForIdle{.type = cutEnableChanged, .attribute = atStateEnd, .next = toIdle};
    const AutEvent correct{.type = toCorrection, .next = correction};
    const AutEvent backToCuts{.type = cutEnableChanged, .attribute = atStateEnd, .next = firstCut};
    const AutEvent stayIdle{.type = stateEnd, .attribute = atStateEnd, .next = idle};
    const AutEvent toCut{.type = stateEnd, .attribute = atStateEnd, .next = cut};
    const AutEvent toShiftedCut{.type = stateEnd, .attribute = atStateEnd, .next = shiftedCut};

    addState(list, waiting, {}, {{.type = startEvent(p.startMode), .next = firstCut}});
    addState(list, firstCut,
             {camIndex(cam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(p.syncSlaveLength),
              masterDistance(p.startCompensation), slaveDistance(p.firstSlaveDistance)},
             {leaveForIdle, correct, toCut});
    addCut(list, p, cut, p.period, {leaveForIdle, correct, toShiftedCut, toCut});
    // toIdle covers what the start's compensation lacks to whole cycle lengths: 2500 with a cycle
    // length of 1000 leaves a rest of 500, and 500 to go. A cycle length of 0 must not reach the
    // division.
    const i32 startRest = p.cycleLength > 0 ? p.startCompensation % p.cycleLength : 0;
    addState(list, toIdle,
             {camIndex(autNoCam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(0),
              masterDistance(p.cycleLength - startRest), slaveDistance(p.halfPeriod)},
             {backToCuts, stayIdle});
    addState(list, idle,
             {camIndex(autNoCam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(0),
              masterDistance(p.cycleLength), slaveDistance(0)},
             {backToCuts, stayIdle});
    // Added as unsigned, since a signed sum that overflows is undefined; a shift of -100 still
    // turns a period of 3600 into 3500.
    addCut(list, p, shiftedCut, static_cast<i32>(static_cast<u32>(p.period) + static_cast<u32>(p.pendingShift)),
           {leaveForIdle, correct, toCut});
    addState(list, correction,
             {camIndex(cam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(p.syncSlaveLength),
              masterDistance(p.correction), slaveDistance(0)},
             {leaveForIdle, {.type = shifted, .attribute = atStateEnd, .next = shiftedCut}, toCut});
}

} // namespace

bool addCutterProgram(AutomatList& list, FbId id, const CutterProgram& program, ParId master,
                      const CutterNetwork& network)
{
    if (program.running)
        list.beginOnlineChange(AutParLock::onUnlock);
    else if (!list.beginProgram(id, cutter::automat))
        return false;
    list.follow(master);
    if (program.startMode == startAtPosition)
        list.common({masterStart(program.masterStart)});
    list.common({startInterval(program.startInterval), maxMasterSpeed(program.masterMaxSpeed)});
    addStates(list, program);
    if (program.running) {
        list.endOnlineChange();
    } else if (program.cutting) {
        // A signal left from before could be acted on by the new run. Those below are set after
        // this, or it would clear them too.
        list.resetSignals(AutSignals::all);
        list.command(startCommand(program));
    }
    if (program.correctsThroughState6 && program.correction != 0)
        list.setSignals(AutSignals::second);
    if (program.pendingShift != 0)
        list.setSignals(AutSignals::third);
    // With a compensation of 2000 and a sync factor of 300 the latch offset is 2150; the half of
    // an odd factor loses its fraction.
    network.addFirstCutOffset(list, program.startCompensation + program.syncFactor / 2);
    return true;
}

bool addCutEnableChange(AutomatList& list, const CutterProgram& program, u8 actualState, u8& signalledIn)
{
    if (!program.running) {
        if (!program.cutting)
            return false;
        list.resetSignals(AutSignals::all);
        list.command(startCommand(program));
        return true;
    }
    // toIdle turns the slave by half a period, so the next first cut makes up the rest: of 3601,
    // with 1800 done, 1801. In waiting the first cut is still to come and keeps the distance of
    // the start.
    if (!program.cutting && actualState != waiting) {
        list.beginOnlineChange(AutParLock::onUnlock);
        list.state(firstCut, {slaveDistance(program.period - program.halfPeriod)});
        list.endOnlineChange();
    }
    // An unchanged state means that the signal is still waiting, so a second change of CutEnable
    // cancels it. Signalled in state 2 and changed back there, it is taken out; once the automat
    // is in state 3, the change is a new signal. The value for none matches no state, as these end
    // at 6.
    if (actualState == signalledIn) {
        list.resetSignals(AutSignals::fourth);
        signalledIn = noSignalState;
    } else {
        list.setSignals(AutSignals::fourth);
        signalledIn = actualState;
    }
    return true;
}

} // namespace vrd7::mc
