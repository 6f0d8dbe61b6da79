// MC_QV_CrossCutterControl: a knife that cuts the material once a cycle. The block claims the slave, creates the
// network of its drive (cutter_network.h), links the master, reads the automat's phase and the latched master
// position in every cycle, writes the cycle length in every cycle, sends the programme (cutter_program.h) and then
// watches: it counts the cuts, takes CutEnable and Update on the fly, and halts the knife when Enable falls.
#include "mc_library/drive_fb_apps/cam_coupling/cam_numbers.h"
#include "mc_library/drive_fb_apps/cross_cutter/cutter_program.h"
#include "mc_library/sync_motion/coupling/coupling.h"

#include <vrd7/coupling.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vrd7::mc {
namespace {

enum class CutterStep : u8 {
    idle,
    claim,
    link = firstLinkStep,
    setUpReads = lastLinkStep + 1,
    setUpWrite,
    network,
    awaitNetwork,
    setUp,
    program,
    awaitProgram,
    engaged,
    running,
    cutEnable,
    awaitChange,
    ended,
    stop = firstStopStep,
    error = errorStep
};

// The allowed StartModes: the start as the low 15 bits say, and with the correction through state 6.
constexpr u16 throughState6 = 0x8000;
constexpr u16 startModeBits = 0x7FFF;
constexpr u16 allowedStartModes[] = {cutter::startAtOnce,
                                     cutter::startAtPosition,
                                     cutter::startAsHeld,
                                     throughState6 | cutter::startAtOnce,
                                     throughState6 | cutter::startAtPosition,
                                     throughState6 | cutter::startAsHeld};

constexpr i16 slowestSyncSpeed = -50; // percent
constexpr u8 highestCamIndex = 14;
constexpr u8 lineCamInput = 0; // another name of the line

// A length in drive units: half a unit (0.5 / units, Keep) is added after multiplying, and the sum is cut.
std::optional<i32> cut(f32 value, const ModuloRec& units, f32 half)
{
    return truncated<i32>(half + static_cast<f32>(units.units) * value);
}

struct CrossCutter : Coupling<MC_QV_CrossCutterControl_typ, CutterStep> {
    Next run(Step step)
    {
        if (isLinkStep(step))
            return link(Step::setUpReads);
        if (StopSteps::contains(step))
            return halt();
        switch (step) {
        case Step::idle: return begin();
        case Step::claim: return claimSlave();
        case Step::network: return network();
        case Step::awaitNetwork: return awaitNetwork();
        case Step::setUpReads: return setUpReads();
        case Step::setUpWrite: return setUpWrite();
        case Step::setUp: return setUp();
        case Step::program: return program();
        case Step::awaitProgram:
            return awaitList(
                coupled, [this] { return failedList(); }, Step::engaged);
        case Step::engaged: return engaged();
        case Step::running: return running();
        case Step::cutEnable: return changeCutEnable();
        case Step::awaitChange:
            return awaitList(
                coupled, [this] { return failedList(); }, Step::running);
        case Step::ended: return ended();
        case Step::error: return holdCutterError();
        default: return endCall;
        }
    }

