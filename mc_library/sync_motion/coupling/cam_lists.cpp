/*
 * Fills the lists that bring a slave to the start of its cam, program and start its automat, and
 * swap the cam while it runs. The functions only append entries; the caller opens the list and
 * sends it. A program writes all states at once, and signals then decide which one follows at the
 * end of a pass, so a later change needs only new profiles and another signal.
 */
#include "mc_library/sync_motion/coupling/cam_lists.h"

#include "mc_library/core/motion/dynamics.h"
#include "shared/actions.h"

namespace vrd7::mc {
namespace {

// The signals that the states listen to.
constexpr AutSignals toLastPass = AutSignals::first;
constexpr AutSignals toRepeating = AutSignals::second;
// Heard in the repeating state alone, where it makes the present pass the only one.
constexpr AutSignals endAfterPass = AutSignals::third;

void leaveTorqueControl(ListBuilder& list, AxisView slave)
{
    if (!slave.isIn(AxisState::torqueControl))
        return;
    const AxisDynamics& limits = slave.user().limits.dynamics;
    list.addChanged(ParId::enableDecelPos, limits.decel_pos, slave->shadows.enable_decel_pos);
    list.addChanged(ParId::enableDecelNeg, limits.decel_neg, slave->shadows.enable_decel_neg);
    list.add(ParId::torqueControlCommand, ncSWITCH_OFF);
}

i32 presentPosition(const ModuloRec& modulo)
{
    return wrappingAdd(modulo.period_offset, modulo.pos_in_period);
}

// With the master at 1000 and an offset of 200, a relative start lies at 1200 and a direct one at
// 200. A master that is no axis needs its position in `master_value` beforehand.
i32 masterStartOf(const MC_CamIn_typ& cam, MasterView master)
{
    switch (cam.mode_latched) {
    case CamStartMode::absolute: return master.startPosition(cam.master_offset);
    case CamStartMode::relative:
        return wrappingAdd(master.isAxis() ? presentPosition(master.axis->modulo) : cam.master_value,
                           cam.master_offset);
    case CamStartMode::direct: break;
    }
    return cam.master_offset;
}

void addStates(AutomatList& list, const MC_CamIn_typ& cam)
{
    using namespace aut;
    const auto profile = {camIndex(cam.cam_index), masterFactor(cam.master_factor), slaveFactor(cam.slave_factor)};
    list.waitingState({{.type = startPosition, .next = camRepeating}});
    list.state(camRepeating, profile,
               {
                   {signal1, atStateEnd, keep, camLastPass},
                   {parameter1, keep, keep, camBeforeLastPass},
                   {signal3, atStateEnd, keep, autEnd},
                   {stateEndBackward, keep, keep, camRepeating},
               });
    list.state(camLastPass, profile,
               {
                   {signal1, atStateEnd, keep, camLastPass},
                   {parameter1, keep, keep, camRepeating},
                   {signal2, atStateEnd, keep, camRepeating},
                   {stateEndBackward, keep, keep, camBeforeLastPass},
                   {stateEnd, atStateEnd, keep, autEnd},
               });
    list.state(camBeforeLastPass, profile,
               {
                   {signal2, atStateEnd, keep, camRepeating},
                   {signal1, atStateEnd, keep, camLastPass},
                   {stateEnd, atStateEnd, keep, camLastPass},
                   {stateEndBackward, keep, keep, autEnd},
               });
}

} // namespace

void addCamPositioning(ListBuilder& list, const MC_CamIn_typ& cam, AxisView slave)
{
    addEventStartOff(list, slave);
    addDynamics(list, slave, slave.user().basis_move.dynamics);
    leaveTorqueControl(list, slave);
    const ModuloRec& modulo = slave->modulo;
    // With a period offset of 7200, a position in the period of 150 and a slave offset of 100, an
    // absolute start goes to 7300 and a relative one to 7450.
    const i32 origin = cam.mode_latched == CamStartMode::absolute ? modulo.period_offset : presentPosition(modulo);
    list.add(slave.parIds().startAbsolute, WithByte<i32>{wrappingAdd(origin, cam.slave_offset), 0});
}

void addCamProgram(AutomatList& list, const MC_CamIn_typ& cam, MasterView master, AxisView slave)
{
    const bool direct = cam.mode_latched == CamStartMode::direct;
    const i32 start = masterStartOf(cam, master);
    list.common({aut::masterStart(start), aut::startInterval(master.startInterval()),
                 aut::startState(direct ? camRepeating : camWaiting), aut::startDistance(direct ? start : 0)});
    addStates(list, cam);
    // All are cleared first, as a signal left set from an earlier run would steer this one.
    list.resetSignals(AutSignals::all);
    if (!cam.periodic)
        list.setSignals(endAfterPass);
    leaveTorqueControl(list, slave);
    list.command(ncSTART);
}

void addCamChange(AutomatList& list, const MC_CamIn_typ& cam)
{
    const auto profile = {aut::masterFactor(cam.master_factor), aut::slaveFactor(cam.slave_factor),
                          aut::camIndex(cam.cam_index)};
    if (cam.periodic) {
        list.state(camRepeating, profile);
    } else {
        list.state(camLastPass, profile);
        list.state(camBeforeLastPass, profile);
    }
    // Exactly one signal stays set. If a periodic cam replaces a single pass, resetting the third
    // lets the running state repeat instead of ending the automat; if a single pass replaces a
    // periodic cam, the first leads on to camLastPass.
    const AutSignals signal = cam.periodic ? toRepeating : toLastPass;
    list.setSignals(signal);
    list.resetSignals(allBut(signal));
}

} // namespace vrd7::mc
