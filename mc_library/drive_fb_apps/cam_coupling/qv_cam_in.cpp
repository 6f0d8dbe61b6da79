// MC_QV_CamIn: a cam coupling that the slave drive's automat runs in four states, with a network of the drive's own
// function blocks that takes an exit at a position within the cam (cam_in_network.h, cam_in_program.h).
//
// A switch-on links the master, creates the network, has the packed phase word read and programs the automat; the
// slave is coupled only by the first Start, whose list claims it and which takes it over once the automat runs. From
// the switch-on on, an error halts the slave first if the block moves it, and is shown when it stands.
#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/drive_fb_apps/cam_coupling/cam_in_program.h"
#include "mc_library/drive_fb_apps/cam_coupling/cam_numbers.h"
#include "mc_library/sync_motion/cam_table/cam_table.h"
#include "mc_library/sync_motion/coupling/coupling.h"
#include "shared/actions.h"

#include <vrd7/coupling.h>

#include <cmath>

namespace vrd7::mc {
namespace {

enum class QvCamInStep : u8 {
    idle,
    link = firstLinkStep,
    network = lastLinkStep + 1,
    awaitNetwork,
    readBack,
    program,
    awaitProgram, // also for an update
    running,
    askMaster,
    awaitMaster,
    command,
    awaitCommand,
    awaitAutomat,
    update,
    ended,
    stop = firstStopStep,
    error = errorStep
};

constexpr u8 highestCamTableId = 14;

constexpr bool isCamId(u8 id)
{
    return (id >= 1 && id <= highestCamTableId) || id == noCamProfile;
}

// An entry or an exit cam, which may be none.
constexpr bool isOptionalCamId(u8 id)
{
    return id == 0 || isCamId(id);
}

// The copies of the inputs that the lists convert, in the inputs' units.
struct CamInDistances {
    f32 leadInCamPosition, leadOutPosition, leadInMaster, leadInSlave, leadOutMaster, leadOutSlave;
};

struct QvCamIn : Coupling<MC_QV_CamIn_typ, QvCamInStep> {
    Next run(Step step)
    {
        if (isLinkStep(step))
            return linkToMaster();
        if (StopSteps::contains(step))
            return halt();
        switch (step) {
        case Step::idle: return begin();
        case Step::network: return network();
        case Step::awaitNetwork: return awaitNetwork();
        case Step::readBack: return readBack();
        case Step::program: return program();
        case Step::awaitProgram: return awaitProgram();
        case Step::running: return running();
        case Step::askMaster: return askMaster();
        case Step::awaitMaster: return awaitMaster();
        case Step::command: return command();
        case Step::awaitCommand: return awaitCommand();
        case Step::awaitAutomat: return awaitAutomat();
        case Step::update: return update();
        case Step::ended: return ended();
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    // The commands count from the call in which the block is active; the status follows the automat while it runs the
    // block's data.
    void beforeSteps()
    {
        wasActive_ = fb.int_active;
        fb.int_end_of_profile = false;
        if (!fb.int_active || !axis)
            return;
        noteEdges();
        if (axis->coupling.aut_data_owner == id)
            followAutomat();
    }

    void afterSteps()
    {
        const bool failed = fb.step == errorStep || fb.int_ErrorID != Error::none;
        if (failed || fb.CommandAborted) {
            fb.int_active = fb.int_update_done = false;
            clearStatus();
        }
        keepInputs();
        fb.Busy = !isAnyOf(Step{fb.step}, Step::idle, Step::ended, Step::error);
        fb.int_busy = fb.Busy;
        fb.Active = fb.int_active;
        fb.UpdateDone = fb.int_update_done;
        fb.InSync = fb.int_in_sync;
        fb.Standby = fb.int_standby;
        fb.InLeadIn = fb.int_in_lead_in;
        fb.InCam = fb.int_in_cam;
        fb.InLeadOut = fb.int_in_lead_out;
        fb.EndOfProfile = fb.int_end_of_profile;
    }

    // Within one call: the block was active as the call began.
    bool wasActive_ = false;

private:
    // Idle: forgets the last coupling, latches the pair and checks the inputs.
    Next begin()
    {
        fb.int_active = fb.int_update_done = false;
        clearStatus();
        fb.start_mem = fb.exit_mem = fb.restart_mem = false;
        fb.start_request = fb.exit_request = fb.restart_request = fb.update_request = false;
        fb.start_sent = fb.exit_sent = fb.restart_sent = false;
        fb.last_status = fb.last_state = fb.last_cam_type = 0;
        fb.reference_valid = fb.prev_in_sync = false;
        fb.master_value = 0;
        if (!fb.Enable || !startPair())
            return endCall;
        if (plcopenState(axis->state_word) == AxisState::synchronizedMotion)
            return fail(Error::wrongState);
        if (const Error error = latchInputs(); error != Error::none)
            return fail(error);
        fb.update_request = fb.update_mem = fb.Update;
        fb.move_no = axis->abort_cnt2;
        return Step::link;
    }

    Next linkToMaster()
    {
        fb.Busy = true;
        return require(readyToLink) ? linkMaster(*this, Step::network) : waitInLink(*this);
    }

    // The instances are the drive's until it restarts: a later switch-on finds them, and sends only what differs.
    Next network()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return Step::idle;
        if (!require(readyToLink))
            return endCall;
        if (isTakenOver())
            return loseSlave();
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const CamInInstances slots = instances();
        const auto claims = CamInNetwork::claims(id, slots);
        const ClaimResult claimed = claimInstances(axis, claims);
        if (claimed.outcome == ClaimOutcome::busy)
            return endCall;
        if (claimed.outcome == ClaimOutcome::refused)
            return fail(claimed.error);
        fb.master_source = linkedParId(*this);
        drive().add(list, networkValues());
        return list.send(id, automatStart) ? nextCall(Step::awaitNetwork) : endCall;
    }

    // The list cannot be called back: a check that fails meanwhile waits for its end.
    Next awaitNetwork()
    {
        fb.Busy = true;
        fb.deferred_error = deferredErrorOr(check(readyToLink).error);
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return hasDeferredError() ? fail(fb.deferred_error) : loseSlave();
        case ListOutcome::failed: return fail(deferredErrorOr(Error::invalidInput));
        case ListOutcome::done: break;
        }
        drive().markCreated();
        if (hasDeferredError())
            return fail(fb.deferred_error);
        return isTakenOver() ? loseSlave() : Next{Step::readBack};
    }

