// MC_QV_CamTransition: a cam of the slave drive's table that the slave enters on a start, runs cycle after cycle, and
// leaves on an exit, each transition a compensation of the drive. It runs on the steps of the dwell cams, with its own
// network and program (transition_network.h, transition_program.h), in its own order: the network first, since the
// reads take the speed that the network's PID measures. While it runs, mode 1 follows the master's speed with the
// master factor, and after each change of the compensation between cycles a signal of the automat takes it into force.
#include "mc_library/drive_fb_apps/cam_transition/transition_program.h"
#include "mc_library/drive_fb_apps/dwell/dwell_coupling.h"
#include "mc_library/sync_motion/cam_table/cam_table.h"

#include <limits>

namespace vrd7::mc {

enum class TransitionStep : u8 {
    idle,
    claim,
    link = firstLinkStep,
    network = lastLinkStep + 1,
    awaitNetwork,
    setUpReads,
    program,
    awaitList,
    engaged,
    running,
    signal,
    awaitSignal,
    update,
    factors,
    automatSignal,
    awaitAutomatSignal,
    signalled,
    ended,
    stop = firstStopStep,
    error = errorStep
};

namespace {

constexpr u8 highestCamTableId = 14;
constexpr u8 noCamProfile = 253;
constexpr u16 allOptions = 7;
constexpr u16 followsMasterSpeed = 1;  // the mode in which the master factor follows the master's speed
constexpr f32 shortestCamCycle = 5.0F; // cycles of the slave's drive, in mode 1

// The cam type of the automat's state, as the drive reports it.
constexpr u8 camOfProfile = 0;
constexpr u8 compensationType = 1;

// Drive values are 32 bits wide.
std::optional<i32> narrowed(i64 value)
{
    using Limits = std::numeric_limits<i32>;
    if (value < Limits::min() || value > Limits::max())
        return std::nullopt;
    return static_cast<i32>(value);
}

struct QvCamTransition : DwellCoupling<QvCamTransition, MC_QV_CamTransition_typ, TransitionStep> {
    using Dwell = DwellCoupling<QvCamTransition, MC_QV_CamTransition_typ, TransitionStep>;

