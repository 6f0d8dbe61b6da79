// The steps of a cyclic set-value move:
//
//   idle -> claim [-> awaitDataPoint] [-> setUp -> awaitHalt] -> setUp -> awaitSetUp [-> readStatus -> awaitStatus]
//        -> startMove -> awaitMove -> running, and when Enable falls the way out: the halt, the wait until the axis
//        stands, then ended.
//
// The cyclic moves of an axis share its data point and its ARITH, and a move that takes the axis from a running one of
// the other kind, positions for speeds or speeds for positions, halts that movement first (awaitHalt): until its own
// movement runs, the drive would otherwise take the set values that it writes for those of the other kind. From the
// halt on the axis is the block's, and an error leaves by the way out. One of the same kind follows on without a halt.
//
// The instance is the record of what the block holds:
//   receive_ticket  the channel's receive entries, from the choice of a free one until the NC manager has answered for
//                   it; the entry is marked as the axis' while the lock is held, so that no other block takes it
//   move_no         the claim of the axis, made in `claim`; the axis is the block's once the movement list is done
//   overrides_held  the claim has set the axis' overrides to 100 %; every end gives them back, once
#include "mc_library/drive_fb_apps/cyclic_move/cyclic_move.h"

#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/runtime/nc_action.h"
#include "mc_library/drive_fb_apps/way_out.h"
#include "shared/actions.h"
#include "shared/network_channels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vrd7::mc {
namespace {

enum class CyclicStep : u8 {
    idle,
    claim,
    setUp,
    awaitSetUp,
    readStatus,
    awaitStatus,
    startMove,
    awaitMove,
    running = 11,
    aborted,
    awaitDataPoint,
    ended,
    awaitHalt,
    leave = firstWayOutStep,
    error = errorStep
};

enum class Direction : u8 { positive, negative, ofSpeed };

constexpr u8 highestInterpolationMode = 4;
constexpr u8 mostStatusReads = 10;
constexpr u16 followFromStart = 2; // the drive's start modes of a movement that follows set values
constexpr u16 followAtOnce = 3;
constexpr u16 arithSum = 1;
constexpr f32 smallestRamp = 0.1F;

// The error status of each receive data point, in the order of `receiveChannels`.
constexpr ParId receiveErrors[] = {ParId::receiveError1, ParId::receiveError2, ParId::receiveError3,
                                   ParId::receiveError4, ParId::receiveError5};
static_assert(std::size(receiveErrors) == receiveChannelCount);

// The blocks that follow positions or speeds through a receive data point.
constexpr bool isCyclicMove(FbId id)
{
    return isAnyOf(id, FbId::qvMoveCyclicPosition, FbId::qvMoveCyclicVelocity, FbId::qvMoveCyclicPositionExt,
                   FbId::qvMoveCyclicVelocityExt);
}

// The cyclic moves of an axis share one ARITH: the first of these that has one, or a new one.
constexpr FbId arithOwners[] = {FbId::qvMoveCyclicVelocity, FbId::qvMoveCyclicVelocityExt,
                                FbId::qvMoveCyclicPositionExt};

// The 8 bytes of a set value as the data point carries them: whole drive units and the part of one; a speed goes as
// the fraction of 0 whole units.
struct SetValue {
    i32 whole = 0;
    f32 fraction = 0.0F;
};
static_assert(sizeof(SetValue) == 8);

struct CyclicMoveBlock : Block<CyclicMoveRec, CyclicStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        if (isLeaving(step))
            return runWayOut(*this, step);
        switch (step) {
        case Step::idle: return begin();
        case Step::claim: return claim();
        case Step::awaitDataPoint: return awaitDataPoint();
        case Step::setUp: return sendSetUp();
        case Step::awaitSetUp: return awaitSetUp();
        case Step::readStatus: return readStatus();
        case Step::awaitStatus: return awaitStatus();
        case Step::startMove: return sendMovement();
        case Step::awaitMove: return awaitMovement();
        case Step::awaitHalt: return awaitHalt();
        case Step::running: return follow();
        case Step::ended: return Step::idle;
        case Step::aborted: return holdAborted();
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    void afterSteps()
    {
        const auto step = static_cast<Step>(fb.step);
        fb.Busy = !isAnyOf(step, Step::idle, Step::error, Step::aborted);
        fb.int_active = fb.int_active && fb.Busy;
        fb.Active = fb.int_active;
        fb.ReceiveParID = fb.receive_par_id;
    }

    // Every end gives the program its overrides back, but while another cyclic move holds the axis at 100 %: one that
    // owns it, or whose claim is still to be confirmed. A claim of the block's own that has come to nothing leads
    // nowhere from now on.
    void releaseOwnLocks()
    {
        if (!fb.overrides_held || !axis)
            return;
        fb.overrides_held = false;
        if (axis.isClaimedBy(id, fb.move_no) && !axis.isOwnedBy(id, fb.move_no) && axis->pending_state == heldState())
            axis->pending_state = AxisState::notInitialised;
        const bool heldByAnother =
            (axis.isIn(AxisState::cyclicSetValues) && !axis.isOwnedBy(id, fb.move_no)) ||
            (axis->pending_state == AxisState::cyclicSetValues && !axis.isClaimedBy(id, fb.move_no));
        if (!heldByAnother)
            SetOverride(axis, axis->vel_factor, axis->acc_factor);
    }

    // Once the block has the axis, by its halt of a movement of the other kind, an error halts the axis and shows when
    // it stands, as one of the running block does. The way out itself ends by this.
    Next fail(Error error)
    {
        if (!isLeaving(static_cast<Step>(fb.step)) && axis && axis.isOwnedBy(id, fb.move_no))
            return leave(error);
        return Block::fail(error);
    }

    // The way out: the halt, or the stop, of the block's own movement; then the wait until the axis stands.
    WayOutState<u8> wayOut() { return {fb.deferred_error, fb.next_step}; }

    ListOptions wayOutOptions() const { return {.movement = true}; }

    // An axis that another block or a stop has taken, or that is in ErrorStop, gets no halt: the list is empty.
    void addWayOut(ListBuilder& list) const
    {
        if (!axis.isOwnedBy(id, fb.move_no) || axis.isIn(AxisState::errorStop))
            return;
        const McParIdTab& ids = axis.parIds();
        list.add(fb.stop_mode ? ids.stopWithDecel : ids.halt, haltDeceleration());
    }

    // A cyclic move of the other kind runs the axis, and its drive movement may follow the data point or the ARITH
    // into which this block is about to write. Under the axis record.
    bool followsOtherKind() const
    {
        const FbId owner = axis->move_owner;
        return (fromDataPoint() || usesArith()) && isCyclicMove(owner) &&
               mc::followsPositions(owner) != followsPositions() &&
               axis.isIn(AxisState::continuousMotion, AxisState::cyclicSetValues);
    }

    // A halt that failed goes out again, and the failure shows once the axis stands, unless an error came first.
    void wayOutFailed()
    {
        if (fb.deferred_error == Error::none)
            fb.deferred_error = Error::listTransferFailed;
    }

    bool hasSettled() const
    {
        if (axis.isIn(AxisState::errorStop) || !axis.isOwnedBy(id, fb.move_no))
            return true;
        if (axis.isMoving())
            return false;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return false;
        axis.returnToStandstill(id, fb.move_no, heldState());
        return true;
    }

private:
    bool followsPositions() const { return mc::followsPositions(id); }
    bool usesArith() const { return !followsPositions() || fb.additive_par_id != ParId::none; }
    bool fromDataPoint() const { return fb.set_par_id == ParId::none; }
    AxisState heldState() const { return fb.override_mode ? AxisState::cyclicSetValues : AxisState::continuousMotion; }
    PosReceiveEntry& receiveEntry() const { return axis.channel().pos_receive[fb.entry_idx]; }
    DriveFb arith() const { return {axis, ZknType::arith, fb.arith_slot}; }

    Next begin()
    {
        fb.receive_par_id = ParId::none;
        if (!fb.Enable)
            return endCall;
        fb.int_active = fb.int_aborted = fb.overrides_held = false;
        fb.retries = 0;
        fb.deferred_error = Error::none;
        if (!start())
            return endCall;
        fb.set_par_id = fb.SetValueParID;
        fb.additive_par_id = fb.AdditiveParID;
        if (axis.isOnCan())
            return fail(Error::notAvailableOnCan);
        if (const Error error = latchInputs(); error != Error::none)
            return fail(error);
        return Step::claim;
    }

    // Checks the inputs, and latches them in drive units: bad input changes nothing.
    Error latchInputs()
    {
        if (!followsPositions() && fb.Direction > raw(Direction::ofSpeed))
            return Error::invalidInput;
        if (fromDataPoint() && fb.InterpolationMode > highestInterpolationMode)
            return Error::invalidInput;
        fb.dir_latched = fb.Direction;
        if (fb.Direction == raw(Direction::ofSpeed))
            fb.dir_latched = raw(axis->last_speed < 0.0F ? Direction::negative : Direction::positive);
        fb.start_mode = fb.StartMode != 0;
        fb.override_mode = fb.OverrideMode == 1;
        fb.stop_mode = fb.StopMode != 0;
        const PlcopenParameters& plcopen = axis->plcopen;
        fb.interpolation = isExtended(id)       ? fb.InterpolationMode
                           : followsPositions() ? plcopen.position_interpolation
                                                : plcopen.speed_interpolation;
        const ModuloRec& modulo = axis->modulo;
        fb.vel_drv = followsPositions() ? modulo.rateToDrive(fb.Velocity) : setSpeed();
        fb.acc_drv = modulo.rateToDrive(fb.Acceleration);
        fb.dec_drv = modulo.rateToDrive(fb.Deceleration);
        for (const f32 value : {fb.vel_drv, fb.acc_drv, fb.dec_drv})
            if (!std::isfinite(value))
                return Error::invalidInput;
        if (fromDataPoint() && followsPositions() && !wholePosition())
            return Error::invalidInput;
        return Error::none;
    }

    Next claim()
    {
        const CheckResult checked = check(Check::sameAxis | Check::initialised | Check::controllerOn | Check::homed);
        if (checked.error != Error::none)
            return fail(checked.error);
        if (!checked.passed())
            return endCall;
        if (!axis.isIn(AxisState::discreteMotion, AxisState::standstill, AxisState::halting,
                       AxisState::discreteEventMove, AxisState::continuousMotion, AxisState::continuousEventMove,
                       AxisState::torqueControl, AxisState::cyclicSetValues))
            return fail(Error::movementNotAllowed);
        if (!fromDataPoint()) {
            const LockGuard record{axis->lockMcObj};
            if (!record)
                return endCall;
            claimAxis();
            return Step::setUp;
        }
        return chooseDataPoint();
    }

    // The axis' own data point if an earlier cyclic move left one, or a new one in a free entry.
    Next chooseDataPoint()
    {
        KeyedLock& entries = axis.lockPositionReceive();
        if (!entries.retake(fb.receive_ticket))
            return endCall;
        const LockGuard record{axis->lockMcObj};
        if (!record) {
            entries.release(fb.receive_ticket);
            return endCall;
        }
        const std::span<const PosReceiveEntry> all = axis.channel().pos_receive;
        for (u8 index = 0; index < receiveChannelCount; ++index) {
            const PosReceiveEntry& entry = all[index];
            if (entry.state && entry.master == fb.axis_latched && isCyclicMove(entry.owner)) {
                fb.entry_idx = index;
                entries.release(fb.receive_ticket);
                claimAxis();
                return Step::setUp;
            }
        }
        const auto free = std::ranges::find(all, false, &PosReceiveEntry::state);
        if (free == all.end()) {
            entries.release(fb.receive_ticket);
            return fail(Error::noFreeReceiveChannel);
        }
        fb.entry_idx = static_cast<u8>(free - all.begin());
        if (!takeParList(axis, fb.list_ticket)) {
            entries.release(fb.receive_ticket);
            return endCall;
        }
        brc_dp_rec& request = axis->cyclic_move.data_point;
        request.done = request.error = 0;
        request.dp_task_class = 0; // the caller's
        if (McNcaction(axis, ncNETWORK_COUPLING, ncBROADCAST_POINT, id, &request) != Status::ok) {
            releaseParList(axis, fb.list_ticket);
            entries.release(fb.receive_ticket);
            return endCall;
        }
        claimAxis();
        return nextCall(Step::awaitDataPoint);
    }

    // Under lockMcObj. A new run starts with positions within the period.
    void claimAxis()
    {
        fb.move_no = axis.claimAhead(id, heldState());
        axis->cyclic_move.beyond_period = false;
        if (fb.override_mode) {
            SetOverride(axis, 1.0F, 1.0F);
            fb.overrides_held = true;
        }
    }

    // The entry becomes the axis' while the lock of the entries is still held.
    Next awaitDataPoint()
    {
        const brc_dp_rec& answer = axis->cyclic_move.data_point;
        if (answer.done == 0 && answer.error == 0)
            return endCall;
        KeyedLock& entries = axis.lockPositionReceive();
        releaseParList(axis, fb.list_ticket);
        if (answer.error != 0 || answer.data == nullptr) {
            entries.release(fb.receive_ticket);
            return fail(Error::driveError);
        }
        receiveEntry() = {.master = fb.axis_latched,
                          .setValueArea = answer.data,
                          .bitOffset = answer.bit_offset,
                          .station = answer.node,
                          .state = true,
                          .dataType = answer.data_kind,
                          .owner = id};
        entries.release(fb.receive_ticket);
        return Step::setUp;
    }

    // Before the movement: a block that another one has taken over sends nothing more.
    Next unlessObstacle(Next (CyclicMoveBlock::*send)())
    {
        if (axis.isIn(AxisState::errorStop))
            return fail(Error::continuousMoveNotPossible);
        if (!axis.mayStillSendFor(id, fb.move_no))
            return takenOver();
        return (this->*send)();
    }

    Next sendSetUp() { return unlessObstacle(&CyclicMoveBlock::setUpList); }
    Next readStatus() { return unlessObstacle(&CyclicMoveBlock::requestStatus); }
    Next sendMovement() { return unlessObstacle(&CyclicMoveBlock::movementList); }

    Next setUpList()
    {
        const std::optional<SetValue> first = nextSetValue();
        if (!first)
            return fail(Error::invalidInput);
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (followsOtherKind())
            return haltOtherKind(list);
        if (usesArith()) {
            const LockGuard pools{axis.channel().lockMcModZkn};
            if (!pools)
                return endCall;
            const ZknSlots slots = findArith();
            if (!slots.found)
                return fail(slots.error);
            fb.arith_slot = slots.first;
            arith().createAnyway(list, ParId::arithMode);
            list.add(arith()[ParId::arithMode], arithSum);
            list.add(arith()[ParId::arithInput2],
                     fb.additive_par_id != ParId::none ? fb.additive_par_id : ParId::constantZero);
        }
        if (fromDataPoint())
            addDataPoint(list);
        addCyclicDynamics(list);
        if (axis.isIn(AxisState::torqueControl)) {
            f32 deceleration = fb.dec_drv;
            addTorqueControlStop(list, axis, deceleration);
        }
        if (!list.send(id, {.reserved = true}))
            return endCall;
        write(*first);
        return nextCall(Step::awaitSetUp);
    }

    // The halt goes out as a movement of the block's own, and nothing else: the set-up follows once the drive has it.
    Next haltOtherKind(ListTransaction& list)
    {
        list.add(axis.parIds().halt, haltDeceleration());
        if (!list.send(id, wayOutOptions()))
            return endCall;
        return nextCall(Step::awaitHalt);
    }

    // The drive no longer follows the other kind's set values, and with the axis the block's, their block writes no
    // more of them.
    Next awaitHalt()
    {
        const LockGuard record{axis->lockMcObj};
        if (const std::optional<Next> unfinished = awaitList(record))
            return *unfinished;
        if (!axis.confirm(id, fb.move_no, heldState()))
            return takenOver();
        return Step::setUp;
    }

    ZknSlots findArith() const
    {
        for (const FbId owner : arithOwners) {
            const ZknSlots found = ZknFind(axis, {owner}, ZknType::arith);
            if (found.found || found.error != Error::none)
                return found;
        }
        return ZknAlloc(axis, {id}, ZknType::arith);
    }

    // The drive is to receive the data point of the axis in the controller's frame on the entry's receive channel.
    void addDataPoint(ListBuilder& list) const
    {
        const brc_dp_rec& point = axis->cyclic_move.data_point;
        const PosReceiveEntry& entry = receiveEntry();
        const ReceiveChannel& channel = receiveChannels[fb.entry_idx];
        if (point.time_source != nullptr)
            list.add(ParId::dataPointCycleTime, point.cycle_us);
        list.add(ParId::dataPointType, entry.dataType);
        list.add(ParId::dataPointBitOffset, entry.bitOffset);
        list.add(channel.interpolation, fb.interpolation);
        list.add(channel.station, StationToReceive{entry.station, 0, ParId::dataPointBitOffset});
    }

    // The limit set that stands in for values that are as good as 0; none for a limit source that names no set.
    const AxisDynamics* limitSet() const
    {
        switch (axis->plcopen.dyn_option) {
        case DynOption::limits: return &axis.user().limits.dynamics;
        case DynOption::basisMove: return &axis.user().basis_move.dynamics;
        case DynOption::byAxisKind: return &axis.dynamicLimits();
        }
        return nullptr;
    }

    void addCyclicDynamics(ListBuilder& list) const
    {
        const AxisDynamics* limits = limitSet();
        const auto pick = [limits](f32 value, f64 negligible, f32 AxisDynamics::*limit) {
            return limits == nullptr || value > negligible ? value : limits->*limit;
        };
        const AxisDynamics dynamics{.speed_pos = pick(fb.vel_drv, negligibleSpeed, &AxisDynamics::speed_pos),
                                    .speed_neg = pick(fb.vel_drv, negligibleSpeed, &AxisDynamics::speed_neg),
                                    .accel_pos = pick(fb.acc_drv, negligibleRamp, &AxisDynamics::accel_pos),
                                    .decel_pos = pick(fb.dec_drv, negligibleRamp, &AxisDynamics::decel_pos),
                                    .accel_neg = pick(fb.acc_drv, negligibleRamp, &AxisDynamics::accel_neg),
                                    .decel_neg = pick(fb.dec_drv, negligibleRamp, &AxisDynamics::decel_neg)};
        if (followsPositions()) {
            addDynamics(list, axis, dynamics);
            return;
        }
        // A speed is limited by the axis alone.
        const AxisDynamics& own = axis.dynamicLimits();
        AxisDynamics& sent = axis->basis_move_par;
        list.addChanged(axis.parIds().moveSpeedPos, own.speed_pos, sent.speed_pos);
        list.addChanged(axis.parIds().moveSpeedNeg, own.speed_neg, sent.speed_neg);
        addRamps(list, axis, dynamics);
    }

    Next awaitSetUp()
    {
        const LockGuard record{axis->lockMcObj};
        if (const std::optional<Next> unfinished = awaitList(record))
            return *unfinished;
        if (axis.isIn(AxisState::stopping))
            return takenOver();
        // The list has ended torque control, but the axis is the block's only once its movement list is done, and
        // until then another claim or an error may end the block: the NC cycle sees to the state meanwhile.
        leaveTorqueControlToCycle(axis);
        fb.retries = 0;
        return fromDataPoint() ? Step::readStatus : Step::startMove;
    }

    // Nothing while the list is under way or the block fails or is aborted at its end; under the record that
    // `record` holds. A changed Axis input fails the block at once unless the list starts the movement. The list goes
    // on without the block then, and one that ends torque control leaves the state to the NC cycle.
    std::optional<Next> awaitList(const LockGuard& record, bool startsMovement = false)
    {
        if (!startsMovement && fb.Axis != fb.axis_latched) {
            if (!record)
                return endCall;
            leaveTorqueControlToCycle(axis);
            fail(Error::axisChanged);
            return endCall;
        }
        stampTime();
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed: leaveTorqueControlToCycle(axis); return fail(Error::listTransferFailed);
        case ListOutcome::refused: return takenOver();
        case ListOutcome::done: break;
        }
        if (axis.isIn(AxisState::errorStop))
            return fail(Error::driveError);
        return std::nullopt;
    }

