/*
 * Homes an axis, restores its position from a stored endless record, or shifts its period alone. A
 * rising edge latches the mode and the position; choose turns the mode into drive parameters and
 * picks the path, and the later steps send a command or a read request and poll for its answer in
 * the calls that follow. The axis is put into Homing and seized before the wait for the drive, and
 * each waiting call first checks that this claim still holds. The record of an endless position is
 * written before `home_done` is published, both under the lock of the axis.
 */
#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/core/homing/encoders.h"
#include "mc_library/core/homing/multi_turn.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "shared/hand_over.h"

#include <vrd7/homing.h>

namespace vrd7::mc {
namespace {

// Stands for a parameter that choose leaves as the axis has it.
constexpr std::nullopt_t unchanged = std::nullopt;
constexpr u8 withoutPulse = 0;
constexpr u8 withPulse = 1;

// What a mode writes into the homing parameters of the axis.
struct ModeRow {
    std::optional<u8> driveMode;
    std::optional<u8> option;
    bool staysInPeriod; // Position may not exceed the period
};

// Nothing comes back for a mode outside the enumeration, which an input of the PLC program can
// hold; choose reports that as invalidInput.
std::optional<ModeRow> rowOf(HomingMode mode, const McObj& obj)
{
    using namespace driveHoming;
    switch (mode) {
    case HomingMode::asInitialised: return ModeRow{obj.home_mode_init, obj.home_option_init, false};
    case HomingMode::direct: return ModeRow{direct, withoutPulse, true};
    case HomingMode::switchGate: return ModeRow{switchGate, withoutPulse, true};
    case HomingMode::endSwitch: return ModeRow{endSwitch, withoutPulse, true};
    case HomingMode::absolute: return ModeRow{absolute, withoutPulse, false};
    case HomingMode::referencePulse: return ModeRow{direct, withPulse, true};
    // The flag is added to the mode byte: 0x05 | 0x80 gives 0x85 here, and 0x07 | 0x80 gives 0x87
    // for the distance-coded mode.
    case HomingMode::absoluteCorrected: return ModeRow{u8{absolute | corrected}, withoutPulse, false};
    case HomingMode::periodOnly: return ModeRow{unchanged, unchanged, true};
    case HomingMode::referenceSwitch: return ModeRow{referenceSwitch, withoutPulse, true};
    case HomingMode::distanceCoded: return ModeRow{distanceCoded, withPulse, false};
    case HomingMode::distanceCodedCorrected: return ModeRow{u8{distanceCoded | corrected}, withPulse, false};
    // Neither gets its drive mode from here: a restore sets it in startRestore, and axisParameters
    // starts with what the axis already holds.
    case HomingMode::restore:
    case HomingMode::axisParameters: return ModeRow{unchanged, unchanged, false};
    case HomingMode::blockTorque: return ModeRow{blockTorque, unchanged, true};
    case HomingMode::blockLag: return ModeRow{blockLag, unchanged, true};
    }
    return std::nullopt;
}

// Asked of the mode byte in the axis, not of the block's input, so asInitialised and
// axisParameters are judged by the drive mode they end up with.
bool worksWithoutController(u8 driveMode)
{
    using namespace driveHoming;
    return isAnyOf(driveMode, direct, absolute, distanceCoded, absolute | corrected, distanceCoded | corrected);
}

// A homing:  choose, startHoming, awaitHoming, and with an endless position readEncoder, awaitEncoder.
// A restore: choose, readEncoder, awaitEncoder, startRestore, awaitRestore.
// A start whose answer was lost: haltLostStart, awaitLostStart, then the error.
enum class HomeStep : u8 {
    idle,
    awaitAxis,
    choose,
    startHoming,
    awaitHoming,
    readEncoder,
    awaitEncoder,
    startRestore,
    awaitRestore,
    // The path for periodOnly, which follows choose directly; neither of its steps seizes the
    // axis.
    shiftPeriod,
    awaitShift,
    ended,
    haltLostStart,
    awaitLostStart,
    error = errorStep,
};

struct Home : Block<MC_Home_typ, HomeStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        if (!isAnyOf(step, Step::idle, Step::ended, Step::error)) {
            fb.Busy = true;
            // A new owner of the axis ends this block as aborted. Before the axis is seized there
            // is no claim to lose, and isAxisTaken makes the check instead.
            if (fb.has_axis && !ownsAxis())
                return yield();
        }
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        // A new edge sends such a step back to idle, which latches the new inputs. awaitEncoder
        // and awaitShift take no edge, since they must first collect the answer for which the list
        // ticket is held.
        case Step::awaitAxis: return newEdge() ? Step::idle : awaitAxis();
        case Step::choose: return choose();
        case Step::startHoming: return newEdge() ? Step::idle : startHoming();
        case Step::awaitHoming:
        case Step::awaitRestore: return awaitDrive();
        case Step::readEncoder: return readEncoder();
        case Step::awaitEncoder: return awaitEncoder();
        case Step::startRestore: return newEdge() ? Step::idle : startRestore();
        case Step::shiftPeriod: return shiftPeriod();
        case Step::awaitShift: return awaitShift();
        case Step::ended: return holdResult();
        case Step::haltLostStart:
        case Step::awaitLostStart: return haltLostStart();
        // Goes to idle once Execute has fallen or risen anew, but not before afterSteps has given
        // the axis back.
        case Step::error: return fb.has_axis || (fb.Execute && !newEdge()) ? endCall : Step::idle;
        }
        return endCall;
    }

    // After an error, the block stays in its error step until it has given the axis back.
    void afterSteps()
    {
        // Decided only at an end or an error: while a restore is still under way, its start may
        // yet go out and replace the old reference.
        if (fb.reference_stands && isAnyOf(Step{fb.step}, Step::ended, Step::error))
            resumeBookkeeping();
        if (fb.step != errorStep || !fb.has_axis)
            return;
        // If another block owns the axis by now, only the flag is dropped, since giving the axis
        // back would change the state under its new owner. If the lock is not free, `has_axis`
        // stays set and the next call tries again.
        if (!ownsAxis()) {
            fb.has_axis = false;
        } else if (const LockGuard record{axis->lockMcObj}; record) {
            giveAxisBack();
            axis->pos_hold = false; // no end of a homing will set the position going again
        }
    }

