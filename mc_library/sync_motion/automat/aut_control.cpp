// Runs the cam automat of a slave from the program: writes the data set that the program hands over, starts, restarts
// and halts the automat, sets and resets its signals and its parameter lock, and shows its state. An error that comes
// while the automat may run under the block halts the slave first, and shows when it stands.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/sync_motion/automat/commands.h"
#include "mc_library/sync_motion/automat/writer.h"
#include "mc_library/sync_motion/cam_profile/evaluation.h"

#include <algorithm>

namespace vrd7::mc {
namespace {

using namespace aut;

// The numbers do not give the order of the steps. After Enable the way is idle, reset, awaitReset,
// setUpReads, ready. From ready a data set goes through claimData, link, common and awaitCommon,
// then round writeState, awaitState and nextState until the states are through. Commands go
// through command and awaitCommand, and the way out is halt, awaitHalt, awaitStandstill.
enum class AutControlStep : u8 {
    idle = 0,
    claimData = 1,
    // Linking takes a range of steps, which run() hands to link() before its switch. The value
    // after that range is the first one free for another step.
    link = firstLinkStep,
    setUpReads = lastLinkStep + 1,
    reset = 100,
    awaitReset,
    common = 124,
    awaitCommon,
    writeState,
    awaitState,
    nextState,
    ready = 200,
    command,
    awaitCommand,
    halt = 211,
    awaitHalt,
    awaitStandstill,
    error = errorStep
};

constexpr u8 lastState = autStateCount - 1;
constexpr u8 allSignals = raw(AutSignals::all);

struct AutControl : Block<MC_QV_AutControl_typ, AutControlStep> {
    // Only the slave's drive counts: the loss of the master's shows in the ready step, which halts the slave.
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    void beforeSteps()
    {
        // Busy comes back from the copy that afterSteps() made, so a value that the program writes
        // to the output between two calls has no effect on the steps.
        fb.Busy = fb.int_busy;
        const bool wasValid = isValid();
        // The third condition holds the error for as long as the axis stays lost: after the first
        // such call the block is neither busy nor valid, and the first two conditions no longer
        // apply. A block that is not enabled and not busy reports nothing.
        if (axis && axis.isLost() && (fb.Busy || wasValid || fb.int_ErrorID == Error::communicationLost)) {
            fb.Busy = false;
            failQuietly(Error::communicationLost);
            return;
        }
        // While the block is not valid, both outputs keep their last values. The offsets come from
        // setUpReads(), and reading before that would use places that are not set up yet.
        if (wasValid) {
            fb.ActualStateIndex = received(fb.state_off);
            fb.ActualCamType = received(fb.cam_type_off);
        }
    }

    void afterSteps()
    {
        fb.int_busy = fb.Busy;
        fb.Valid = isValid();
        // nextState() sets the output after the last state. Here it falls with Enable or with an
        // error, whichever step the block is in.
        fb.DataInitialized = fb.DataInitialized && fb.Enable && fb.int_ErrorID == Error::none;
    }

    Next run(Step step)
    {
        // Worked out afresh ahead of the step, since several steps choose by it what they may
        // write. The status offset means nothing until reads_ready is set, so the order of the two
        // operands matters.
        fb.active = fb.reads_ready && isActive(received(fb.status_off));
        if (isLinkStep(step))
            return link();
        switch (step) {
        case Step::idle: return idle();
        case Step::reset: return reset();
        case Step::awaitReset: return awaitReset();
        case Step::setUpReads: return setUpReads();
        case Step::ready: return ready();
        case Step::claimData: return claimData();
        case Step::common: return common();
        case Step::awaitCommon: return awaitData(Step::writeState);
        case Step::writeState: return writeState();
        case Step::awaitState: return awaitData(Step::nextState);
        case Step::nextState: return nextState();
        case Step::command: return command();
        case Step::awaitCommand: return awaitCommand();
        case Step::halt: return halt();
        case Step::awaitHalt: return awaitHalt();
        case Step::awaitStandstill: return awaitStandstill();
        case Step::error: return holdFault();
        default: return endCall;
        }
    }