    // The drive says whether it receives the data point.
    Next requestStatus()
    {
        if (!keepsAxis())
            return endCall;
        stampTime();
        if (!takeParList(axis, fb.list_ticket))
            return endCall;
        axis->par_value = 0;
        if (!requestParameter(axis, ncGET_PAR, receiveErrors[fb.entry_idx], &axis->par_value, id)) {
            releaseParList(axis, fb.list_ticket);
            return endCall;
        }
        return nextCall(Step::awaitStatus);
    }

    Next awaitStatus()
    {
        const Answer answer = parameterAnswer(axis, receiveErrors[fb.entry_idx]);
        if (answer == Answer::pending)
            return endCall;
        releaseParList(axis, fb.list_ticket);
        if (answer == Answer::failed)
            return fail(Error::driveError);
        if (static_cast<u8>(axis->par_value) == 0)
            return Step::startMove;
        if (++fb.retries >= mostStatusReads)
            return fail(Error::cyclicConfigFailed);
        return nextCall(Step::readStatus);
    }

    // The drive's movement follows the data point, or the ParID, through the ARITH where it adds a value.
    Next movementList()
    {
        if (!keepsAxis())
            return endCall;
        const std::optional<SetValue> first = nextSetValue();
        if (!first)
            return fail(Error::invalidInput);
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // A move of the other kind whose movement list was under way at the claim may have taken the axis since the
        // set-up: it is halted, and the set-up goes out again.
        if (followsOtherKind())
            return haltOtherKind(list);
        const ParId source = fromDataPoint() ? receiveChannels[fb.entry_idx].value : fb.set_par_id;
        const McParIdTab& ids = axis.parIds();
        addEventStartOff(list, axis);
        if (!usesArith()) {
            list.add(ids.cyclicPositionSource, source);
        } else {
            list.add(arith()[ParId::arithInput1], source);
            if (followsPositions())
                list.add(ids.cyclicPositionSource, arith()[ParId::arithResultI32]);
            else
                list.add(ids.cyclicSpeedSource, arith()[ParId::arithResultF32]);
        }
        list.add(followsPositions() ? ids.startCyclicPosition : ids.startCyclicSpeed,
                 fb.start_mode ? followAtOnce : followFromStart);
        if (!list.send(id, {.movement = true, .reserved = true}))
            return endCall;
        fb.receive_par_id = source;
        write(*first);
        return nextCall(Step::awaitMove);
    }