    Next readBack()
    {
        const McParIdTab& parIds = axis.parIds();
        return setUpReads({{drive().phaseWord(), 2, &fb.word_off},
                           {parIds.autMasterCamOffset, 4, &fb.cam_offset_off},
                           {parIds.autActualCamIndex, 2, &fb.cam_data_index_off}},
                          Step::program);
    }

    Next program()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return Step::idle;
        if (!require(readyToLink))
            return endCall;
        // Another coupling may have taken the slave since the switch-on: its automat is not this block's to program.
        if (plcopenState(axis->state_word) == AxisState::synchronizedMotion)
            return fail(Error::wrongState);
        if (isTakenOver())
            return loseSlave();
        const std::optional<CamInProgram> automat = automatProgram();
        if (!automat)
            return fail(Error::invalidCamTableId);
        AutomatList list{axis, fb.list_ticket};
        if (!list || !list.beginProgram(id, camInAutomat))
            return endCall;
        list.follow(fb.master_source);
        addCamInProgram(list, *automat);
        if (!list.sendAsOwner(id, automatStart))
            return endCall;
        noteCoupling();
        return nextCall(Step::awaitProgram);
    }

    // The answer to the program or to an update.
    Next awaitProgram()
    {
        fb.Busy = true;
        fb.deferred_error = deferredErrorOr(checkCoupled(readyToLink));
        switch (pollAutomatList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return hasDeferredError() ? failCoupled(fb.deferred_error) : loseSlave();
        case ListOutcome::failed: return failCoupled(deferredErrorOr(Error::invalidInput));
        case ListOutcome::done: break;
        }
        if (hasDeferredError())
            return failCoupled(fb.deferred_error);
        if (fb.update_request)
            fb.int_update_done = true;
        fb.update_request = false;
        fb.int_active = true;
        return Step::running;
    }