    // The phase of the automat, from the word that this enabling has had read. Until its reads are set up every value
    // is 0: the channel's buffer holds other values at those places.
    void beforeSteps()
    {
        if (!fb.reads_valid) {
            fb.aut_state = fb.aut_status = fb.cam_type = 0;
            fb.runs_here = fb.int_in_sync = fb.int_in_compensation = false;
            return;
        }
        const AutomatPhase phase = AutomatPhase::of(received<u16>(fb.phase_off));
        fb.cam_type = phase.camType;
        fb.aut_status = phase.status;
        fb.aut_state = phase.state;
        // The word lags the lists by some frames: a start that the drive has counts until the word shows it.
        if (fb.awaits_renewal && axis.channel().cyclic.isRenewed(fb.renewal_mark))
            fb.awaits_renewal = false;
        const bool running = phase.status == AutomatPhase::running && axis->coupling.aut_data_owner == id;
        fb.runs_here = running || fb.awaits_renewal;
        const bool cuts = running && !isAnyOf(phase.state, cutter::waiting, cutter::toIdle, cutter::idle);
        fb.int_in_sync = cuts && phase.camType != 0;
        fb.int_in_compensation = cuts && phase.camType == 0;
        if (running && isAnyOf(phase.state, cutter::firstCut, cutter::cut, cutter::shiftedCut)) {
            const i32 latched = received<i32>(fb.latch_off);
            if (latched != fb.last_latch) {
                fb.last_latch = latched;
                fb.latched_position = wrappingSub(latched, fb.sync_factor / 2);
            }
        }
        if (phase.state == cutter::idle) {
            fb.pending_shift = 0;
            fb.cut_slave_position = fb.slave_position;
        }
        if (!fb.int_in_compensation && fb.was_in_compensation) {
            ++fb.cut_count;
            fb.cut_slave_position = fb.slave_position;
            if (fb.pending_corrections > 0)
                --fb.pending_corrections;
        }
    }

    void afterSteps()
    {
        const bool failed = fb.step == errorStep || fb.int_ErrorID != Error::none;
        if (failed || fb.CommandAborted) {
            fb.int_active = fb.int_update_done = fb.int_in_sync = fb.int_in_compensation = false;
            fb.cut_count = 0;
            fb.latched_position = 0;
        }
        fb.Active = fb.int_active;
        fb.UpdateDone = fb.int_update_done;
        fb.Standby = fb.int_standby;
        fb.InSync = fb.int_in_sync;
        fb.InCompensation = fb.int_in_compensation;
        fb.CutCount = fb.cut_count;
        fb.LatchedMasterPosition = fb.latched_position;
        fb.was_in_compensation = fb.int_in_compensation;
    }

private:
    static constexpr CouplingAnswer coupled{stillLinked, AxisState::cammed, Error::syncMoveNotPossible};

    CutterInstances instances()
    {
        return {fb.arith_slot, fb.bit_slot,  fb.latch_slot, fb.var_slot,  fb.delay_slot,
                fb.count_slot, fb.evwr_slot, fb.mux_slot,   fb.logic_slot};
    }

    Next begin()
    {
        fb.update_mem = fb.int_active = fb.int_update_done = fb.int_standby = false;
        fb.int_in_sync = fb.int_in_compensation = fb.was_in_compensation = false;
        fb.reads_valid = fb.runs_here = fb.awaits_renewal = fb.start_in_list = fb.corrects_in_state6 = false;
        fb.cut_count = 0;
        fb.latched_position = fb.last_latch = fb.pending_shift = fb.correction = 0;
        fb.pending_corrections = 0;
        fb.signal_state = noSignalState;
        if (!fb.Enable || !startPair())
            return endCall;
        if (axis.isOnCan())
            return fail(Error::notAvailableOnCan);
        if (!axis->modulo.isPeriodic())
            return fail(Error::noPeriod);
        if (!require(CheckResult{latchInputs()}) || !require(readyToLink))
            return endCall;
        fb.corrects_in_state6 = (fb.StartMode & throughState6) != 0;
        fb.start_mode = fb.StartMode & startModeBits;
        fb.cut_mem = fb.CutEnable;
        return Step::claim;
    }