    bool converted_ = true; // the values of the list of this call

private:
    // The step counts because reads_ready stays set after a run until idle() sees Enable again. In
    // the call in which Enable rises anew, the block would otherwise count as valid before its
    // start.
    bool isValid() const { return fb.Enable && fb.reads_ready && fb.int_ErrorID == Error::none && fb.step != idleStep; }

    u8 received(u16 bufOff) const { return axis ? axis.channel().cyclic.received<u8>(bufOff) : u8{0}; }

    // The automat runs, or the block's start has taken the slave and no other block has since. A fault ends the run at
    // once with the drive's stop, before the NC cycle enters ErrorStop from it, so the status alone would miss it.
    bool runsUnderBlock() const { return fb.active || axis.isOwnedBy(id, fb.move_no); }

    AutCommand pending() const { return AutCommand{fb.command}; }
    bool starts() const { return isAnyOf(pending(), AutCommand::start, AutCommand::restart); }

    // The master is that of the data set, and the slave's own axis until there is one.
    CheckFunctRec pair() const
    {
        const AxisRef followed = fb.master_latched != nullptr ? fb.master_latched : fb.axis_latched;
        return {.axis = fb.Slave,
                .axis_latched = fb.axis_latched,
                .master = followed,
                .master_latched = followed,
                .chan_idx = fb.send_idx};
    }

    CheckResult checkSlave(Check flags) const { return CheckFunctSingle(pair(), flags); }

    // The slave is halted first, if the automat runs under the block.
    Next defer(Error error)
    {
        fb.deferred_error = error;
        return Step::halt;
    }

    f32 scaledDeceleration() const
    {
        f32 deceleration = axis->modulo.rateToDrive(fb.Deceleration);
        CopyDecelLimit(axis, deceleration);
        return deceleration;
    }

    // Runs in each call while the block is off, so that Busy, DataInitialized and a kept error are
    // cleared even when Enable is low.
    Next idle()
    {
        fb.Busy = false;
        fb.DataInitialized = false;
        fb.deferred_error = Error::none;
        if (!fb.Enable)
            return endCall;
        // With the memories cleared, an input that is already true when Enable rises counts as an
        // edge in the first pass of ready(). Likewise a ParLock other than 0 is then sent.
        fb.par_lock_written = 0;
        fb.par_lock_due = false;
        std::ranges::fill(fb.signal_mem, false);
        fb.start_mem = fb.start_due = fb.stop_mem = fb.stop_due = false;
        fb.restart_mem = fb.restart_due = fb.init_mem = fb.init_due = false;
        fb.set_mask = fb.reset_mask = 0;
        fb.reads_ready = false;
        fb.command = 0;
        // Until InitData brings a data set, pair() falls back to the slave's own axis in place of
        // this one.
        fb.master_latched = nullptr;
        master = {};
        if (!start())
            return endCall;
        fb.Busy = true;
        return Step::reset;
    }

    // The signals and the lock as the drive has them after its start, unless a coupling uses the automat.
    Next reset()
    {
        if (!require(checkSlave(Check::sameAxis | Check::initialised)))
            return endCall;
        // The list is left out here, so the drive keeps the signals and the lock that it has while
        // the slave is coupled.
        if (axis.isIn(AxisState::geared, AxisState::cammed))
            return Step::setUpReads;
        // A list that cannot be had yet ends the call without a change of step, so the same step
        // tries again in the next call. The other steps that open a list do the same.
        AutomatCommands list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.lock(raw(AutParLock::open));
        list.resetSignals(allSignals);
        return list.send(id) ? nextCall(Step::awaitReset) : endCall;
    }

    Next awaitReset()
    {
        if (!require(checkSlave(Check::sameAxis | Check::initialised)))
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return Step::setUpReads;
        case ListOutcome::refused: return fail(Error::abortedByOtherBlock);
        case ListOutcome::failed: break;
        }
        return fail(Error::driveError);
    }