    // One command at a time: a start within the cam reads the master first, an update goes before the others.
    Next running()
    {
        fb.Busy = true;
        if (!fb.Enable) {
            fb.int_active = fb.int_update_done = false;
            clearStatus();
            return Step::stop;
        }
        if (const auto end = supervise(readyToLink | stillLinked))
            return *end;
        if (fb.start_request && camIn::startsInCam(fb.mode))
            return Step::askMaster;
        if (fb.update_request) {
            if (const Error error = latchInputs(); error != Error::none)
                return failCoupled(error);
            return Step::update;
        }
        if (fb.start_request || fb.exit_request || fb.restart_request)
            return Step::command;
        return endCall;
    }

    Next askMaster()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return Step::stop;
        if (const auto end = supervise(readyToLink))
            return *end;
        if (followed().isAxis()) {
            fb.master_value = master.user().monitor.position;
            return Step::command;
        }
        switch (MasterValueRead::request(followed(), fb.master_list_ticket, fb.master_type, id)) {
        case MasterValueRead::pending: return endCall;
        case MasterValueRead::failed: return failCoupled(Error::invalidInput);
        case MasterValueRead::done: break;
        }
        return nextCall(Step::awaitMaster);
    }

    // The master's list is held until the answer, so nothing else may come between. A check that fails meanwhile, such
    // as the loss of the master's drive, waits for the answer too, and is the reason given once the slave is halted.
    Next awaitMaster()
    {
        fb.Busy = true;
        const Error error = checkCoupled(readyToLink);
        switch (MasterValueRead::poll(followed(), fb.master_list_ticket, fb.master_type, fb.master_value)) {
        case MasterValueRead::pending: return endCall;
        case MasterValueRead::failed: return failCoupled(error != Error::none ? error : Error::invalidInput);
        case MasterValueRead::done: break;
        }
        return error != Error::none ? failCoupled(error) : Next{Step::command};
    }