    // The input check, with every conversion: at enabling, before anything is claimed, and at an Update.
    Error latchInputs()
    {
        const ModuloRec& s = axis->modulo;
        const ModuloRec& m = master->modulo;
        const f32 period = static_cast<f32>(s.period) * s.inv_units;
        const bool fromRadius = fb.SyncMasterLength == 0.0F;
        const bool valid =
            fb.SyncSlaveLength > 0.0F && fb.SyncSlaveLength < period && fb.CycleMasterLength > 0.0F &&
            fb.SyncMasterLength >= 0.0F && fb.CycleMasterLength > fb.SyncMasterLength &&
            fb.SyncSpeedCorrection >= slowestSyncSpeed &&
            std::ranges::find(allowedStartModes, fb.StartMode) != std::end(allowedStartModes) &&
            !(fromRadius && (fb.SyncRadius == 0.0F || !std::isfinite(fb.SyncRadius) || fb.SyncDivisions == 0)) &&
            fb.SlaveSyncPosition >= -period && fb.SlaveSyncPosition <= period && fb.MasterStartInterval >= 0.0F &&
            fb.StartCompensationLength >= 0.0F && (fb.CamIndex <= highestCamIndex || fb.CamIndex == cutter::lineCam) &&
            std::isfinite(fb.MasterMaxSpeed) && std::isfinite(fb.MasterStartPosition);
        if (!valid)
            return Error::invalidInput;

        const std::optional<i32> syncMaster = cut(fb.SyncMasterLength, m, m.half_inv_units);
        const std::optional<i32> syncSlave = cut(fb.SyncSlaveLength, s, s.half_inv_units);
        const std::optional<i32> cycle = cut(fb.CycleMasterLength, m, m.half_inv_units);
        const std::optional<i32> syncPosition = cut(fb.SlaveSyncPosition, s, s.half_inv_units);
        if (!syncMaster || !syncSlave || !cycle || !syncPosition || *cycle < 1)
            return Error::invalidInput;
        // Of a drum with knives: the arc of one knife's share, in master increments.
        std::optional<i32> length = syncMaster;
        if (*syncMaster < 1) {
            const f32 share =
                static_cast<f32>(*syncSlave) / (static_cast<f32>(fb.SyncDivisions) * static_cast<f32>(s.period));
            length = truncated<i32>(0.5 + 2.0 * f64{fb.SyncRadius} * std::numbers::pi * f64{share});
        }
        const std::optional<i32> factor =
            length
                ? truncated<i32>(static_cast<f64>(*length) * 100.0 / (static_cast<f64>(fb.SyncSpeedCorrection) + 100.0))
                : std::nullopt;
        if (!factor || *factor < 1)
            return Error::invalidInput;

        // What the automat holds of the start only changes while it does not run.
        const u16 startMode = fb.StartMode & startModeBits;
        std::optional<i32> masterStart = fb.master_start;
        std::optional<i32> interval = static_cast<i32>(fb.start_interval);
        std::optional<i32> startCompensation = fb.start_compensation;
        if (!fb.runs_here) {
            masterStart = cut(fb.MasterStartPosition, s, s.half_inv_units);
            interval = fb.MasterStartInterval < s.half_inv_units
                           ? std::optional{startMode == cutter::startAtOnce ? 1 : *cycle}
                           : cut(fb.MasterStartInterval, m, s.half_inv_units);
            startCompensation = fb.StartCompensationLength < s.half_inv_units
                                    ? std::optional{*cycle / 2}
                                    : cut(fb.StartCompensationLength, m, s.half_inv_units);
        }
        if (!masterStart || !interval || !startCompensation)
            return Error::invalidInput;

        fb.sync_factor = *factor;
        fb.sync_slave_length = *syncSlave;
        fb.cycle_length = *cycle;
        fb.slave_sync_position = *syncPosition;
        fb.master_start = *masterStart;
        fb.start_interval = static_cast<u32>(*interval);
        fb.start_compensation = *startCompensation;
        fb.sync_radius = fb.SyncRadius;
        fb.sync_divisions = fb.SyncDivisions;
        fb.sync_speed_correction = fb.SyncSpeedCorrection;
        fb.cam_index = fb.CamIndex == lineCamInput ? cutter::lineCam : fb.CamIndex;
        fb.master_max_speed = m.rateToDrive(fb.MasterMaxSpeed);
        return Error::none;
    }

