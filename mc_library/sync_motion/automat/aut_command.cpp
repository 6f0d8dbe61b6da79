// Commands the cam automat of a slave and shows its status, which a BIT instance of the drive packs into one value that
// is read in every cycle. The edges of the command inputs become lists; a halt of a running automat waits until the
// slave stands.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/resources/pools.h"
#include "mc_library/sync_motion/automat/automat_list.h"
#include "mc_library/sync_motion/automat/commands.h"

#include <algorithm>
#include <array>

namespace vrd7::mc {
namespace {

// In each call beforeSteps looks for a lost axis, latches the edges and unpacks the status, run
// takes the steps, and afterSteps forms the outputs. A switch-on leads from idle through
// createBit, awaitBit and setUpReads to valid, where the block rests. From there latched inputs go
// through command and awaitCommand, or through halt, awaitHalt and awaitStandstill. Latches are
// cleared after their list has gone out, so a step that gets no list can run again in the next
// call. An error that must wait for a halt is kept in deferred_error.
enum class AutCommandStep : u8 {
    idle = 0,
    createBit = 1,
    awaitBit = 2,
    setUpReads = 6,
    valid = 10,
    command = 11,
    awaitCommand = 12,
    halt = 20,
    awaitHalt = 21,
    awaitStandstill = 22,
    aborted = 200,
    error = errorStep
};

// The command inputs, in the order of the latches.
enum class Input : u8 {
    // The values index fb.latched and the arrays of inputs() and previous(), so all of them must
    // keep the same order. The gaps make room for four signals each: setSignal1 is 2, resetSignal1
    // is 6, restart 10, endAutomat 11 and setParLock 12, which makes 13 inputs.
    start,
    stop,
    setSignal1,
    resetSignal1 = setSignal1 + 4,
    restart = resetSignal1 + 4,
    endAutomat,
    setParLock,
};

inline constexpr u8 inputCount = raw(Input::setParLock) + 1;
inline constexpr u8 signalCount = 4;

// A ParLock above this is refused in command() before the list is sent.
constexpr u8 highestParLock = raw(AutParLock::onTransition);

// What the BIT instance gathers from the automat: a byte each, masked and shifted to its place in the result.
constexpr i32 byteMask = 0xFF;
// Each shift serves twice, as an operand of the BIT instance in createBit() and for unpacking in
// readStatus(), so the two sides cannot drift apart.
constexpr i32 stateShift = 8;
constexpr i32 camTypeShift = 16;

struct CommandAutomat : Block<MC_QV_AutCommand_typ, AutCommandStep> {
    // beforeSteps() does the check for a lost axis, because it depends on the block's own state.
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    void beforeSteps()
    {
        // Taken before the steps change int_valid. latchEdges() and followInputs() thus agree
        // within a call on whether the inputs count, even in the call in which the block becomes
        // valid or fails.
        wasValid_ = fb.int_valid && fb.int_ErrorID == Error::none;
        // A loss is reported while the block works, was valid or already shows this error. An idle
        // block stays silent, and an aborted one keeps its CommandAborted.
        if (!fb.int_aborted && axis && axis.isLost() &&
            (fb.int_busy || wasValid_ || fb.int_ErrorID == Error::communicationLost)) {
            fb.int_busy = fb.int_valid = false;
            failQuietly(Error::communicationLost);
            return;
        }
        if (!wasValid_)
            return;
        latchEdges();
        // While no automat block owns the slave's automat data, nothing is unpacked and the status
        // outputs keep their last values.
        if (fb.int_valid && isAutomatBlock(axis->coupling.aut_data_owner))
            readStatus();
    }

    void afterSteps()
    {
        // An error hides every other output, while the internal flags may still be set.
        const bool failed = fb.int_ErrorID != Error::none;
        fb.Valid = fb.int_valid && !failed;
        fb.Busy = fb.int_busy && !failed;
        fb.CommandAborted = fb.int_aborted && !failed;
        fb.AutActive = fb.active && !failed;
        fb.AutStandby = fb.standby && !failed;
        fb.ParLockDone = fb.lock_done && !failed;
        fb.NoCam = fb.no_cam && !failed;
        fb.CamActive = fb.cam_active && !failed;
        fb.ActualStateIndex = failed ? u8{0} : fb.state_index;
        fb.ActualCamIndex = failed ? u16{0} : fb.cam_index;
        // Comes after the steps, since the last step decides whether all inputs are followed.
        followInputs();
    }