    // An exit goes before a restart, a restart before a start.
    Next command()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return Step::stop;
        if (const auto end = supervise(readyToLink))
            return *end;
        if (const Error refusal = commandRefusal(); refusal != Error::none)
            return failCoupled(refusal);
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const bool coupled = axis.isIn(AxisState::cammed);
        const CamInNetwork network = drive();
        if (fb.exit_request)
            addCamInExit(list, fb.mode, exitsByNetwork(), network);
        else if (fb.restart_request)
            addCamInRestart(list);
        else
            addCamInStart(list, fb.mode, distanceIntoCam(fb.master_value, fb.master_start, fb.cam_length),
                          exitsByNetwork(), coupled, network);
        if (!list.send(id, automatStart))
            return endCall;
        if (fb.exit_request) {
            axis->pending_state = AxisState::standstill;
            fb.exit_sent = true;
        } else {
            fb.move_no = axis.claim(id, AxisState::cammed);
            fb.restart_sent = fb.restart_request;
            fb.start_sent = !fb.restart_request;
        }
        return nextCall(Step::awaitCommand);
    }

    // Why the command at hand cannot go out. It is forgotten then, but for two at once.
    Error commandRefusal()
    {
        if (fb.restart_request && (fb.start_request || fb.exit_request))
            return Error::simultaneousCommands;
        const bool ownData = axis->coupling.aut_data_owner == id;
        if (fb.exit_request) {
            fb.exit_request = axis.isIn(AxisState::cammed);
            return fb.exit_request ? Error::none : Error::wrongState;
        }
        if (fb.restart_request) {
            const Error refusal = !axis.isIn(AxisState::standstill) ? Error::wrongState
                                  : !ownData                        ? Error::automatNotInitialized
                                                                    : Error::none;
            fb.restart_request = refusal == Error::none;
            return refusal;
        }
        const Error refusal = !axis.isIn(AxisState::cammed, AxisState::standstill) ? Error::wrongState
                              : !ownData                                           ? Error::automatNotInitialized
                                                                                   : Error::none;
        fb.start_request = refusal == Error::none;
        return refusal;
    }

    // The list cannot be called back: a check that fails meanwhile waits for its end.
    Next awaitCommand()
    {
        fb.Busy = true;
        fb.deferred_error = deferredErrorOr(checkCoupled(readyToLink));
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollAutomatList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return hasDeferredError() ? failAfterStop(fb.deferred_error) : loseSlave();
        case ListOutcome::failed: return failedCommand();
        case ListOutcome::done: break;
        }
        if (hasDeferredError())
            return failAfterStop(fb.deferred_error);
        if (fb.exit_sent) {
            fb.exit_request = fb.exit_sent = false;
            return Step::running;
        }
        fb.reference_valid = false;
        return Step::awaitAutomat;
    }

    // A slave at rest was not started, and is given up; one that moves is halted, whatever moves it.
    Next failedCommand()
    {
        fb.start_sent = fb.restart_sent = false;
        if (axis.isMoving())
            return failAfterStop(Error::invalidInput);
        giveUpSlave();
        return fail(Error::syncMoveNotPossible);
    }

    // The slave is coupled once the automat has left its end; a fault, a stop or another block may come first.
    Next awaitAutomat()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return Step::stop;
        if (const auto end = supervise(readyToLink, false))
            return *end;
        if (axis.isIn(AxisState::errorStop))
            return failInErrorStop(Error::syncMoveNotPossible);
        if (!axis.isClaimedBy(id, fb.move_no))
            return loseSlave();
        if (fb.last_state == autEnd)
            return endCall;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!axis.confirm(id, fb.move_no, AxisState::cammed))
            return axis.isIn(AxisState::errorStop) ? failInErrorStop(Error::syncMoveNotPossible) : loseSlave();
        axis->state_fix_pending = false;
        if (fb.start_sent)
            fb.cam_offset_ref = received<i32>(fb.cam_offset_off);
        fb.start_request = fb.start_sent = false;
        fb.restart_request = fb.restart_sent = false;
        fb.int_active = true;
        return Step::running;
    }

    // On the fly, under the automat's lock; what the drive has already is not sent.
    Next update()
    {
        fb.Busy = true;
        if (!fb.Enable)
            return Step::stop;
        if (const auto end = supervise(readyToLink))
            return *end;
        const std::optional<CamInProgram> automat = automatProgram();
        if (!automat)
            return failCoupled(Error::invalidCamTableId);
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (!addCamInUpdate(list, *automat, fb.last_status == 0, drive(), networkValues())) {
            fb.int_update_done = true;
            fb.update_request = false;
            return Step::running;
        }
        if (!list.sendAsOwner(id, automatStart))
            return endCall;
        noteCoupling();
        return nextCall(Step::awaitProgram);
    }

    Next ended()
    {
        fb.int_active = false;
        if (!fb.Enable)
            return Step::idle;
        fb.CommandAborted = true;
        return endCall;
    }

    // Halts the slave only while the block's coupling moves it. A halt must not be lost: it goes out again while that
    // coupling still runs, and the refusal is reported once the slave stands, unless an earlier error is. A halt that a
    // stop or another block's movement has cut off ends the block as aborted.
    Next halt()
    {
        fb.Busy = true;
        fb.int_active = fb.int_update_done = false;
        clearStatus();
        stopsFirst();
        if (!takeStartedSlave())
            return endCall;
        const StopAnswer answer = StopCoupling({axis, StopStep{fb.step}, fb.list_ticket, fb.move_no}, id);
        switch (answer.result) {
        case StopResult::busy: return nextCall(StopSteps::in<Step>(answer.next));
        case StopResult::failed:
            fb.deferred_error = deferredErrorOr(Error::driveError);
            return nextCall(StopSteps::in<Step>(StopStep::sendHalt));
        case StopResult::stopped: break;
        }
        if (hasDeferredError())
            return fail(fb.deferred_error);
        return answer.refused ? loseSlave() : Next{Step::idle};
    }

    // A start that the drive has taken is the block's movement, which the halt must reach, even if the automat has not
    // yet shown it. False: try again in the next call.
    bool takeStartedSlave()
    {
        if (fb.step != raw(StopStep::sendHalt) || !(fb.start_sent || fb.restart_sent))
            return true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return false;
        if (axis.isClaimedBy(id, fb.move_no) && axis.confirm(id, fb.move_no, AxisState::cammed))
            axis->state_fix_pending = false;
        fb.start_sent = fb.restart_sent = false;
        return true;
    }

    // Another block has claimed the slave, or a stop has seized it, since the switch-on or the block's own start.
    bool isTakenOver() const { return axis->abort_cnt2 != fb.move_no; }

    // While the block is active. A master that is lost, or inputs that changed, halt the slave first; another block
    // that takes the slave ends the block, but for the block's own start that is under way, and so does ErrorStop
    // while the automat runs or the block has the slave.
    std::optional<Next> supervise(PairCheck checks, bool takeOverAborts = true)
    {
        const Error error = checkCoupled(checks);
        if (error != Error::none)
            return failCoupled(error);
        if (takeOverAborts && isTakenOver())
            return loseSlave();
        const bool inForce = fb.last_status == AutomatPhase::running || axis.isOwnedBy(id, fb.move_no);
        if (inForce && axis.isIn(AxisState::errorStop))
            return failInErrorStop(Error::syncMoveNotPossible);
        return std::nullopt;
    }

    // Before the block is active nothing of it runs; from then on the slave may be coupled.
    Next failCoupled(Error error)
    {
        return fb.int_active || fb.start_sent || fb.restart_sent ? failAfterStop(error) : fail(error);
    }

    // The phase word, the cam cycles, and the end of the program.
    void followAutomat()
    {
        const AutomatPhase phase = AutomatPhase::of(received<u16>(fb.word_off));
        fb.last_cam_type = phase.camType;
        fb.last_status = phase.status;
        fb.last_state = phase.state;
        const bool hasEntryCam = fb.entry_cam != 0;
        const CamPhase shown = camPhaseOf(phase, hasEntryCam);
        fb.int_standby = shown.standby;
        fb.int_in_lead_in = shown.inLeadIn;
        fb.int_in_cam = shown.inCam;
        fb.int_in_lead_out = shown.inLeadOut;
        fb.int_in_sync = shown.inSync();
        noteEndOfProfile(phase, hasEntryCam);
        // At its end the slave stands, and the block keeps it, so that a later Start couples it anew. Before an exit
        // the program has no end: a run that has ended there on a drive at rest was dropped with the drive's stop
        // after a fault, which the NC cycle misses when it came and went while the drive was away. The slave then
        // goes into ErrorStop, which the supervision reports. While the drive still moves, the end is looked at again
        // in a later call.
        const bool syncFell = fb.prev_in_sync && !fb.int_in_sync;
        fb.prev_in_sync = fb.int_in_sync;
        if (!(syncFell || (phase.state == autEnd && axis.isIn(AxisState::cammed))) || !axis.isOwnedBy(id, fb.move_no))
            return;
        if (awaitsExit() && (axis.isMoving() || enterErrorStopIfDropped(axis)))
            return;
        axis.replace(AxisState::cammed, AxisState::standstill);
    }

    // The block's last command has coupled the slave, and no block has claimed it since: only an exit, a halt or a
    // stop ends the program. An exit leads the slave to Standstill.
    bool awaitsExit() const { return axis.isClaimedBy(id, fb.move_no) && axis->pending_state == AxisState::cammed; }

    // A cycle of the main cam begins where the automat's cam offset of the master changes.
    void noteEndOfProfile(AutomatPhase phase, bool hasEntryCam)
    {
        const bool running = phase.status == AutomatPhase::running;
        const i32 offset = received<i32>(fb.cam_offset_off);
        const bool entersCam =
            phase.state == camIn::cam || (phase.state == camIn::leadIn && phase.camType == 0 && !hasEntryCam);
        if (!fb.reference_valid && running && entersCam) {
            fb.cam_offset_ref = offset;
            fb.reference_valid = true;
        }
        fb.int_end_of_profile = fb.reference_valid && offset != fb.cam_offset_ref && running &&
                                fb.prev_cam_data_index == fb.cam_index && fb.prev_cam_type == 0 &&
                                isAnyOf(phase.state, camIn::cam, camIn::leadOut) && axis.isIn(AxisState::cammed);
        if (fb.int_end_of_profile)
            fb.cam_offset_ref = offset;
        fb.prev_cam_type = phase.camType;
        fb.prev_cam_data_index = received<u16>(fb.cam_data_index_off);
    }

    void noteEdges()
    {
        fb.start_request = fb.start_request || (fb.Start && !fb.start_mem);
        fb.exit_request = fb.exit_request || (fb.Exit && !fb.exit_mem);
        fb.restart_request = fb.restart_request || (fb.Restart && !fb.restart_mem);
        fb.update_request = fb.update_request || (fb.Update && !fb.update_mem);
    }

    // An input held while the block is not active counts as an edge when it becomes so.
    void keepInputs()
    {
        if (wasActive_) {
            fb.start_mem = fb.Start;
            fb.exit_mem = fb.Exit;
            fb.restart_mem = fb.Restart;
            fb.update_mem = fb.Update;
        } else if (fb.Enable) {
            fb.start_mem = fb.start_mem && fb.Start;
            fb.exit_mem = fb.exit_mem && fb.Exit;
            fb.restart_mem = fb.restart_mem && fb.Restart;
            fb.update_mem = fb.update_mem && fb.Update;
        }
        if (fb.Enable && !fb.Update)
            fb.int_update_done = false;
    }

    void clearStatus()
    {
        fb.int_in_sync = fb.int_standby = fb.int_in_lead_in = fb.int_in_cam = fb.int_in_lead_out = false;
    }

    // The inputs, checked in this order; a later failing check replaces the error of an earlier one. Nothing is taken
    // unless all pass.
    Error latchInputs()
    {
        Error error = Error::none;
        if (!camIn::isMode(fb.Mode))
            error = Error::invalidInput;
        if (!isCamId(fb.CamTableID) || !isOptionalCamId(fb.EntryCamTableID) || !isOptionalCamId(fb.ExitCamTableID))
            error = Error::invalidCamTableId;
        const std::optional<i32> start = masterScale().rounded(fb.MasterStartPosition);
        if (!start)
            error = Error::invalidInput;
        // Only an id that has passed its check is looked up.
        std::optional<i32> length;
        if (isCamId(fb.CamTableID)) {
            const std::optional<u32> period = masterPeriodOf(fb.CamTableID);
            if (period)
                length = camMasterLength(*period, fb.MasterFactor);
            error = !period ? Error::invalidCamTableId : !length ? Error::invalidInput : error;
        }
        if ((fb.EntryCamTableID != 0 && fb.EntryMasterFactor <= 0) || fb.MasterFactor <= 0)
            error = Error::invalidInput;
        const CamInDistances given{fb.LeadInCamPosition,   fb.LeadOutPosition,       fb.LeadInMasterDistance,
                                   fb.LeadInSlaveDistance, fb.LeadOutMasterDistance, fb.LeadOutSlaveDistance};
        if (!inDriveUnits(given) || !std::isfinite(followed().rateToDrive(fb.MasterMaxVelocity)))
            error = Error::invalidInput;
        if (error != Error::none)
            return error;

        fb.mode = fb.Mode;
        fb.master_start = *start;
        fb.master_factor = fb.MasterFactor;
        fb.slave_factor = fb.SlaveFactor;
        fb.cam_index = fb.CamTableID == noCamProfile ? camInLine : fb.CamTableID;
        fb.cam_length = *length;
        fb.length_from_start = wrappingSub(*length, *start);
        fb.lead_in_cam_position = given.leadInCamPosition;
        fb.lead_out_position = given.leadOutPosition;
        fb.lead_in_master = given.leadInMaster;
        fb.lead_in_slave = given.leadInSlave;
        fb.lead_out_master = given.leadOutMaster;
        fb.lead_out_slave = given.leadOutSlave;
        fb.entry_cam = fb.EntryCamTableID;
        fb.entry_master_factor = fb.EntryMasterFactor;
        fb.entry_slave_factor = fb.EntrySlaveFactor;
        fb.exit_cam = fb.ExitCamTableID;
        fb.exit_master_factor = fb.ExitMasterFactor;
        fb.exit_slave_factor = fb.ExitSlaveFactor;
        fb.master_max_velocity = fb.MasterMaxVelocity;
        return Error::none;
    }

    // The master period of a cam of the slave's table; a line's is 1.
    std::optional<u32> masterPeriodOf(u16 camTableId) const
    {
        if (camTableId == noCamProfile)
            return 1;
        const std::optional<CamPeriods> periods = getCamMasterSlavePeriod(axis.channel().cam_table[camTableId]);
        return periods ? std::optional<u32>{periods->master} : std::nullopt;
    }

    MasterScale masterScale() const
    {
        if (!followed().isAxis())
            return {};
        return {static_cast<f32>(master->modulo.units), master->modulo.half_inv_units};
    }

    // Master values add half an increment and are cut toward zero whatever their sign; slave values are rounded.
    std::optional<CamInProgram> inDriveUnits(const CamInDistances& given) const
    {
        const MasterScale scale = masterScale();
        const ModuloRec& slave = axis->modulo;
        const std::optional<i32> values[] = {
            scale.biased(given.leadInMaster),  slave.toDrive(given.leadInSlave),  scale.biased(given.leadInCamPosition),
            scale.biased(given.leadOutMaster), slave.toDrive(given.leadOutSlave), scale.biased(given.leadOutPosition)};
        for (const std::optional<i32>& value : values)
            if (!value)
                return std::nullopt;
        return CamInProgram{.leadInMasterDistance = *values[0],
                            .leadInSlaveDistance = *values[1],
                            .leadInCamPosition = *values[2],
                            .leadOutMasterDistance = *values[3],
                            .leadOutSlaveDistance = *values[4]};
    }

    CamInDistances copies() const
    {
        return {fb.lead_in_cam_position, fb.lead_out_position, fb.lead_in_master,
                fb.lead_in_slave,        fb.lead_out_master,   fb.lead_out_slave};
    }

    // The program from the copies, which have been checked. Nothing when an entry cam's profile is gone.
    std::optional<CamInProgram> automatProgram() const
    {
        std::optional<CamInProgram> automat = inDriveUnits(copies());
        const std::optional<i32> start = startPosition();
        if (!automat || !start)
            return std::nullopt;
        automat->mode = fb.mode;
        automat->main = {fb.cam_index, fb.master_factor, fb.slave_factor};
        if (fb.entry_cam != 0)
            automat->entry = CamInCam{fb.entry_cam, fb.entry_master_factor, fb.entry_slave_factor};
        if (fb.exit_cam != 0)
            automat->exit = CamInCam{fb.exit_cam, fb.exit_master_factor, fb.exit_slave_factor};
        automat->start = *start;
        automat->length = fb.cam_length;
        automat->maxMasterSpeed = followed().maxSpeedForAutomat(statedMasterSpeed());
        return automat;
    }

    // The master's first cam cycle, or the way into it; with a period, the first point of the start grid above the
    // master.
    std::optional<i32> startPosition() const
    {
        i64 start = fb.master_start;
        if (camIn::leadsIn(fb.mode)) {
            if (fb.entry_cam == 0) {
                start -= masterScale().biased(fb.lead_in_master).value_or(0);
            } else {
                const std::optional<u32> period = masterPeriodOf(fb.entry_cam);
                if (!period)
                    return std::nullopt;
                start -= i64{*period} * fb.entry_master_factor;
            }
        }
        if (!followed().isPeriodic())
            return static_cast<i32>(start);
        return startAbove(start + master->modulo.period_offset, fb.cam_length, master.user().monitor.position);
    }

    // Drive units a second; 0 leaves it to the master's present speed.
    f32 statedMasterSpeed() const
    {
        return fb.master_max_velocity > standstillSpeed ? followed().rateToDrive(fb.master_max_velocity) : 0.0F;
    }

    // Under lockMcObj: the record of the coupling, which the shift blocks read.
    void noteCoupling()
    {
        axis->coupling.master = fb.master_latched;
        axis->coupling.master_par_id = fb.master_par_id_latched;
        noteMasterSpeed(statedMasterSpeed());
    }

    bool exitsByNetwork() const { return fb.lead_out_position > 0.0F && fb.exit_cam == 0; }

    CamInInstances instances() const
    {
        return {fb.bit_slot, fb.arith_slot, fb.cmp_slot, fb.mux_slot, fb.evwr_slot, fb.var_slot, fb.logic_slot};
    }

    CamInNetwork drive() const { return {axis, instances()}; }

    CamInNetworkValues networkValues() const
    {
        const MasterScale scale = masterScale();
        return {fb.master_source, scale.scaled(fb.lead_in_master), scale.scaled(fb.lead_out_position)};
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CamIn(MC_QV_CamIn_typ* instance)
{
    mc::callBlock<mc::QvCamIn>(*instance, FbId::qvCamIn);
}
