/*
 * Turns a coupling's mode, cams and distances into entries for the slave's cam automat: the whole
 * program, later updates of it, and the commands that steer it by signals. The program has to
 * reach the drive first, as the start, exit and restart lists act on the states it sets up. An
 * update rewrites single events by their position, so the order of events in addCamInProgram() and
 * addCamInUpdate() must stay in step. Nothing is stored here; the caller owns the list and sends
 * it.
 */
#include "mc_library/drive_fb_apps/cam_coupling/cam_in_program.h"

#include "shared/actions.h"

namespace vrd7::mc {
namespace {

using namespace aut;

// The state after the main cam.
u8 afterCam(u16 mode)
{
    // Modes 4, 6 and 11 go on to state 3, the others end the automat.
    return camIn::leadsOut(mode) ? camIn::leadOut : autEnd;
}

u8 afterWaiting(u16 mode)
{
    return camIn::leadsIn(mode) ? camIn::leadIn : camIn::cam;
}

void addCommon(AutomatList& list, const CamInProgram& program)
{
    list.common({maxMasterSpeed(program.maxMasterSpeed)});
    // Modes 7 and 11 skip state 0, so they get no start position or interval; their place within
    // the cam comes with startDistance() in addCamInStart().
    if (camIn::startsInCam(program.mode))
        list.common({startState(camIn::cam)});
    else
        list.common(
            {startState(camIn::waiting), masterStart(program.start), startInterval(static_cast<u32>(program.length))});
}

void addCam(AutomatList& list, const CamInCam& cam)
{
    list.set(camIndex(cam.index));
    list.set(masterFactor(cam.masterFactor));
    list.set(slaveFactor(cam.slaveFactor));
}

// `compensation`: whether the mode is written, which an update leaves alone while the automat runs on it.
void addLeadInValues(AutomatList& list, const CamInProgram& program, bool compensation, bool isProgram)
{
    // Opens state 1, to which the set() calls here and the event() calls of the callers then
    // belong.
    list.state(camIn::leadIn, {});
    if (program.entry) {
        addCam(list, *program.entry);
        if (isProgram)
            list.set(entryDistance(0));
        if (compensation)
            list.set(aut::compensation(AutCompensation::none));
        return;
    }
    addCam(list, program.main);
    if (compensation)
        list.set(aut::compensation(AutCompensation::overDistances));
    list.set(masterDistance(program.leadInMasterDistance));
    list.set(slaveDistance(program.leadInSlaveDistance));
    list.set(entryDistance(program.leadInCamPosition));
}

void addLeadOutValues(AutomatList& list, const CamInProgram& program, bool compensation)
{
    list.state(camIn::leadOut, {});
    if (program.exit) {
        addCam(list, *program.exit);
        if (compensation)
            list.set(aut::compensation(AutCompensation::none));
        return;
    }
    // No profile is run here and the slave factor is 0, so the slave's way comes from the
    // distances below.
    addCam(list, {camInCompensationOnly, program.main.masterFactor, 0});
    if (compensation)
        list.set(aut::compensation(AutCompensation::overDistances));
    list.set(masterDistance(program.leadOutMasterDistance));
    list.set(slaveDistance(program.leadOutSlaveDistance));
}

// What the commands signal. The program waits for the start on the first signal and leaves the cam on the second; in
// modes 7 and 11 the cam ends on the fourth.
constexpr AutSignals startSignal = AutSignals::first;
constexpr AutSignals exitSignal = AutSignals::second;
constexpr AutSignals endSignal = AutSignals::fourth;

} // namespace

void addCamInExit(AutomatList& list, u16 mode, bool exitByNetwork, const CamInNetwork& network)
{
    if (mode == 7) {
        // The other signals are cleared first, so that one left from an earlier command cannot
        // trigger its event. The fourth leads to the end from states 1, 2 and 3.
        list.resetSignals(allBut(endSignal));
        list.setSignals(endSignal);
        return;
    }
    // The request goes out beside the second signal, not in its place: the network signals at the
    // exit position, while the second signal's event in the cam is tied to the end of the state.
    if (exitByNetwork && camIn::leadsOut(mode))
        list.add(network.exitRequest(), i32{1});
    list.resetSignals(allBut(exitSignal));
    list.setSignals(exitSignal);
}

void addCamInRestart(AutomatList& list)
{
    list.command(ncRESTART);
}

void addCamInStart(AutomatList& list, u16 mode, i32 distance, bool exitByNetwork, bool coupled,
                   const CamInNetwork& network)
{
    if (!camIn::startsInCam(mode)) {
        list.resetSignals(allBut(startSignal));
        list.setSignals(startSignal);
    }
    list.common({startDistance(distance)});
    // An exit that an earlier run left armed.
    if (exitByNetwork)
        list.add(network.exitRequest(), i32{0});
    // The start command comes last, behind the new distance and the cleared request. An automat
    // that already leads the slave gets no second start.
    if (!coupled)
        list.command(ncSTART);
}

void addCamInProgram(AutomatList& list, const CamInProgram& program)
{
    const u8 next = afterCam(program.mode);
    addCommon(list, program);
    // The parameter1 event has to stay first, because an update replaces the next state of event
    // 0. In mode 2 that is state 1, in mode 4 it is state 2.
    list.state(camIn::waiting, {},
               {{.type = parameter1, .next = afterWaiting(program.mode)},
                {signal1, atStateEnd, keep, camIn::waiting},
                {.type = startPosition, .next = camIn::waiting},
                {.type = signal2, .next = autEnd}});
    // The entry cam runs in full; without one the compensation leads into the main cam at its entry distance.
    addLeadInValues(list, program, true, true);
    const std::initializer_list<AutEvent> leadInEvents = {{signal2, atStateEnd, keep, next},
                                                          {stateEndBackward, atOnce, keep, camIn::cam},
                                                          {stateEnd, atStateEnd, keep, camIn::cam},
                                                          {.type = signal3, .next = camIn::leadOut},
                                                          {.type = signal4, .next = autEnd}};
    // Index 0 is the event of the second signal, the one in this state whose next state an update
    // replaces.
    u8 index = 0;
    for (const AutEvent& event : leadInEvents)
        list.event(index++, event);
    list.state(
        camIn::cam,
        {camIndex(program.main.index), masterFactor(program.main.masterFactor), slaveFactor(program.main.slaveFactor)},
        {{.type = parameter1, .next = next},
         {signal2, atStateEnd, keep, next},
         {.type = stateEndBackward, .next = camIn::cam},
         {.type = signal3, .next = camIn::leadOut},
         {.type = signal4, .next = autEnd}});
    // The first signal during the lead-out leads to state 1 whatever the mode, so that state has
    // to be filled in even for modes that do not lead in.
    addLeadOutValues(list, program, true);
    const std::initializer_list<AutEvent> leadOutEvents = {{signal1, atStateEnd, keep, camIn::leadIn},
                                                           {stateEnd, atStateEnd, keep, autEnd},
                                                           {signal4, atStateEnd, keep, autEnd},
                                                           {.type = stateEndBackward, .next = autEnd}};
    index = 0;
    for (const AutEvent& event : leadOutEvents)
        list.event(index++, event);
    // A signal left from an earlier run would otherwise meet the events of the new program.
    list.resetSignals(AutSignals::all);
}

bool addCamInUpdate(AutomatList& list, const CamInProgram& program, bool idle, const CamInNetwork& network,
                    const CamInNetworkValues& values)
{
    const u8 next = afterCam(program.mode);
    list.beginOnlineChange(AutParLock::onUnlock);
    addCommon(list, program);
    list.state(camIn::waiting, {}, {{.next = afterWaiting(program.mode)}});
    // For a running automat, mode 4 leaves the compensation mode of state 1 as it is, while modes
    // 2 and 6 have it written.
    addLeadInValues(list, program, idle || camIn::leadsIn(program.mode), false);
    // This still belongs to state 1, which addLeadInValues() has opened. A change from mode 0 to 4
    // turns the next state from the end to 3, here and in events 0 and 1 of the cam.
    list.event(0, {.next = next});
    list.state(
        camIn::cam,
        {camIndex(program.main.index), masterFactor(program.main.masterFactor), slaveFactor(program.main.slaveFactor)},
        {{.next = next}, {.next = next}});
    addLeadOutValues(list, program, idle || camIn::leadsOut(program.mode));
    // The same condition under which addCamInExit() can arm the network: the mode leads out and
    // there is no exit cam. Otherwise the factor is not needed for an exit.
    if (camIn::leadsOut(program.mode) && !program.exit)
        network.addLeadIn(list, values.leadInDistance);
    network.addExitPosition(list, values.exitPosition);
    return list.endOnlineChange();
}

} // namespace vrd7::mc