    Next run(Step step)
    {
        // A changed Slave is taken up only once no list of the block is under way.
        const bool outstanding = isAnyOf(step, Step::awaitCommand, Step::awaitHalt);
        // The steps can be entered several times in one call, and begun_ limits this test to the
        // first entry. A deferred error already on its way is not replaced by axisChanged.
        if (!begun_ && fb.int_valid && !outstanding && fb.Slave != fb.axis_latched && fb.int_ErrorID == Error::none &&
            fb.deferred_error == Error::none) {
            begun_ = true;
            releaseParList(axis, fb.list_ticket);
            return defer(Error::axisChanged);
        }
        begun_ = true;
        switch (step) {
        case Step::idle: return idle();
        case Step::createBit: return createBit();
        case Step::awaitBit: return awaitBit();
        case Step::setUpReads: return setUpReads();
        case Step::valid: return valid();
        case Step::command: return command();
        case Step::awaitCommand: return awaitCommand();
        case Step::halt: return halt();
        case Step::awaitHalt: return awaitHalt();
        case Step::awaitStandstill: return awaitStandstill();
        case Step::aborted: return holdAborted();
        case Step::error: return holdFault();
        }
        return endCall;
    }

    bool begun_ = false;    // in this call
    bool wasValid_ = false; // as the last call left the output

private:
    // The inputs by their latches.
    std::array<bool, inputCount> inputs() const
    {
        // The order is that of Input; a new input needs its place here, in previous() and in the
        // enum alike.
        return {fb.Start,      fb.Stop,         fb.SetSignal1,   fb.SetSignal2,   fb.SetSignal3,
                fb.SetSignal4, fb.ResetSignal1, fb.ResetSignal2, fb.ResetSignal3, fb.ResetSignal4,
                fb.Restart,    fb.EndAutomat,   fb.SetParLock};
    }

    std::array<bool*, inputCount> previous()
    {
        return {&fb.start_mem,           &fb.stop_mem,
                &fb.set_signal_mem[0],   &fb.set_signal_mem[1],
                &fb.set_signal_mem[2],   &fb.set_signal_mem[3],
                &fb.reset_signal_mem[0], &fb.reset_signal_mem[1],
                &fb.reset_signal_mem[2], &fb.reset_signal_mem[3],
                &fb.restart_mem,         &fb.end_mem,
                &fb.par_lock_mem};
    }

    bool& latch(Input input) { return fb.latched[raw(input)]; }
    bool latched(Input input) const { return fb.latched[raw(input)]; }
    // Reaches the latch of one of four signals, with signal counted from 0: resetSignal1 and 2
    // give index 8, which is ResetSignal3.
    bool& latch(Input first, u8 signal) { return fb.latched[raw(first) + signal]; }
    bool latched(Input first, u8 signal) const { return fb.latched[raw(first) + signal]; }

    // Latches collect edges in every step while the block is valid, so an edge that comes during
    // awaitCommand or a halt is not lost but taken when valid() is reached again.
    void latchEdges()
    {
        const auto now = inputs();
        const auto before = previous();
        for (u8 index = 0; index < inputCount; ++index)
            if (now[index] && !*before[index])
                fb.latched[index] = true;
        // The value is taken at the edge. A later change of ParLock does not alter a command that
        // still waits for its list.
        if (fb.SetParLock && !fb.par_lock_mem)
            fb.par_lock = fb.ParLock;
    }

    // A block that was valid, or has ended, follows every input; any other forgets only those that have fallen. So an
    // input that is TRUE when the block becomes valid counts as an edge in the next call.
    void followInputs()
    {
        const auto now = inputs();
        const auto before = previous();
        const bool all = isAnyOf(Step{fb.step}, Step::aborted, Step::error) || wasValid_;
        for (u8 index = 0; index < inputCount; ++index) {
            if (all)
                *before[index] = now[index];
            else if (fb.Enable && !now[index])
                *before[index] = false;
        }
    }

    // So that an input held TRUE as Enable rises counts as an edge once the block is valid, at every switch-on.
    void forgetInputs()
    {
        for (bool* before : previous())
            *before = false;
    }