    Next setUpReads()
    {
        if (!require(checkSlave(Check::sameAxis)))
            return endCall;
        const McParIdTab& ids = axis.parIds();
        const SetupResult setup = CyclicReadInit(*this, {{ids.autStatus, 1, &fb.status_off},
                                                         {ids.autActualState, 1, &fb.state_off},
                                                         {ids.autActualCamType, 1, &fb.cam_type_off}});
        // Only now may received() be used with the three offsets. Set any earlier, the flag would
        // let run() and beforeSteps() read with offsets that are still open.
        if (setup.done())
            fb.reads_ready = true;
        return afterSetup(*this, setup, Step::ready);
    }

    // The edges of the inputs, all in one pass. Those that lead to a list choose its step, and the last one counts: the
    // others stay due. One that fails ends the pass.
    Next ready()
    {
        fb.Busy = true;
        // The master is checked for its position only once this block owns the data in the
        // automat. Before that, a master that has been latched but not yet written does not halt
        // the slave.
        PairCheck flags = PairCheck::sameSlave;
        if (axis->coupling.aut_data_owner == id && fb.master_latched != nullptr)
            flags = flags | PairCheck::masterSendingPosition;
        const CheckResult checked = CheckFunctMulti(pair(), flags);
        if (checked.error != Error::none)
            return defer(checked.error);
        if (checked.waiting)
            return endCall;
        // No halt is needed, because the drive has stopped the slave itself. The error is
        // therefore reported at once.
        if (runsUnderBlock() && axis.isIn(AxisState::errorStop))
            return fail(Error::driveError);
        if (!fb.Enable)
            return Step::halt;

        // For example, InitData and Signal1 rise together: claimData is chosen first, then command
        // replaces it. The signal list goes out, and in the next pass init_due is still set and
        // leads to claimData. Start and Signal1 together share one list, because both lead to
        // command.
        std::optional<Step> next;
        // init_mem lasts as long as InitData is true, not just until the data is written. InitData
        // has to fall before Stop or Start may rise, or the block reports simultaneousCommands and
        // halts the slave.
        if (fb.Stop && !fb.stop_mem) {
            if (fb.start_due || fb.restart_due || fb.init_mem)
                return defer(Error::simultaneousCommands);
            fb.stop_mem = fb.stop_due = true;
            // The deceleration is taken at the edge, so a later change of the input does not alter
            // a stop that is still waiting for its list.
            fb.deceleration = scaledDeceleration();
            fb.command = raw(AutCommand::end);
            next = Step::command;
        }
        if (fb.InitData && !fb.init_mem) {
            if (fb.start_due || fb.stop_mem || fb.restart_due)
                return defer(Error::simultaneousCommands);
            fb.init_mem = true;
            if (const Error error = takeDataSet(); error != Error::none)
                return defer(error);
            // Set only when the data set has been accepted. init_mem is set before that, so one
            // edge gives one attempt.
            fb.init_due = true;
        }
        // Outside the branch of the edge on purpose: a data set that had to give way to another
        // list is taken up here in a later pass.
        if (fb.init_due)
            next = Step::claimData;
        if (fb.Start && !fb.start_mem) {
            if (fb.stop_due || fb.restart_due || fb.init_mem)
                return defer(Error::simultaneousCommands);
            fb.start_mem = fb.start_due = true;
            fb.command = raw(AutCommand::start);
            next = Step::command;
        }
        if (fb.Restart && !fb.restart_mem) {
            // Unlike Start, Restart looks at init_due and not at init_mem. It may rise while
            // InitData is still held, provided that the data set is no longer waiting to be
            // written.
            if (fb.start_due || fb.stop_mem || fb.init_due)
                return defer(Error::simultaneousCommands);
            if (!axis.isReal())
                return fail(Error::movementNotAllowed);
            fb.restart_mem = fb.restart_due = true;
            fb.command = raw(AutCommand::restart);
            next = Step::command;
        }
        // The falls are taken after the rises. If InitData falls in the very call in which Start
        // rises, init_mem is still set when Start is looked at, and the two count as simultaneous.
        followFallingInputs();
        if (noteSignalEdges())
            next = Step::command;
        // Compared by value and not by edge, so any change is sent. par_lock_due stays set until
        // command() has handed the list over, even if that takes several calls.
        if (fb.ParLock != fb.par_lock_written) {
            fb.par_lock_written = fb.ParLock;
            fb.par_lock_due = true;
            next = Step::command;
        }
        return next ? Next{*next} : endCall;
    }