    Next awaitMovement()
    {
        const LockGuard record{axis->lockMcObj};
        if (const std::optional<Next> unfinished = awaitList(record, true))
            return *unfinished;
        if (!axis.confirm(id, fb.move_no, heldState()))
            return takenOver();
        // The movement has started, and a changed Axis input cannot call it back: the block halts it first.
        if (fb.Axis != fb.axis_latched)
            return leave(Error::axisChanged);
        fb.int_active = true;
        return Step::running;
    }

    Next follow()
    {
        if (!fb.Enable)
            return leave(Error::none);
        // A set value goes out only after the check that the axis is still the block's: once another cyclic move
        // has it, the data point carries that one's values, which may be of the other kind. The last value stays.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!axis.isOwnedBy(id, fb.move_no))
            return takenOver();
        // The drive follows the set values until the block halts it, also while they stand still.
        if (axis.isIn(AxisState::errorStop) || enterErrorStopIfDropped(axis, id, fb.move_no)) {
            axis.disown();
            return fail(Error::continuousMoveNotPossible);
        }
        const std::optional<SetValue> value = nextSetValue();
        if (!value)
            return leave(Error::invalidInput);
        write(*value);
        return endCall;
    }

    // The Axis input still names the axis of the block; otherwise the block fails.
    bool keepsAxis()
    {
        if (fb.Axis == fb.axis_latched)
            return true;
        fail(Error::axisChanged);
        return false;
    }