    // Takes the value apart as createBit() had it put together. With 0x00020503 the status is 3,
    // the state index 5 and the cam type 2. The cam index does not go through the BIT instance but
    // is read on its own as 16 bits.
    void readStatus()
    {
        const CyclicData& cyclic = axis.channel().cyclic;
        fb.packed = cyclic.received<u32>(fb.packed_off);
        fb.status = static_cast<u8>(fb.packed);
        fb.cam_type = static_cast<u8>(fb.packed >> camTypeShift);
        // An idle automat has no state and no cam, so NoCam is FALSE here too, although the cam
        // type may be 0. ParLockDone is left as it is.
        if (fb.status == raw(AutStatus::idle)) {
            fb.active = fb.standby = fb.no_cam = fb.cam_active = false;
            fb.state_index = 0;
            fb.cam_index = 0;
            return;
        }
        fb.state_index = static_cast<u8>(fb.packed >> stateShift);
        fb.cam_index = cyclic.received<u16>(fb.cam_index_off);
        fb.no_cam = fb.cam_type == 0;
        fb.cam_active = fb.cam_type != 0;
        // Any other status leaves AutStandby and AutActive as they were.
        if (fb.status == raw(AutStatus::standby)) {
            fb.standby = true;
            fb.active = false;
        } else if (fb.status == raw(AutStatus::active)) {
            fb.active = true;
            fb.standby = false;
        }
    }

    void clearStatus()
    {
        fb.active = fb.standby = fb.lock_done = fb.no_cam = fb.cam_active = false;
        fb.state_index = 0;
        fb.cam_index = 0;
    }

    // The slave is halted first, if the automat runs.
    Next defer(Error error)
    {
        // If no automat runs, halt() turns this into the block's error without sending a list. If
        // Enable has fallen, the block goes to idle instead, which clears the deferred error
        // unshown.
        fb.deferred_error = error;
        return Step::halt;
    }

    Next failWith(Error error)
    {
        fb.int_busy = fb.int_valid = false;
        return fail(error);
    }

    // Ends the block with CommandAborted because something else has taken the slave. No halt is
    // sent, as that would stop a movement that is no longer the block's.
    Next lose()
    {
        fb.int_busy = fb.int_valid = false;
        fb.starting = fb.lock_pending = false;
        return abort(Step::aborted);
    }

    // Runs in every call while Enable is FALSE, so each switch-on begins without latches, status
    // or deferred errors from the time before.
    Next idle()
    {
        fb.int_valid = fb.int_busy = fb.int_aborted = false;
        clearStatus();
        forgetInputs();
        std::ranges::fill(fb.latched, false);
        fb.set_mask = fb.reset_mask = 0;
        fb.starting = fb.watching = fb.lock_pending = false;
        fb.deferred_error = Error::none;
        if (!fb.Enable || !start())
            return endCall;
        fb.int_busy = true;
        if (!require(check(Check::initialised)))
            return endCall;
        // The deceleration is converted here only. Start and every later halt use this value, so a
        // changed Deceleration input takes effect at the next switch-on that passes through idle.
        fb.deceleration = axis->modulo.rateToDrive(fb.Deceleration);
        CopyDecelLimit(axis, fb.deceleration);
        return Step::createBit;
    }

    // All instances of the block on the channel share one BIT instance. Every switch-on creates and wires it anew, and
    // leaves its created flag alone.
    Next createBit()
    {
        if (!fb.Enable)
            return Step::idle;
        // The list is obtained before the instance is claimed. If either is busy, the step ends
        // without a change and tries again in the next call.
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        u16 first = 0;
        const ZknClaim claims[] = {{ZknType::bit, 1, {id}, &first}};
        const ClaimResult claimed = claimInstances(axis, claims);
        if (claimed.outcome == ClaimOutcome::busy)
            return endCall;
        if (claimed.outcome == ClaimOutcome::refused)
            return failWith(claimed.error);
        fb.bit_slot = static_cast<i16>(first);
        const DriveFb bit{axis, ZknType::bit, first};
        const McParIdTab& ids = axis.parIds();
        bit.createAnyway(list, ParId::bitMode);
        // Three inputs, each with a mask as operand A and a shift as operand B: the status stays
        // in bits 0 to 7, the state index goes to bits 8 to 15 and the cam type to bits 16 to 23.
        // A state index of 5 contributes 0x500.
        list.add(bit[ParId::bitInput1], ids.autStatus);
        list.add(bit[ParId::bitInput2], ids.autActualState);
        list.add(bit[ParId::bitInput3], ids.autActualCamType);
        list.add(bit[ParId::bitOperandA1], byteMask);
        list.add(bit[ParId::bitOperandB1], i32{0});
        list.add(bit[ParId::bitOperandA2], byteMask);
        list.add(bit[ParId::bitOperandB2], stateShift);
        list.add(bit[ParId::bitOperandA3], byteMask);
        list.add(bit[ParId::bitOperandB3], camTypeShift);
        list.add(bit[ParId::bitMode], u16{4});
        return list.send(id, {.reserved = true}) ? nextCall(Step::awaitBit) : endCall;
    }