    Next claimSlave()
    {
        const auto standing = [](AxisState state) { return state == AxisState::standstill; };
        return claim(standing, AxisState::cammed, fb.master_max_speed, Step::network);
    }

    // The instances are the drive's until it restarts: every instance record of the block on the channel shares them.
    Next network()
    {
        if (!fb.Enable)
            return Step::idle;
        if (const auto obstacle = obstacleToStart())
            return *obstacle;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ClaimResult claimed = claimInstances(axis, CutterNetwork::claims(id, instances()));
        if (claimed.outcome == ClaimOutcome::busy)
            return endCall;
        if (claimed.outcome == ClaimOutcome::refused)
            return fail(claimed.error);
        CutterNetwork{axis, instances()}.add(list);
        if (list.size() == 0)
            return Step::link;
        return list.send(id, {.movement = true, .reserved = true}) ? nextCall(Step::awaitNetwork) : endCall;
    }

    // The list cannot be called back: a check that fails meanwhile waits for its end.
    Next awaitNetwork()
    {
        fb.Busy = true;
        fb.deferred_error = deferredErrorOr(check(samePair).error);
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return hasDeferredError() ? fail(fb.deferred_error) : loseSlave();
        case ListOutcome::failed: giveUpSlave(); return fail(deferredErrorOr(Error::listTransferFailed));
        case ListOutcome::done: break;
        }
        CutterNetwork{axis, instances()}.markCreated();
        return hasDeferredError() ? fail(fb.deferred_error) : Next{Step::link};
    }

    Next setUpReads()
    {
        fb.Busy = true;
        if (!require(samePair))
            return endCall;
        const CutterNetwork network{axis, instances()};
        const SetupResult setup = CyclicReadInit(*this,
                                                 {{network.latchedPosition(), sizeof(i32), &fb.latch_off},
                                                  {network.phaseWord(), sizeof(u16), &fb.phase_off}},
                                                 {.movement_list = true});
        if (setup.outcome == SetupOutcome::aborted)
            return loseSlave();
        fb.reads_valid = setup.done();
        return afterSetup(*this, setup, Step::setUpWrite);
    }

    Next setUpWrite()
    {
        fb.Busy = true;
        const CutterNetwork network{axis, instances()};
        const SetupResult setup = CyclicWriteInit(*this, {{network.cycleLength(), sizeof(i32), &fb.write_slot}});
        return setup.outcome == SetupOutcome::aborted ? loseSlave() : afterSetup(*this, setup, Step::setUp);
    }