    void followFallingInputs()
    {
        fb.stop_mem = fb.stop_mem && fb.Stop;
        if (!fb.InitData) {
            fb.init_mem = false;
            fb.DataInitialized = false;
        }
        fb.start_mem = fb.start_mem && fb.Start;
        fb.restart_mem = fb.restart_mem && fb.Restart;
    }

    // True when a signal has risen or fallen.
    bool noteSignalEdges()
    {
        const bool inputs[] = {fb.Signal1, fb.Signal2, fb.Signal3, fb.Signal4};
        for (std::size_t index = 0; index < std::size(inputs); ++index) {
            // Bit 0 stands for Signal1. If Signal1 and Signal3 rise in one call, the set mask
            // becomes 1 | 4 = 5, and if Signal2 falls in the same call, the reset mask becomes 2.
            const auto bit = static_cast<u8>(1U << index);
            if (inputs[index] && !fb.signal_mem[index])
                fb.set_mask = static_cast<u8>(fb.set_mask | bit);
            if (!inputs[index] && fb.signal_mem[index])
                fb.reset_mask = static_cast<u8>(fb.reset_mask | bit);
        }
        // With both masks empty the inputs equal signal_mem, so there is nothing to copy. The
        // masks are emptied in awaitCommand(), after their list has gone out.
        if (fb.set_mask == 0 && fb.reset_mask == 0)
            return false;
        std::ranges::copy(inputs, fb.signal_mem);
        return true;
    }

    // A master parameter whose axis is not valid is one of the slave's own drive.
    Error takeDataSet()
    {
        if (fb.DataAddress == nullptr)
            return Error::invalidDataAddress;
        // The steps that follow take several calls and work on this copy. What the program changes
        // in its own data set afterwards counts from the next rise of InitData.
        fb.data = *fb.DataAddress;
        AxisRef chosen = fb.data.Master;
        if (fb.data.MasterParID != ParId::none && axisValid(chosen, nullptr) != Error::none)
            chosen = fb.axis_latched;
        if (const Error error = axisValid(chosen, nullptr); error != Error::none)
            return error;
        fb.master_latched = chosen;
        master = AxisView::of(chosen);
        if (!axesLinkable(fb.master_latched, fb.axis_latched))
            return Error::invalidAxis;
        // Both values are raised to at least 1 in the units of the program, before the conversion
        // to those of the drive: a StartInterval of 0 or of -5 becomes 1.
        fb.data.StartInterval = std::max(fb.data.StartInterval, 1.0F);
        fb.data.MaxMasterSpeed = std::max(fb.data.MaxMasterSpeed, 1.0F);
        return Error::none;
    }

    Next claimData()
    {
        fb.Busy = true;
        // The state of the slave is read under the lock of its record, so it cannot be read
        // halfway through a change made under the same lock. init_due is still set here, and a
        // lock that is taken just means another try.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (axis.isIn(AxisState::geared, AxisState::cammed)) {
            fb.Busy = false;
            return fail(Error::movementNotAllowed);
        }
        return Step::link;
    }