    Next run(Step step)
    {
        if (isLinkStep(step))
            return this->link(Step::network);
        if (StopSteps::contains(step))
            return halt();
        const auto failure = [this] { return failedList(); };
        switch (step) {
        case Step::idle: return begin();
        case Step::claim: return claimSlave();
        case Step::network: return network();
        case Step::awaitNetwork: return awaitNetwork();
        case Step::setUpReads: return setUpReads();
        case Step::program: return program();
        case Step::awaitList: return awaitList(coupled, failure, Step::engaged);
        case Step::engaged: return engaged();
        case Step::running: return running();
        case Step::signal: return signal();
        case Step::awaitSignal: return awaitList(coupled, failure, Step::running);
        case Step::update: return update();
        case Step::factors: return factors();
        case Step::automatSignal: return automatSignal();
        case Step::awaitAutomatSignal: return awaitList(coupled, failure, Step::signalled);
        case Step::signalled: return signalled();
        case Step::ended: return ended();
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    // The status outputs follow the automat's state and the cam type of that state while the block has the slave.
    void afterSteps()
    {
        using namespace transition;
        const bool failed = fb.step == errorStep || fb.int_ErrorID != Error::none;
        if (failed || fb.CommandAborted)
            fb.int_active = fb.UpdateDone = false;
        const bool follows = fb.int_active && fb.reads_valid;
        const u8 state = follows ? automatState() : waiting;
        const u8 camType = follows ? received<u8>(fb.cam_type_off) : camOfProfile;
        fb.int_in_cam = follows && isAnyOf(state, leadIn, inCam, compensating) && camType == camOfProfile;
        fb.int_in_compensation = follows && isAnyOf(state, inCam, compensating) && camType == compensationType;
        fb.int_in_lead_in = follows && (state == nextStart || (state == leadIn && camType == compensationType));
        fb.int_in_lead_out = follows && state == leadOut;
        fb.int_in_sync = fb.int_in_cam || fb.int_in_compensation;
        fb.int_reserved = false;
        fb.int_busy = fb.Busy;
        fb.Active = fb.int_active;
        fb.InSync = fb.int_in_sync;
        fb.InLeadIn = fb.int_in_lead_in;
        fb.InCam = fb.int_in_cam;
        fb.InCompensation = fb.int_in_compensation;
        fb.Reserved = fb.int_reserved;
        fb.InLeadOut = fb.int_in_lead_out;
    }

    // At the start, and on each edge of Update. Options and Mode count from the start on.
    Error latchInputs()
    {
        if (fb.step == raw(Step::idle)) {
            if (fb.Options > allOptions || fb.Mode > followsMasterSpeed)
                return Error::invalidInput;
            fb.options = fb.Options;
            fb.mode = fb.Mode;
        }
        if (const Error error = latchCommonInputs(); error != Error::none)
            return error;
        const std::optional<i32> values[] = {cutMaster(fb.LeadInMasterDistance),
                                             roundSlave(fb.LeadInSlaveDistance),
                                             cutMaster(fb.LeadInCamPosition),
                                             cutMaster(fb.LeadOutMasterDistance),
                                             roundSlave(fb.LeadOutSlaveDistance),
                                             cutMaster(fb.LeadOutPosition),
                                             cutSlave(fb.FollowUpSlaveDistance),
                                             cutMaster(fb.MasterInterval),
                                             roundSlave(fb.SlaveInterval),
                                             cutMaster(fb.MasterStartPosition),
                                             truncated<i32>(f64{fb.MasterFactor} + 0.5),
                                             roundedToWhole(fb.SlaveFactor)};
        i32* const into[] = {&fb.lead_in_master, &fb.lead_in_slave,     &fb.lead_in_cam_position, &fb.lead_out_master,
                             &fb.lead_out_slave, &fb.lead_out_position, &fb.follow_up_slave,      &fb.master_interval,
                             &fb.slave_interval, &fb.master_start,      &fb.master_factor,        &fb.slave_factor};
        if (const Error error = latchAll(values, into); error != Error::none)
            return error;
        if (fb.CamTableID == 0 || (fb.CamTableID > highestCamTableId && fb.CamTableID != noCamProfile))
            return Error::invalidCamTableId;
        if (fb.mode == followsMasterSpeed && !(fb.CamCycleTime >= shortestCamCycle * axis->mc_node->rate_factor))
            return Error::invalidInput;
        if (const Error error = latchPeriods(); error != Error::none)
            return error;
        fb.cam_cycle_time = fb.CamCycleTime;
        return latchDistances();
    }

    ClaimResult claimNetwork() { return TransitionNetwork::claim(axis, id, instances(), measuresSpeed()); }

    void addNetwork(ListBuilder& list)
    {
        transitionNetwork().add(list, {.master = linkedParId(*this),
                                       .leadOutPosition = static_cast<f32>(fb.lead_out_position),
                                       .exitSignal = fb.exit_par_id,
                                       .startSignal = fb.start_par_id,
                                       .measuresSpeed = measuresSpeed()});
    }

    // The PID is this start's when it measures the speed.
    void markCreated() { transitionNetwork().markCreated(measuresSpeed()); }

    static constexpr Step afterNetwork() { return Step::setUpReads; }

    bool addProgram(AutomatList& list)
    {
        if (!list.beginProgram(id, transition::automat))
            return false;
        list.follow(linkedParId(*this));
        const MasterView followed = this->followed();
        const TransitionStart start{.position = followed.startPosition(wrappingSub(fb.master_start, fb.lead_in_master)),
                                    .interval = static_cast<u32>(fb.master_interval),
                                    .maxMasterSpeed = followed.maxSpeedForAutomat(fb.master_max_speed)};
        addTransitionProgram(list, programValues(), start, transitionNetwork());
        list.command(ncSTART);
        return true;
    }

    DriveFb requests() const { return instance(ZknType::var, fb.var_slot); }

private:
    // A master parameter's speed is measured in the slave's drive, by the network's PID.
    bool measuresSpeed() const { return fb.mode == followsMasterSpeed && !followed().isAxis(); }

    TransitionInstances instances()
    {
        return {fb.arith_slot, fb.cmp_slot, fb.mux_slot, fb.evwr_slot, fb.var_slot, fb.logic_slot, fb.pid_slot};
    }
    TransitionNetwork transitionNetwork() { return {axis, instances()}; }

    TransitionProgram programValues() const
    {
        return {.options = static_cast<u8>(fb.options),
                .camIndex = fb.cam_index,
                .masterFactor = fb.master_factor,
                .slaveFactor = fb.slave_factor,
                .camPeriod = fb.master_period,
                .masterInterval = fb.master_interval,
                .leadInCamPosition = fb.lead_in_cam_position,
                .leadInMaster = fb.lead_in_master,
                .leadInSlave = fb.lead_in_slave,
                .leadOutMaster = fb.lead_out_master,
                .leadOutSlave = fb.lead_out_slave,
                .cycleMaster = fb.cycle_master,
                .cycleSlave = fb.cycle_slave,
                .appliedCycleMaster = fb.applied_cycle_master,
                .appliedCycleSlave = fb.applied_cycle_slave,
                .followUpSlave = fb.follow_up_slave};
    }

    // Half an increment is added whatever the sign: only the sign counts.
    std::optional<i32> cutSlave(f32 value) const
    {
        const ModuloRec& units = axis->modulo;
        return truncated<i32>((value + units.half_inv_units) * static_cast<f32>(units.units));
    }

    // Without a profile, the line counts one increment each way.
    Error latchPeriods()
    {
        if (fb.CamTableID == noCamProfile) {
            fb.cam_index = autLinearCam;
            fb.master_period = fb.slave_period = 1;
            return Error::none;
        }
        fb.cam_index = fb.CamTableID;
        const std::optional<CamPeriods> periods = getCamMasterSlavePeriod(axis.channel().cam_table[fb.CamTableID]);
        if (!periods)
            return Error::invalidCamTableId;
        const std::optional<i32> masterPeriod = narrowed(periods->master);
        if (!masterPeriod)
            return Error::invalidInput;
        fb.master_period = *masterPeriod;
        fb.slave_period = periods->slave;
        return Error::none;
    }

    // What the options leave out is 0; without a lead-out, the exit takes effect at the cam's end. The interval must
    // hold one increment of the master at least, in the master's units and in the drive's.
    Error latchDistances()
    {
        const TransitionProgram asked = programValues();
        if (!asked.leadsIn())
            fb.lead_in_master = fb.lead_in_slave = fb.lead_in_cam_position = 0;
        if (!asked.leadsOut()) {
            const std::optional<i32> camEnd = exitPositionFor(fb.master_factor);
            if (!camEnd)
                return Error::invalidInput;
            fb.lead_out_master = fb.lead_out_slave = 0;
            fb.lead_out_position = *camEnd;
        }
        if (!(fb.MasterInterval >= master->modulo.inv_units) || fb.master_interval < 1)
            return Error::invalidInput;
        const std::optional<i32> cycleMaster = cycleMasterFor(fb.master_factor);
        const std::optional<i32> cycleSlave = narrowed(i64{fb.slave_interval} - i64{fb.slave_factor} * fb.slave_period);
        if (!cycleMaster || !cycleSlave)
            return Error::invalidInput;
        fb.cycle_master = *cycleMaster;
        fb.cycle_slave = *cycleSlave;
        return fb.mode == followsMasterSpeed ? followSpeed() : Error::none;
    }

    std::optional<i32> cycleMasterFor(i32 masterFactor) const
    {
        return narrowed(i64{fb.master_interval} - i64{fb.master_period} * masterFactor);
    }

    // Where an exit takes effect within the cam: without a lead-out, at the end of the cam of that factor.
    std::optional<i32> exitPositionFor(i32 masterFactor) const
    {
        if (programValues().leadsOut())
            return fb.lead_out_position;
        return narrowed(i64{fb.master_period} * masterFactor);
    }

    // Until the reads are set up, a master parameter counts as standing.
    f32 masterSpeed() const
    {
        if (followed().isAxis())
            return followed().speed();
        return fb.reads_valid && fb.pid_slot != 0 ? received<f32>(fb.speed_off) : 0.0F;
    }

    // The whole number of cam periods that the master covers in one cam cycle, at least 1.
    Error followSpeed()
    {
        const f32 distance = masterSpeed() * fb.cam_cycle_time;
        const std::optional<i32> periods = truncated<i32>(distance / static_cast<f32>(fb.master_period) + 0.5F);
        if (!periods)
            return Error::invalidInput;
        const i32 factor = std::max(*periods, 1);
        if (factor == fb.master_factor)
            return Error::none;
        const std::optional<i32> cycleMaster = cycleMasterFor(factor);
        const std::optional<i32> exitPosition = exitPositionFor(factor);
        if (!cycleMaster || !exitPosition)
            return Error::invalidInput;
        fb.master_factor = factor;
        fb.cycle_master = *cycleMaster;
        fb.lead_out_position = *exitPosition;
        return Error::none;
    }

    Next begin()
    {
        fb.signal_pending = fb.update_rewritten = false;
        fb.prev_state = transition::waiting;
        return Dwell::begin();
    }

    Next setUpReads()
    {
        const McParIdTab& parIds = axis.parIds();
        const CyclicReadItem state{parIds.autActualState, 1, &fb.state_off, &fb.state_group};
        const CyclicReadItem camType{parIds.autActualCamType, 1, &fb.cam_type_off, &fb.cam_type_group};
        if (!measuresSpeed())
            return Base::setUpReads({state, camType}, Step::program);
        const CyclicReadItem speed{transitionNetwork().masterSpeed(), 4, &fb.speed_off, &fb.speed_group};
        return Base::setUpReads({state, camType, speed}, Step::program);
    }

    Next engaged()
    {
        fb.int_active = true;
        fb.applied_cycle_master = fb.cycle_master;
        fb.applied_cycle_slave = fb.cycle_slave;
        if (fb.update_mem && !programValues().compensatesCycles())
            fb.UpdateDone = true;
        return Step::running;
    }

    // One list a call. Start and Exit go out with an update that rises with them, in its list; a pending signal of the
    // automat waits for the three, and the master's speed for the signal.
    Next running()
    {
        fb.Busy = true;
        if (!fb.Enable) {
            fb.int_active = fb.update_mem = fb.UpdateDone = false;
            return Step::stop;
        }
        if (const auto end = endOfCoupling(stillLinked, Dwell::runsUntilHalted))
            return *end;
        fb.int_active = true;
        std::optional<Step> chosen;
        if (fb.Update && !fb.update_mem) {
            fb.update_mem = true;
            fb.update_rewritten = false;
            if (const Error error = latchInputs(); error != Error::none)
                return failAfterStop(error);
            chosen = Step::update;
        }
        if (fb.Start && !fb.start_mem) {
            fb.start_mem = true;
            fb.start_sent = false;
            chosen = chosen.value_or(Step::signal);
        }
        if (fb.Exit && !fb.exit_mem) {
            fb.exit_mem = true;
            fb.exit_sent = false;
            chosen = chosen.value_or(Step::signal);
        }
        const u8 state = automatState();
        if (fb.prev_state == transition::compensating && state != transition::compensating)
            fb.signal_pending = false;
        fb.prev_state = state;
        if (!chosen && !fb.signal_pending && fb.mode == followsMasterSpeed) {
            const i32 factor = fb.master_factor;
            if (const Error error = followSpeed(); error != Error::none)
                return failAfterStop(error);
            if (fb.master_factor != factor)
                chosen = Step::factors;
        }
        fb.start_mem = fb.start_mem && fb.Start;
        fb.exit_mem = fb.exit_mem && fb.Exit;
        if (fb.signal_pending) {
            using namespace transition;
            if (!isAnyOf(state, leadIn, inCam, compensating)) {
                fb.signal_pending = false;
                fb.UpdateDone = fb.UpdateDone || fb.update_mem;
            } else if (!chosen) {
                chosen = Step::automatSignal;
            }
        }
        if (!fb.Update && !fb.signal_pending)
            fb.update_mem = fb.UpdateDone = false;
        return chosen ? Next{*chosen} : endCall;
    }

    // On the fly, under the automat's parameter lock, which holds the change until a transition when the program
    // compensates between cycles. The lead-out position is the network's, and so are the requests that follow.
    Next update()
    {
        if (const auto obstacle = obstacleToChange())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        noteMasterSpeed(fb.master_max_speed);
        addTransitionUpdate(list, programValues());
        transitionNetwork().addLeadOutPosition(list, static_cast<f32>(fb.lead_out_position));
        const bool changes = list.size() != 0;
        if (!changes)
            fb.UpdateDone = fb.update_mem;
        const std::optional<Requests> requests = addRequests(list);
        if (!requests)
            return fail(Error::couplingActive);
        if (list.size() == 0)
            return Step::running;
        const Next sent = changes ? sendChange(list, {.movement = true, .reserved = true})
                                  : send(list, {.movement = true, .reserved = true}, AxisState::synchronizedMotion,
                                         Step::awaitSignal);
        if (sent.changesStep)
            requests->markSent(fb);
        return sent;
    }

    // A new master factor, as mode 1 follows the master's speed; without a lead-out the cam's end moves with it.
    Next factors()
    {
        if (const auto obstacle = obstacleToChange())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (!addTransitionFactors(list, programValues()))
            return Step::running;
        transitionNetwork().addLeadOutPosition(list, static_cast<f32>(fb.lead_out_position));
        return sendChange(list, {.movement = true, .reserved = true});
    }

    // A change of the compensation between cycles takes effect with the automat's signal.
    Next sendChange(AutomatList& list, ListOptions options)
    {
        const Next sent = send(list, options, AxisState::synchronizedMotion, Step::awaitList);
        if (sent.changesStep) {
            fb.update_rewritten = fb.update_mem;
            fb.signal_pending = programValues().compensatesCycles();
        }
        return sent;
    }

    Next automatSignal()
    {
        if (const auto obstacle = obstacleToChange())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.setSignals(AutSignals::first);
        return send(list, {.movement = true}, AxisState::synchronizedMotion, Step::awaitAutomatSignal);
    }

    Next signalled()
    {
        fb.int_active = true;
        fb.signal_pending = false;
        fb.UpdateDone = fb.update_mem;
        return Step::running;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CamTransition(MC_QV_CamTransition_typ* instance)
{
    mc::callBlock<mc::QvCamTransition>(*instance, FbId::qvCamTransition);
}