    Next leave(Error error)
    {
        fb.int_active = false;
        fb.receive_par_id = ParId::none;
        return leaveBy(*this, Step::ended, error);
    }

    // Another block or a stop has the axis: the block follows nothing any more.
    Next takenOver()
    {
        fb.int_active = false;
        fb.receive_par_id = ParId::none;
        return abort(Step::aborted);
    }

    Next holdAborted()
    {
        if (!fb.Enable)
            return Step::idle;
        fb.CommandAborted = fb.int_aborted;
        return endCall;
    }

    f32 setSpeed() const
    {
        const f32 speed = axis->modulo.rateToDrive(fb.CyclicVelocity);
        return fb.dir_latched == raw(Direction::negative) ? -speed : speed;
    }

    // The set position in whole drive units and the part of one, or none when it is not finite or does not fit.
    std::optional<SetValue> wholePosition() const
    {
        const ModuloRec& modulo = axis->modulo;
        const f32 scaled = modulo.rateToDrive(fb.CyclicPosition);
        const std::optional<i32> whole = truncated<i32>(scaled);
        const std::optional<i32> sum =
            whole ? truncated<i32>(static_cast<f64>(*whole) + static_cast<f64>(fb.CyclicPositionBase) * modulo.units)
                  : std::nullopt;
        if (!sum)
            return std::nullopt;
        return SetValue{*sum, scaled - static_cast<f32>(*whole)};
    }