    Next link()
    {
        if (!require(checkSlave(Check::sameAxis)))
            return endCall;
        // The request is used up only here, past claimData(). Left set, it would make ready()
        // write the same data set again after the last state.
        fb.init_due = false;
        const auto answer =
            runLink(*this, {.master = fb.master_latched, .slave = fb.axis_latched, .parId = fb.data.MasterParID});
        if (isAnyOf(answer.result, LinkResult::done, LinkResult::sameChannel))
            return Step::common;
        // Enable has fallen: the automat may run.
        if (isAnyOf(answer.result, LinkResult::newEdge, LinkResult::disabled))
            return Step::halt;
        return answer.wait;
    }

    MasterView followed() const { return {master, fb.data.MasterParID}; }
    MasterView followedIn(const AutStateData& state) const
    {
        // A state with a master parameter of its own has its master distances converted by that
        // one. The others use that of the common part.
        return {master, state.MasterParID != ParId::none ? state.MasterParID : fb.data.MasterParID};
    }

    // A master of a period starts when it next comes to the position.
    std::optional<i32> startPosition() const
    {
        // This start position is already in the units of the drive, so it is neither converted nor
        // moved on to a later period. addCommonPart() takes the bit out of the mode before it goes
        // to the drive.
        if ((fb.data.StartMode & AutData::wholeStartPosition) != 0)
            return fb.data.StartPositionWhole;
        const std::optional<i32> position = followed().toDrive(fb.data.StartPosition);
        return position ? std::optional{followed().startPosition(*position)} : std::nullopt;
    }

    Next common()
    {
        const CheckResult checked = checkSlave(Check::sameAxis);
        if (checked.error != Error::none)
            return defer(checked.error);
        const f32 reserved = fb.data.reserved;
        // Written as a negated range so that NaN is refused too: every comparison with NaN is
        // false, and the negation makes that an error.
        if (!(reserved >= -camTolerance && reserved <= camTolerance))
            return defer(Error::invalidInput);
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.forceValues();
        const WrittenMaster written = addCommonPart(list);
        // Tested between building and sending, so a list with a value that could not be converted
        // does not go out.
        if (!converted_)
            return defer(Error::invalidInput);
        // Sending also makes this block the owner of the automat data, on which the master check
        // in ready() depends.
        if (!list.sendAsOwner(id, {}))
            return endCall;
        noteWrittenMaster(axis, written);
        return nextCall(Step::awaitCommon);
    }

    // Lets a list be built in one go and its conversions be judged once at the end. The 0 for a
    // missing value is a filler: common() and writeState() both give up before sending when
    // converted_ is false.
    i32 checked(std::optional<i32> value)
    {
        converted_ = converted_ && value.has_value();
        return value.value_or(0);
    }

    WrittenMaster addCommonPart(AutomatList& list)
    {
        const AutData& data = fb.data;
        const MasterView source = followed();
        list.follow(masterParIdOnSlave(master, axis, data.MasterParID, fb.receive_idx));
        const i32 interval = checked(source.toDrive(data.StartInterval));
        list.common({masterStart(checked(startPosition())), startInterval(static_cast<u32>(interval))});
        i32 relative[autRelativeStartCount];
        for (u8 index = 0; index < autRelativeStartCount; ++index)
            relative[index] = checked(source.toDrive(data.RelativeStartPosition[index]));
        list.relativeStartPositions(relative);
        const f32 maxSpeed = source.rateToDrive(data.MaxMasterSpeed);
        list.common({startDistance(checked(source.toDrive(data.StartDistance))), maxMasterSpeed(maxSpeed),
                     startState(data.StartState)});
        list.additives(data.AdditiveMasterParID, data.AdditiveSlaveParID, true);
        list.common({slaveFactorSource(data.SlaveFactorParID), eventSource1(data.EventParID[0]),
                     eventSource2(data.EventParID[1]), eventSource3(data.EventParID[2]),
                     eventSource4(data.EventParID[3]), slaveLatchSource(data.SlaveLatchParID)});
        // What the running automat cannot take.
        if (!fb.active)
            list.common({startMode(static_cast<u8>(data.StartMode & ~AutData::wholeStartPosition))});
        return {fb.master_latched, data.MasterParID, maxSpeed};
    }