    // Enable is not looked at here. If it falls while the list is under way, valid() notices it
    // once the setup is complete.
    Next awaitBit()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return Step::setUpReads;
        case ListOutcome::failed:
        case ListOutcome::refused: break;
        }
        return failWith(Error::invalidInput);
    }

    Next setUpReads()
    {
        // The offsets found here are what readStatus() reads from, so int_valid may be set only
        // after the setup is done. Four bytes are asked for the packed value and two for the cam
        // index.
        const DriveFb bit{axis, ZknType::bit, static_cast<u8>(fb.bit_slot)};
        const SetupResult setup = CyclicReadInit(*this, {{bit[ParId::bitResult1], 4, &fb.packed_off},
                                                         {axis.parIds().autActualCamIndex, 2, &fb.cam_index_off}});
        switch (setup.outcome) {
        case SetupOutcome::done: fb.int_valid = true; return Step::valid;
        case SetupOutcome::failed: return failWith(setup.error);
        case SetupOutcome::withdrawn:
        case SetupOutcome::restarted: return Step::idle;
        default: return endCall;
        }
    }

    // Stop and EndAutomat are left out because, when they come alone, they go to halt(). Together
    // with another command they pass through command(), which finds the conflicts.
    bool isCommandLatched() const
    {
        for (u8 index = 0; index < inputCount; ++index)
            if (!isAnyOf(Input{index}, Input::stop, Input::endAutomat) && fb.latched[index])
                return true;
        return false;
    }

    // Without Enable the automat is halted, if it runs.
    Next disable()
    {
        // With int_valid FALSE the next calls latch no edges, while int_busy stays set until the
        // halt is over.
        fb.int_valid = false;
        clearStatus();
        return Step::halt;
    }

    Next valid()
    {
        if (!fb.Enable)
            return disable();
        // Set by a start or restart of this block. The fault is tested first, so that a drive
        // error is reported as such and not as an abort.
        if (fb.watching) {
            if (axis.isIn(AxisState::errorStop))
                return failWith(Error::driveError);
            // move_no is the number the block received when it claimed the slave. A different
            // count means that another movement has claimed it since.
            if (axis->abort_cnt != fb.move_no)
                return lose();
        }
        // ParLockDone stays TRUE until SetParLock has fallen; par_lock_mem holds the input as the
        // last call left it.
        if (!fb.par_lock_mem)
            fb.lock_done = false;
        if (isCommandLatched())
            return Step::command;
        if (latched(Input::stop) || latched(Input::endAutomat))
            return Step::halt;
        return endCall;
    }

    // Edges that exclude each other.
    bool conflicts() const
    {
        // Start, Stop, Restart and EndAutomat exclude one another in every pair. A signal
        // conflicts only with itself: SetSignal1 with ResetSignal2 is allowed, SetSignal1 with
        // ResetSignal1 is not.
        const bool starts = latched(Input::start);
        const bool restarts = latched(Input::restart);
        const bool stops = latched(Input::stop);
        const bool ends = latched(Input::endAutomat);
        bool signals = false;
        for (u8 signal = 0; signal < signalCount; ++signal)
            signals = signals || (latched(Input::setSignal1, signal) && latched(Input::resetSignal1, signal));
        return (starts && (stops || restarts || ends)) || (restarts && (stops || ends)) || (stops && ends) || signals;
    }

    // Signal 1 is bit 0, so signals 1 and 3 together give the mask 5.
    u8 maskOf(Input first) const
    {
        u8 mask = 0;
        for (u8 signal = 0; signal < signalCount; ++signal)
            if (latched(first, signal))
                mask = static_cast<u8>(mask | 1U << signal);
        return mask;
    }

