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

void addStates(AutomatList& list, const CutterProgram& p)
{
    const u16 cam = camOf(p);
    const AutEvent leaveForIdle{.type = cutEnableChanged, .attribute = atStateEnd, .next = toIdle};
    const AutEvent correct{.type = toCorrection, .next = correction};
    const AutEvent backToCuts{.type = cutEnableChanged, .attribute = atStateEnd, .next = firstCut};
    const AutEvent stayIdle{.type = stateEnd, .attribute = atStateEnd, .next = idle};
    const AutEvent toCut{.type = stateEnd, .attribute = atStateEnd, .next = cut};

    list.state(waiting, {}, {{.type = startEvent(p.startMode), .next = firstCut}});
    list.state(firstCut,
               {camIndex(cam), compensation(compensationMode), masterFactor(p.syncFactor),
                slaveFactor(p.syncSlaveLength), masterDistance(p.startCompensation),
                slaveDistance(p.firstSlaveDistance)},
               {leaveForIdle, correct, toCut});
    list.state(
        cut,
        {camIndex(cam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(p.syncSlaveLength)},
        {leaveForIdle, correct, {.type = stateEnd, .attribute = atStateEnd, .next = shiftedCut}, toCut});
    // While the automat runs, the network writes the cycle length into states 2 and 5.
    if (!p.running)
        list.set(masterDistance(p.correctedCycleLength));
    list.set(slaveDistance(p.period));
    const i64 startRest = p.cycleLength > 0 ? p.startCompensation % p.cycleLength : 0;
    list.state(toIdle,
               {camIndex(autNoCam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(0),
                masterDistance(static_cast<i32>(p.cycleLength - startRest)), slaveDistance(p.halfPeriod)},
               {backToCuts, stayIdle});
    list.state(idle,
               {camIndex(autNoCam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(0),
                masterDistance(p.cycleLength), slaveDistance(0)},
               {backToCuts, stayIdle});
    list.state(
        shiftedCut,
        {camIndex(cam), compensation(compensationMode), masterFactor(p.syncFactor), slaveFactor(p.syncSlaveLength)},
        {leaveForIdle, correct, toCut});
    if (!p.running)
        list.set(masterDistance(p.correctedCycleLength));
    list.set(slaveDistance(static_cast<i32>(static_cast<u32>(p.period) + static_cast<u32>(p.pendingShift))));
    list.state(correction,
               {camIndex(cam), compensation(compensationMode), masterFactor(p.syncFactor),
                slaveFactor(p.syncSlaveLength), masterDistance(p.correction), slaveDistance(0)},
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
        list.resetSignals(AutSignals::all);
        list.command(startCommand(program));
    }
    if (program.correctsThroughState6 && program.correction != 0)
        list.setSignals(AutSignals::second);
    if (program.pendingShift != 0)
        list.setSignals(AutSignals::third);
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
    if (!program.cutting && actualState != waiting) {
        list.beginOnlineChange(AutParLock::onUnlock);
        list.state(firstCut, {slaveDistance(program.period - program.halfPeriod)});
        list.endOnlineChange();
    }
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