    Next awaitData(Step next)
    {
        // An error found here does not cut the wait short, since the list is still under way and
        // has to be polled to its end. The first error is kept, and the halt follows when the list
        // is done.
        const CheckResult checked = checkSlave(Check::sameAxis);
        if (checked.error != Error::none && fb.deferred_error == Error::none)
            fb.deferred_error = checked.error;
        switch (pollAutomatList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::refused: fb.state = 0; return fail(Error::abortedByOtherBlock);
        case ListOutcome::failed: return defer(Error::invalidInput);
        }
        if (fb.deferred_error != Error::none)
            return Step::halt;
        // The common part is written, so the states begin at 0. After a state the index stays, as
        // nextState() counts on from it.
        if (next == Step::writeState)
            fb.state = 0;
        return next;
    }

    Next writeState()
    {
        if (!require(checkSlave(Check::sameAxis)))
            return endCall;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.forceValues();
        const AutStateData& state = fb.data.State[fb.state];
        // Only selects the state. Its index enters the list together with the first value that is
        // due.
        list.state(fb.state, {});
        // State 0 gets its events and nothing else, and it is written whether or not it has a cam.
        // nextState() filters the later ones, so the test of Skip below matters for state 0.
        if (fb.state != 0)
            addStateValues(list, state);
        if (!fb.active && state.Skip == 0)
            for (u8 index = 0; index < autEventCount; ++index)
                addEvent(list, state.Event[index], index);
        if (!converted_)
            return defer(Error::invalidInput);
        if (!list.sendAsOwner(id, {}))
            return endCall;
        axis->coupling.master = fb.master_latched;
        return nextCall(Step::awaitState);
    }

    void addStateValues(AutomatList& list, const AutStateData& state)
    {
        // Distances of the master are converted by the source that this state follows, and
        // distances, speeds and accelerations of the slave by the slave's own units.
        const MasterView source = followedIn(state);
        const ModuloRec& units = axis->modulo;
        if (!fb.active)
            list.set(stateMasterSource(state.MasterParID));
        list.set(camIndex(state.CamIndex));
        list.set(masterFactor(state.MasterFactor));
        list.set(slaveFactor(state.SlaveFactor));
        if (!fb.active)
            list.set(compensation(state.CompMode));
        list.set(masterDistance(checked(source.toDrive(state.CompMasterDistance))));
        list.set(slaveDistance(checked(units.toDrive(state.CompSlaveDistance))));
        // A count of 0 is not sent, which leaves the value in the drive as it is. The limits below
        // are treated the same way when UseLimits is 0.
        if (state.RepeatCountInit != 0)
            list.set(repeatCountInit(state.RepeatCountInit));
        list.set(repeatCount(state.RepeatCount));
        list.set(entryDistance(checked(source.toDrive(state.EntryDistance))));
        if (state.UseLimits == 0)
            return;
        list.set(minMasterDistance(checked(source.toDrive(state.MinMasterDistance))));
        list.set(minSlaveDistance(checked(units.toDrive(state.MinSlaveDistance))));
        list.set(maxSlaveDistance(checked(units.toDrive(state.MaxSlaveDistance))));
        list.set(minSpeed(units.rateToDrive(state.MinSlaveSpeed)));
        list.set(maxSpeed(units.rateToDrive(state.MaxSlaveSpeed)));
        list.set(maxAccel1(units.rateToDrive(state.MaxSlaveAccel1)));
        list.set(maxAccel2(units.rateToDrive(state.MaxSlaveAccel2)));
        list.set(joltTime(state.JoltTime));
    }

    // An event of no type has nothing else.
    static void addEvent(AutomatList& list, const AutEventData& event, u8 index)
    {
        if (event.Type == AutEventType::none)
            list.event(index, {.type = event.Type});
        else
            list.event(index, {event.Type, event.Attribute, event.Action, event.NextState});
    }