    // Puts all latched commands into one list. Up to the send nothing of the block's state
    // changes, so the step can be repeated from the top; edges that arrive meanwhile join the same
    // list and are checked with the others.
    Next command()
    {
        if (!fb.Enable)
            return disable();
        if (conflicts())
            return defer(Error::simultaneousCommands);
        // A start in the wrong state fails at once, whereas a restart in the wrong state goes
        // through halt(), so a running automat is stopped before the error shows.
        if (latched(Input::start) && !mayStartAutomatFrom(axis->state_word))
            return failWith(Error::wrongState);
        if (latched(Input::restart) && !latched(Input::start) && !axis.isIn(AxisState::standstill))
            return defer(Error::wrongState);
        const u8 setMask = maskOf(Input::setSignal1);
        const u8 resetMask = maskOf(Input::resetSignal1);
        // Signals are refused while the slave follows by gearing, a cam or cam positioning.
        if ((setMask | resetMask) != 0 && axis.isIn(AxisState::geared, AxisState::cammed, AxisState::camPositioning))
            return failWith(Error::wrongState);
        AutomatCommands list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const bool owned = isAutomatBlock(axis->coupling.aut_data_owner);
        if (latched(Input::start)) {
            if (!owned)
                return defer(Error::automatNotInitialized);
            addEventStartOff(list, axis);
            if (!list.start(fb.deceleration))
                return endCall;
        }
        // A virtual axis is halted with the block's deceleration, a real one gets the automat's
        // own end.
        if (latched(Input::endAutomat)) {
            if (axis.isVirtual())
                list.halt(fb.deceleration);
            else
                list.end();
        }
        if (latched(Input::restart)) {
            if (!owned)
                return defer(Error::automatNotInitialized);
            list.restart();
        }
        if (latched(Input::setParLock)) {
            if (fb.par_lock > highestParLock)
                return defer(Error::invalidInput);
            list.lock(fb.par_lock);
        }
        if (setMask != 0)
            list.setSignals(setMask);
        if (resetMask != 0)
            list.resetSignals(resetMask);
        const bool starts = latched(Input::start) || latched(Input::restart);
        if (!list.send(id, commandList(starts || latched(Input::endAutomat))))
            return endCall;
        // The slave is claimed only once the list is out, so a failed send leaves no claim behind.
        // awaitCommand() confirms the claim when the list is done.
        if (starts) {
            fb.move_no = axis.claim(id, AxisState::camAutomat);
            fb.starting = fb.watching = true;
        }
        // After an end another movement may take the slave without the block reporting an abort.
        if (latched(Input::endAutomat))
            fb.watching = false;
        // ParLockDone must wait until the list has been carried out, so the request is only noted
        // here.
        fb.lock_pending = latched(Input::setParLock);
        // A Stop that came with them is still to be taken.
        for (const Input input : {Input::start, Input::endAutomat, Input::restart, Input::setParLock})
            latch(input) = false;
        for (u8 signal = 0; signal < signalCount; ++signal)
            latch(Input::setSignal1, signal) = latch(Input::resetSignal1, signal) = false;
        return nextCall(Step::awaitCommand);
    }