    // On an axis with a period a position within it goes out in the period nearest to where the axis stands. Once one
    // has gone out beyond the period, all of the run go as they are.
    i32 inPeriod(i32 whole) const
    {
        const ModuloRec& modulo = axis->modulo;
        bool& beyond = axis->cyclic_move.beyond_period;
        if (!modulo.isPeriodic() || beyond)
            return whole;
        const i64 period = modulo.period;
        if (whole < -1 || whole >= period + 1) {
            beyond = true;
            return whole;
        }
        const i64 ahead = i64{whole} - modulo.pos_in_period;
        const i64 half = period / 2;
        const i64 shift = ahead < -half ? period : ahead >= half ? -period : 0;
        return wrappingAdd(wrappingAdd(whole, modulo.period_offset), static_cast<i32>(shift));
    }

    // The set value of this call's inputs, as it is to go out; none for one that is not finite or does not fit, which
    // must not go out. Of a block that follows a drive parameter there is none to write, and nothing to check.
    std::optional<SetValue> nextSetValue() const
    {
        if (!fromDataPoint())
            return SetValue{};
        if (!followsPositions()) {
            const f32 speed = setSpeed();
            return std::isfinite(speed) ? std::optional{SetValue{0, speed}} : std::nullopt;
        }
        const std::optional<SetValue> position = wholePosition();
        if (!position)
            return std::nullopt;
        return SetValue{inPeriod(position->whole), position->fraction};
    }