    // One state a call, of those that are in use.
    Next nextState()
    {
        fb.Busy = true;
        // Starts from 0 after the common part, so the first state looked at here is 1. With cam
        // indices 3, 0 and 5 for states 1 to 3, state 1 is written, state 2 costs one call without
        // a list, and state 3 is written.
        ++fb.state;
        if (fb.state > lastState) {
            fb.state = 0;
            fb.DataInitialized = true;
            return Step::ready;
        }
        const AutStateData& state = fb.data.State[fb.state];
        return state.CamIndex != 0 && state.Skip == 0 ? Next{Step::writeState} : endCall;
    }

    // A plain signal or lock list has no command pending and passes from any state here. command()
    // refuses it separately for a coupled slave.
    bool mayCommandFrom(AxisState state) const
    {
        switch (pending()) {
        case AutCommand::end: return state == AxisState::camAutomat;
        case AutCommand::start: return mayStartAutomatFrom(state);
        case AutCommand::restart:
            return state == AxisState::standstill || received(fb.status_off) == raw(AutStatus::standby);
        case AutCommand::none: break;
        }
        return true;
    }

    Next command()
    {
        // Signals and the lock need neither the controller nor a reference, only commands that act
        // on the movement do.
        const bool moves = pending() != AutCommand::none;
        const CheckResult checked =
            checkSlave(moves ? Check::sameAxis | Check::controllerOn | Check::homed : Check::sameAxis);
        if (checked.error != Error::none)
            return defer(checked.error);
        if (checked.waiting)
            return endCall;
        if (fb.active || starts()) {
            if (axis.isIn(AxisState::errorStop))
                return fail(Error::driveError);
            if (starts() && axis.isIn(AxisState::stopping))
                return fail(Error::abortedByOtherBlock);
        }
        AutomatCommands list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (!mayCommandFrom(axis->state_word)) {
            // The command is dropped with the error, so that it does not remain pending.
            fb.command = 0;
            return fail(Error::movementNotAllowed);
        }
        const bool changes = fb.par_lock_due || fb.set_mask != 0 || fb.reset_mask != 0;
        if (changes && axis.isIn(AxisState::geared, AxisState::cammed)) {
            fb.par_lock_due = false;
            fb.set_mask = fb.reset_mask = 0;
            return fail(Error::wrongState);
        }
        if (starts())
            addEventStartOff(list, axis);
        if (fb.par_lock_due)
            list.lock(fb.par_lock_written);
        if (fb.reset_mask != 0)
            list.resetSignals(fb.reset_mask);
        if (fb.set_mask != 0)
            list.setSignals(fb.set_mask);
        if (pending() == AutCommand::end)
            list.halt(fb.deceleration);
        if (starts()) {
            // A start makes sense only with data that an automat block has written, whether this
            // one or another.
            if (!isAutomatBlock(axis->coupling.aut_data_owner))
                return fail(Error::automatNotInitialized);
            fb.deceleration = axis->modulo.rateToDrive(fb.Deceleration);
            // Nothing has been sent yet if start() declines. The due flags are still set, and the
            // whole list is built anew in the next call.
            if (pending() == AutCommand::restart)
                list.restart();
            else if (!list.start(fb.deceleration))
                return endCall;
        }
        if (!list.send(id, commandList(starts())))
            return endCall;
        // The flags fall only after the list has been accepted. Cleared before that, a send that
        // has to be repeated would lose the lock or the start.
        fb.par_lock_due = false;
        if (pending() == AutCommand::end)
            fb.stop_due = false;
        if (starts()) {
            fb.start_due = fb.restart_due = false;
            // This number marks the movement as the block's own. runsUnderBlock(), the
            // confirmation in awaitCommand() and awaitStandstill() all compare with it.
            fb.move_no = axis.claim(id, AxisState::camAutomat);
        }
        return nextCall(Step::awaitCommand);
    }