private:
    Next begin()
    {
        // A new edge must not leave one axis in Homing for the sake of another.
        if ((fb.has_axis && !require(Check::sameAxis)) || !start())
            return endCall;
        // A homing of this block may be replaced by a new one while it runs. A mere shift of the
        // period may not, as it would leave the drive's homing without a block that waits for it.
        const bool startsOver = ownsAxis() && axis.isIn(AxisState::homing) && fb.HomingMode != HomingMode::periodOnly;
        if (axis->state_word > AxisState::standstill && !startsOver)
            return fail(Error::movementNotAllowed);
        fb.mode_latched = fb.HomingMode;
        fb.position_latched = fb.Position;
        return Step::awaitAxis;
    }

    Next awaitAxis()
    {
        if (!awaitInit())
            return endCall;
        const std::optional<i32> position = axis->modulo.toDrive(fb.position_latched);
        if (!position)
            return fail(Error::invalidInput);
        fb.drive_position = *position;
        return Step::choose;
    }

    Next choose()
    {
        if (isAxisTaken())
            return giveWay();
        const std::optional<ModeRow> row = rowOf(fb.mode_latched, *axis);
        // With a period of zero there is nothing to shift.
        if (!row || (fb.mode_latched == HomingMode::periodOnly && period() == 0))
            return fail(Error::invalidInput);
        // Only an excess counts: with a period of 3600, a position of 3600 passes and 3601 is
        // refused.
        if (row->staysInPeriod && period() != 0 && fb.position_latched > static_cast<f32>(period()))
            return fail(Error::targetOutsidePeriod);
        // Written after the checks above, so that a mode or position refused there leaves the
        // parameters of the axis untouched.
        homing().mode = row->driveMode.value_or(homing().mode);
        homing().option = row->option.value_or(homing().option);
        if (isRestore())
            return checkRecord();
        return fb.mode_latched == HomingMode::periodOnly ? Step::shiftPeriod : Step::startHoming;
    }

    Next checkRecord()
    {
        // The null test comes first, so a restore without a registered record ends in the same
        // error as one with a damaged record.
        endless().endless_valid = endless().endless_rec != nullptr && restore(*endless().endless_rec);
        if (!endless().endless_valid)
            return fail(Error::permanentMemoryInvalid);
        if (axis.hasEncoder())
            return Step::readEncoder;
        // Without an encoder, readEncoder is skipped, and with it the place where a restore seizes
        // the axis. It has to happen here, because startRestore relies on it.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        return takeAxis() ? Step::startRestore : giveWay();
    }

    Next startHoming()
    {
        if (isAxisTaken())
            return giveWay();
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        // With axisParameters, the position in the axis is kept too, and the start command is the
        // one for parameters as they stand.
        const bool asTheyStand = fb.mode_latched == HomingMode::axisParameters;
        if (axis.isVirtual() && !asTheyStand &&
            !isAnyOf(fb.mode_latched, HomingMode::asInitialised, HomingMode::direct))
            return fail(Error::invalidInput);
        if (axis.isReal() && !axis.isControllerOn() && !worksWithoutController(homing().mode))
            return fail(Error::controllerOff);
        // Held from the position through the command to the change of state, so that others who
        // take this lock see either no homing or one with its owner.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!asTheyStand)
            homing().position = fb.drive_position;
        if (McNcaction(axis, ncHOMING, asTheyStand ? ncINIT_START : ncSTART, id) != Status::ok)
            return endCall;
        fb.reference_stands = false;
        return takeAxis() ? nextCall(Step::awaitHoming) : giveWay();
    }

    // The order of the tests matters. A homed axis counts as success before any error is looked
    // at, and a start without an answer must reach the stop in haltLostStart before an error
    // record can end the block while the drive may still be homing.
    Next awaitDrive()
    {
        if (!require(Check::sameAxis))
            return endCall;
        if (newEdge())
            return Step::idle;
        if (axis.isHomed())
            return homed();
        if (observe(axis.config().homing_status_request) == HomingStatusRequest::unanswered)
            return Step::haltLostStart;
        if (hasDriveGivenUp()) {
            enterErrorStop(axis);
            return fail(Error::homingNotPossible);
        }
        // Refused, or overtaken by a stop: the error record that told of a refusal may be gone by now, after a reset.
        if (observe(axis.config().homing_status_request) == HomingStatusRequest::notStarted)
            return fail(Error::homingNotPossible);
        return endCall;
    }

    // The drive may have taken the start and be homing: the block keeps the axis in Homing until a stop has brought it
    // to rest, and shows the failure only then. Which of the two steps it is in says whether the stop is out.
    Next haltLostStart()
    {
        UnansweredHalt halt = Step{fb.step} == Step::awaitLostStart ? UnansweredHalt::stopSent : UnansweredHalt::none;
        if (haltAfterLostAnswer(axis, halt, id))
            return fail(Error::homingNotPossible);
        return nextCall(halt == UnansweredHalt::stopSent ? Step::awaitLostStart : Step::haltLostStart);
    }

    // Between the drive's homing and `homed`, the manager reads the results: an older error record is no failure then.
    // Results that the manager could not read never come, whether or not the error that says so is still shown.
    bool hasDriveGivenUp() const
    {
        const HomingStatusRequest results = observe(axis.config().homing_status_request);
        const bool resultsComing = isAnyOf(results, HomingStatusRequest::due, HomingStatusRequest::reading);
        const bool resultsLost = results == HomingStatusRequest::unreadable && !isRestore();
        // isHomed is asked again because the axis may have become homed since awaitDrive asked; an
        // old error record would otherwise turn that success into a failure.
        return axis.isIn(AxisState::errorStop) || resultsLost ||
               (axis.user().message.error_count != 0 && !axis.isMoving() && !resultsComing && !axis.isHomed());
    }

    Next homed()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        restartAtHomedPosition(axis->modulo, position());
        // The offset is taken off in drive units before the conversion: a position of 5000 with an
        // offset of 1000 is converted as 4000.
        axis->plcopen.commanded_position = axis->modulo.toUser(position() - axis->modulo.cmd_offset);
        if (endless().endless_rec == nullptr)
            return complete();
        // A homing of a real axis needs the encoder's data for its record and completes in
        // awaitEncoder. A restore has read them before its start and can write its record now.
        if (axis.isReal() && !isRestore())
            return Step::readEncoder;
        if (axis.hasEncoder())
            recordRestore(endless(), period(), position());
        else
            recordModelledPosition(endless(), position());
        return complete();
    }

    Next readEncoder()
    {
        if (!require(Check::sameAxis))
            return endCall;
        if (isAxisTaken())
            return giveWay();
        const LockGuard record{axis->lockMcObj};
        if (!record || !requestEncoderBlock(axis, fb.list_ticket, 0, endless().enc_block, id))
            return endCall;
        // Without the axis, this is a restore that has sent no start yet. Whether the axis was
        // referenced before is noted here, so that a failure up to the start can let that
        // reference stand.
        if (!fb.has_axis)
            fb.reference_stands = axis->init_state == InitState::referenced && endless().enc_units_den != 0;
        return takeAxis() ? nextCall(Step::awaitEncoder) : giveWay();
    }

    Next awaitEncoder()
    {
        // Taken before the poll, because the poll that sees the answer also gives up the list
        // ticket. The data must then be used in this same call.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (const Answer answer = pollEncoderBlock(axis, fb.list_ticket); answer != Answer::done)
            return answer == Answer::pending ? endCall : fail(Error::driveError);
        // Without a range the block fails, in a homing even after the drive itself has finished.
        const std::optional<u64> halfRange = setUpRange(endless(), period());
        if (!halfRange)
            return fail(Error::homingNotPossible);
        axis->plcopen.half_encoder_range = axis->modulo.toUser(static_cast<f32>(*halfRange));
        if (isRestore())
            return Step::startRestore;
        recordHoming(endless(), period(), position(), homing().offset);
        return complete();
    }

    Next startRestore()
    {
        if (isAxisTaken())
            return giveWay();
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        // With an encoder, the drive homes absolutely with an offset worked out from the record
        // and the data just read. Without one, it is given the stored value directly as its
        // position.
        const bool fromEncoder = axis.hasEncoder();
        homing().mode = fromEncoder ? driveHoming::absolute : driveHoming::direct;
        homing().position = fromEncoder ? restoreOffset(endless(), period()) : endless().endless_rec->first.enc_phase;
        if (McNcaction(axis, ncHOMING, ncSTART, id) != Status::ok)
            return endCall;
        fb.reference_stands = false;
        return nextCall(Step::awaitRestore);
    }

    // A restore that ends before the drive has been told leaves the axis homed, and free to move: its record, which
    // rests during a homing, must follow it again.
    void resumeBookkeeping()
    {
        fb.reference_stands = false;
        if (axis && axis.isOnNetwork())
            publish(axis->home_done, true);
    }

    Next shiftPeriod()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // Read once, so that the drive and the modulo record are set from the same position.
        const i32 actual = position();
        // An actual position of 5000 that is to be called 1200 gives an offset of 3800. The
        // subtraction may wrap, as the two can lie further apart than an i32 holds.
        list.add(axis.parIds().periodOffset, wrappingSub(actual, fb.drive_position));
        if (!list.send(id))
            return endCall;
        // Comes after the list has been accepted, since an attempt that is repeated in the next
        // call must not have shifted the record already.
        ModuloSetOffset(axis->modulo, actual, fb.drive_position);
        return nextCall(Step::awaitShift);
    }

    Next awaitShift()
    {
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        return outcome == ListOutcome::done ? finish(Step::ended) : fail(Error::driveError);
    }

    // By a stop, a fault, or a movement that has begun while this block was waiting.
    bool isAxisTaken() const { return axis->state_word >= AxisState::errorStop || isMovementStarting(); }

    // The state shows a movement only when its block has seen the drive's answer.
    bool isMovementStarting() const
    {
        // Once the block has the axis, ownsAxis takes over this check.
        return !fb.has_axis && !isAnyOf(axis.user().move.move_mode, MoveMode::none, MoveMode::stop, MoveMode::homing);
    }

    Next giveWay()
    {
        // A stop aborts the block without an error; a fault or another movement makes it fail.
        if (axis.isIn(AxisState::stopping))
            return yield();
        return fail(axis.isIn(AxisState::errorStop) ? Error::homingNotPossible : Error::movementNotAllowed);
    }

    Next yield()
    {
        fb.has_axis = false;
        return abort(Step::ended);
    }

    // The id is the same for all instances of MC_Home, so it takes the number from seize to tell
    // this claim from that of another instance.
    bool ownsAxis() const { return fb.has_axis && axis && axis.isOwnedBy(id, fb.move_no); }

    // These three want lockMcObj held.

    bool takeAxis()
    {
        // A stop under way keeps the axis; the caller then gives way.
        if (axis.isIn(AxisState::stopping) || !axis.enter(AxisState::homing))
            return false;
        fb.move_no = axis.seize(id);
        fb.has_axis = true;
        return true;
    }

    void giveAxisBack()
    {
        // Only Homing is left for the rest state. An ErrorStop, such as the one awaitDrive enters,
        // has to remain.
        if (axis.isIn(AxisState::homing))
            axis.enter(axis.restState());
        axis.disown();
        axis->abort_cnt = 0;
        fb.has_axis = false;
    }

    Next complete()
    {
        giveAxisBack();
        // Comes last, when the record is written and the axis given back, since from then on the
        // record follows the position again.
        publish(axis->home_done, true);
        return finish(Step::ended);
    }

    bool isRestore() const { return fb.mode_latched == HomingMode::restore; }
    AxisHoming& homing() const { return axis.user().homing; }
    EndlessPosition& endless() const { return axis->endless; }
    u32 period() const { return axis->modulo.period; }
    i32 position() const { return axis.user().monitor.position; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_Home(MC_Home_typ* instance)
{
    mc::callBlock<mc::Home>(*instance, FbId::home);
}