    // What depends on where the axes are, once the inputs are latched.
    Next setUp()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return fb.int_active ? Next{Step::stop} : Next{Step::idle};
        const ModuloRec& s = axis->modulo;
        fb.period = static_cast<i32>(s.period);
        fb.half_period = static_cast<i32>(s.period / 2);
        if (fb.pending_shift == 0 && fb.start_mode != cutter::startAsHeld &&
            (!fb.runs_here || fb.aut_state == cutter::idle)) {
            i64 distance = i64{fb.period} - s.pos_in_period + fb.slave_sync_position;
            if (distance > fb.period)
                distance -= fb.period;
            fb.first_slave_distance = static_cast<i32>(distance);
        }
        fb.corrected_cycle = fb.corrects_in_state6 ? fb.cycle_length : wrappingAdd(fb.cycle_length, fb.correction);
        if (fb.start_mode == cutter::startAtPosition && !fb.runs_here)
            fb.master_start = followed().startPosition(wrappingSub(fb.master_start, fb.start_compensation));
        axis.channel().cyclic.send(fb.write_slot, fb.runs_here ? fb.corrected_cycle : fb.cycle_length);
        return nextCall(Step::program);
    }

    CutterProgram programme() const
    {
        return {.startMode = fb.start_mode,
                .running = fb.runs_here,
                .cutting = fb.cut_mem,
                .correctsThroughState6 = fb.corrects_in_state6,
                .camIndex = fb.cam_index,
                .syncFactor = fb.sync_factor,
                .syncSlaveLength = fb.sync_slave_length,
                .startCompensation = fb.start_compensation,
                .firstSlaveDistance = fb.first_slave_distance,
                .cycleLength = fb.cycle_length,
                .correctedCycleLength = fb.corrected_cycle,
                .correction = fb.correction,
                .halfPeriod = fb.half_period,
                .period = fb.period,
                .pendingShift = fb.pending_shift,
                .masterStart = fb.master_start,
                .startInterval = fb.start_interval,
                .masterMaxSpeed = followed().maxSpeedForAutomat(fb.master_max_speed)};
    }

    Next program()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return fb.int_active ? Next{Step::stop} : Next{Step::idle};
        if (const auto obstacle = fb.int_active ? obstacleToChange() : obstacleToStart())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const CutterProgram programme = this->programme();
        if (!addCutterProgram(list, id, programme, linkedParId(*this), CutterNetwork{axis, instances()}))
            return endCall;
        if (list.size() == 0)
            return takeOverAsItIs();
        noteMasterSpeed(programme.masterMaxSpeed);
        fb.start_in_list = !programme.running && programme.cutting;
        return send(list, automatStart, AxisState::cammed, Step::awaitProgram);
    }

    // The drive has the programme already: the slave is taken over as after a list, with the number of the claim.
    Next takeOverAsItIs()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        axis.confirm(id, fb.move_no, AxisState::cammed);
        axis->coupling.master = fb.master_latched;
        return Step::engaged;
    }

    // A list that the drive did not take: a start gives the slave back, and the knife that cuts is halted. The
    // programme has entries behind its start command, so a list that fails may have started the knife all the same:
    // while no other block has claimed it since, the knife is this block's to halt. Under lockMcObj.
    Next failedList()
    {
        const bool mayHaveStarted =
            fb.start_in_list && (axis.isOwnedBy(id, fb.move_no) ||
                                 (axis.isClaimedBy(id, fb.move_no) && axis.own(id, fb.move_no, AxisState::cammed)));
        if (mayHaveStarted) {
            noteStart();
        } else {
            fb.start_in_list = false;
            if (!fb.int_active)
                giveUpSlave();
        }
        return failAfterStop(deferredErrorOr(Error::listTransferFailed));
    }

    // Before the first cut, the knife is where the programme has aligned it.
    Next engaged()
    {
        if (!fb.int_active)
            fb.cut_slave_position = fb.slave_sync_position;
        fb.int_active = true;
        fb.slave_position = fb.slave_sync_position;
        if (fb.update_mem) {
            fb.int_update_done = true;
            fb.pending_shift = 0;
        }
        noteStart();
        return Step::running;
    }

    // After a list that started the automat, it counts as running until the word that it is read by is renewed.
    void noteStart()
    {
        if (!fb.start_in_list)
            return;
        fb.start_in_list = false;
        fb.awaits_renewal = fb.runs_here = true;
        fb.renewal_mark = axis.channel().cyclic.renewalMark();
    }

    Next running()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return Step::stop;
        if (const auto end = endOfCoupling())
            return *end;
        fb.int_active = true;
        noteStart();
        fb.int_standby = axis->coupling.aut_data_owner == id && fb.aut_status == AutomatPhase::standby && !fb.cut_mem;
        if (fb.pending_corrections == 0 && fb.correction != 0 && !fb.corrects_in_state6) {
            fb.correction = 0;
            axis.channel().cyclic.send(fb.write_slot, fb.cycle_length);
        }
        const bool mayChangeCutting =
            !fb.awaits_renewal && (fb.int_in_sync || !fb.runs_here || fb.aut_state == cutter::idle);
        if (fb.CutEnable != fb.cut_mem && mayChangeCutting) {
            fb.cut_mem = fb.CutEnable;
            return Step::cutEnable;
        }
        if (fb.Update && !fb.update_mem)
            return update();
        if (!fb.Update)
            fb.update_mem = fb.int_update_done = false;
        return endCall;
    }

    // A slave shift and a correction go out with the programme; an input that is refused halts the knife.
    Next update()
    {
        if (const Error error = latchInputs(); error != Error::none)
            return failAfterStop(error);
        const ModuloRec& s = axis->modulo;
        const ModuloRec& m = master->modulo;
        if (isAnyOf(fb.aut_state, cutter::firstCut, cutter::cut, cutter::shiftedCut, cutter::correction)) {
            const std::optional<i32> shift = truncated<i32>(static_cast<f32>(s.units) * fb.SlaveSyncPosition);
            if (!shift)
                return failAfterStop(Error::invalidInput);
            fb.pending_shift = wrappingSub(*shift, fb.cut_slave_position);
        }
        const f32 scaled = static_cast<f32>(m.units) * fb.CycleCorrection;
        const std::optional<i32> correction =
            truncated<i32>(fb.CycleCorrection >= 0.0F ? scaled + m.half_inv_units : scaled - m.half_inv_units);
        if (!correction)
            return failAfterStop(Error::invalidInput);
        fb.correction = *correction;
        if (!fb.corrects_in_state6)
            fb.pending_corrections = 1;
        fb.update_mem = true;
        return Step::setUp;
    }

    // A signal while the automat runs, or the start while it does not. Going idle, the knife comes back by the other
    // half of its turn.
    Next changeCutEnable()
    {
        fb.int_active = true;
        if (const auto end = endOfOwnership())
            return *end;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (!fb.cut_mem && fb.runs_here && fb.aut_state != cutter::waiting)
            fb.first_slave_distance = fb.period - fb.half_period;
        const CutterProgram programme = this->programme();
        u8 signalledIn = fb.signal_state;
        if (!addCutEnableChange(list, programme, fb.aut_state, signalledIn))
            return Step::running;
        if (!list.sendAsOwner(id, automatStart))
            return endCall;
        stopsFirst();
        fb.signal_state = signalledIn;
        fb.start_in_list = !programme.running && programme.cutting;
        return nextCall(Step::awaitChange);
    }

    Next ended()
    {
        fb.int_active = false;
        if (!fb.Enable)
            return Step::idle;
        fb.CommandAborted = true;
        return endCall;
    }

    // The halt goes out only while the knife is this block's; Busy stays while it moves.
    Next halt()
    {
        fb.Busy = true;
        fb.int_active = fb.int_update_done = fb.int_standby = false;
        fb.cut_count = 0;
        fb.latched_position = 0;
        stopsFirst();
        if (fb.awaits_renewal)
            return endCall;
        const StopAnswer answer = StopCoupling({axis, StopStep{fb.step}, fb.list_ticket, fb.move_no}, id);
        switch (answer.result) {
        case StopResult::busy: return nextCall(StopSteps::in<Step>(answer.next));
        // A halt that reached the drive only in part may have left the knife running: it goes out again, and the
        // refusal is reported once the slave stands.
        case StopResult::failed:
            fb.deferred_error = deferredErrorOr(Error::listTransferFailed);
            return nextCall(StopSteps::in<Step>(StopStep::sendHalt));
        case StopResult::stopped: break;
        }
        return hasDeferredError() ? fail(fb.deferred_error) : Next{Step::idle};
    }

    Next holdCutterError()
    {
        fb.reads_valid = fb.runs_here = fb.awaits_renewal = false;
        fb.master_start = 0;
        return holdError();
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CrossCutterControl(MC_QV_CrossCutterControl_typ* instance)
{
    mc::callBlock<mc::CrossCutter>(*instance, FbId::qvCrossCutterControl);
}