    Next awaitCommand()
    {
        const CheckResult checked = checkSlave(Check::sameAxis);
        if (checked.error != Error::none && fb.deferred_error == Error::none)
            fb.deferred_error = checked.error;
        fb.set_mask = fb.reset_mask = 0;
        // Locked before the poll, so that once the outcome is in hand nothing below has to end the
        // call and wait.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        // Kept aside because fb.command is cleared before the branches below still need to know
        // what was sent.
        const AutCommand command = pending();
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::refused: fb.command = 0; return fail(Error::abortedByOtherBlock);
        case ListOutcome::failed:
            fb.command = 0;
            if (fb.deferred_error == Error::none)
                fb.deferred_error = Error::driveError;
            return command == AutCommand::end ? Next{Step::awaitStandstill} : Next{Step::halt};
        }
        fb.command = 0;
        // The list is done, but another block or a fault may have taken the slave since the claim.
        // The error is then reported without a halt, which would hit a movement that is not the
        // block's.
        if (isAnyOf(command, AutCommand::start, AutCommand::restart) &&
            !axis.confirm(id, fb.move_no, AxisState::camAutomat))
            return fail(axis.isIn(AxisState::errorStop) ? Error::driveError : Error::abortedByOtherBlock);
        if (fb.deferred_error != Error::none)
            return Step::halt;
        if (command == AutCommand::end)
            return Step::awaitStandstill;
        fb.state = 0;
        return Step::ready;
    }

    Next halt()
    {
        fb.Busy = true;
        fb.state = 0;
        // Outside the automat there is nothing to halt, and afterHalt() goes straight on to the
        // kept error or to idle.
        if (!axis || !axis.isIn(AxisState::camAutomat))
            return afterHalt(false);
        AutomatCommands list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        fb.deceleration = scaledDeceleration();
        list.halt(fb.deceleration);
        return list.send(id, {.movement = true}) ? nextCall(Step::awaitHalt) : endCall;
    }

    Next awaitHalt()
    {
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        // Another block's list has come first, so the slave is left to it and its standstill is
        // not awaited.
        case ListOutcome::refused: fb.state = 0; return afterHalt(false);
        // The automat runs on, and the slave would never stand.
        case ListOutcome::failed: return fail(fb.deferred_error != Error::none ? fb.deferred_error : Error::driveError);
        }
        return Step::awaitStandstill;
    }

    // Another movement that has taken the slave meanwhile keeps its state.
    Next awaitStandstill()
    {
        fb.Busy = true;
        if (axis.isMoving()) {
            // While the number is still the block's own, the slave is just braking and the wait
            // goes on.
            if (axis->abort_cnt == fb.move_no)
                return endCall;
            return afterHalt(true);
        }
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        // The state changes only if it is still camAutomat, and the ownership is given up only
        // with it. Both happen under one lock, so no other holder of that lock sees one without
        // the other.
        if (axis.replace(AxisState::camAutomat, AxisState::standstill))
            axis.disown();
        return afterHalt(true);
    }

    Next afterHalt(bool backToReady)
    {
        // A kept error comes before all else. Without one, a Stop with Enable still true leads
        // back to ready, while a fallen Enable leads to idle.
        if (fb.deferred_error != Error::none)
            return fail(fb.deferred_error);
        if (backToReady && fb.Enable)
            return Step::ready;
        fb.Busy = false;
        fb.active = false;
        return Step::idle;
    }

    // Enable falling halts the slave, if the automat runs.
    Next holdFault()
    {
        fb.Busy = false;
        if (fb.Enable)
            return endCall;
        clearError();
        // Left set, the old error would be reported a second time by afterHalt() when the slave
        // stands.
        fb.deferred_error = Error::none;
        return Step::halt;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_AutControl(MC_QV_AutControl_typ* instance)
{
    mc::callBlock<mc::AutControl>(*instance, FbId::qvAutControl);
}