    void write(SetValue value)
    {
        fb.whole = value.whole;
        fb.fraction = value.fraction;
        u8* data = receiveEntry().setValueArea.as<u8>();
        if (!fromDataPoint() || data == nullptr)
            return;
        std::memcpy(data, &value, sizeof value);
        stampTime();
    }

    // The time stamp follows the 8 bytes of the set value where the frame carries one.
    void stampTime() const
    {
        const brc_dp_rec& point = axis->cyclic_move.data_point;
        u8* data = receiveEntry().setValueArea.as<u8>();
        if (!fromDataPoint() || data == nullptr || point.time_source == nullptr)
            return;
        const u32 stamp = *point.time_source;
        std::memcpy(data + sizeof(SetValue), &stamp, sizeof stamp);
    }

    // The block's deceleration, or the axis' limit for one that is as good as 0; a real axis' limit also caps it.
    f32 haltDeceleration() const
    {
        f32 deceleration = fb.dec_drv;
        const bool given = deceleration > smallestRamp;
        if (axis.isReal()) {
            const f32 limit = axis.user().limits.dynamics.decel_pos;
            if (!given || deceleration > limit)
                deceleration = limit;
        } else if (!given) {
            deceleration = axis.user().basis_move.dynamics.decel_pos;
        }
        return deceleration;
    }
};

} // namespace

void CyclicMove(CyclicMoveRec& move, FbId id)
{
    callBlock<CyclicMoveBlock>(move, id);
}

} // namespace vrd7::mc