    // Polls under the axis record's lock, since the state confirmed below must not change in
    // between. If the lock is taken, the next call tries again.
    Next awaitCommand()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        // The list may have held a start, so the slave goes through halt() before driveError is
        // shown.
        case ListOutcome::failed: fb.starting = fb.lock_pending = false; return defer(Error::driveError);
        case ListOutcome::refused: return lose();
        }
        fb.lock_done = fb.lock_done || fb.lock_pending;
        fb.lock_pending = false;
        if (fb.starting) {
            fb.starting = false;
            // The claim can have been overtaken between sending and completion. A slave in
            // errorStop then means a drive error, anything else an abort.
            if (!axis.confirm(id, fb.move_no, AxisState::camAutomat))
                return axis.isIn(AxisState::errorStop) ? failWith(Error::driveError) : lose();
        }
        return Step::valid;
    }

    // Reached from valid() for Stop or EndAutomat, from disable(), from defer() and from
    // holdFault(). Without a running automat it only decides where the block goes next, and Enable
    // comes first in that order.
    Next halt()
    {
        const bool running = axis.isIn(AxisState::camAutomat);
        if (!running) {
            if (!fb.Enable)
                return Step::idle;
            if (fb.deferred_error != Error::none) {
                fb.watching = false;
                return failWith(fb.deferred_error);
            }
            if (fb.int_aborted) {
                fb.watching = false;
                return Step::aborted;
            }
            // A Stop with no automat running is an error, not a command that is already fulfilled.
            if (latched(Input::stop))
                return failWith(Error::wrongState);
            if (latched(Input::endAutomat)) {
                if (plcopenState(axis->state_word) == AxisState::synchronizedMotion)
                    return failWith(Error::wrongState);
                // command() sends the end to a real axis even though the automat does not run. For
                // a virtual axis there is nothing to send, so the edge is dropped.
                if (axis.isReal())
                    return Step::command;
                latch(Input::endAutomat) = false;
                return Step::valid;
            }
            return Step::valid;
        }
        // The halt goes out in spite of the conflict; the error follows when the slave stands.
        if (conflicts())
            fb.deferred_error = Error::simultaneousCommands;
        AutomatCommands list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.halt(fb.deceleration);
        if (latched(Input::endAutomat) && axis.isReal())
            list.end();
        if (!list.send(id, commandList(true)))
            return endCall;
        // The halt ends the watch in valid(), but move_no is kept, as awaitStandstill() and
        // runsUnderBlock() still compare with it.
        fb.watching = false;
        latch(Input::stop) = latch(Input::endAutomat) = false;
        return nextCall(Step::awaitHalt);
    }

    Next awaitHalt()
    {
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return Step::awaitStandstill;
        case ListOutcome::refused: return lose();
        case ListOutcome::failed: break;
        }
        // The automat runs on, and the slave would never stand.
        return failWith(fb.deferred_error != Error::none ? fb.deferred_error : Error::driveError);
    }

    Next awaitStandstill()
    {
        if (axis.isMoving()) {
            // While the slave moves under the block's own number it is still braking. Under
            // another number it moves for someone else and would not come to rest for this block,
            // so the wait ends as a takeover.
            if (axis->abort_cnt == fb.move_no)
                return endCall;
            return afterHalt(true);
        }
        {
            const LockGuard record{axis->lockMcObj};
            if (!record)
                return endCall;
            // The state becomes standstill only if it is still camAutomat. A fault or another
            // movement that has set its own state meanwhile is not overwritten, and ownership is
            // given up only together with the change.
            if (axis.replace(AxisState::camAutomat, AxisState::standstill))
                axis.disown();
        }
        return afterHalt(false);
    }

    // Enable comes first, then the deferred error, then the abort. A takeover during a halt caused
    // by an error therefore shows that error and not CommandAborted.
    Next afterHalt(bool takenOver)
    {
        if (!fb.Enable) {
            fb.int_busy = fb.int_valid = false;
            return Step::idle;
        }
        if (fb.deferred_error != Error::none)
            return failWith(fb.deferred_error);
        if (takenOver || fb.int_aborted)
            return fb.int_aborted ? Next{Step::aborted} : lose();
        // Enable may have fallen and risen again meanwhile: the reads are still there, and the block is switched on
        // anew, so that an input held TRUE through the halt counts as an edge as at every switch-on.
        if (!fb.int_valid)
            forgetInputs();
        fb.int_valid = true;
        return Step::valid;
    }

    Next holdAborted()
    {
        // The abort is shown until Enable falls; the next switch-on then begins at idle.
        fb.int_valid = fb.int_busy = fb.watching = false;
        clearStatus();
        if (fb.Enable)
            return endCall;
        fb.int_aborted = false;
        return Step::idle;
    }

    // Without Enable an automat that still runs under the block, as after a halt that the drive refused, is halted
    // anew; the block is idle once the halt is done, or another stop, a fault or another movement has ended it.
    Next holdFault()
    {
        fb.int_busy = fb.int_valid = false;
        if (fb.Enable)
            return endCall;
        clearError();
        fb.deferred_error = Error::none;
        fb.int_aborted = false;
        if (!runsUnderBlock())
            return Step::idle;
        // The error has just been cleared, so Busy shows that the block is still at work on the
        // halt.
        fb.int_busy = true;
        return Step::halt;
    }

    // Both conditions are needed: the state alone could belong to an automat that another block
    // has started since. The axis is tested first because a block can fail without having one.
    bool runsUnderBlock() const { return axis && axis.isIn(AxisState::camAutomat) && axis->abort_cnt == fb.move_no; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_AutCommand(MC_QV_AutCommand_typ* instance)
{
    // The automat object is built anew for each call, so begun_ and wasValid_ start FALSE;
    // whatever must outlast a call has to lie in the instance.
    mc::callBlock<mc::CommandAutomat>(*instance, FbId::qvAutCommand);
}
