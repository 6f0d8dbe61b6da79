#include "mc_library/drive_fb_apps/event_move/event_move.h"

#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/motion/target.h"
#include "mc_library/core/resources/drive_fb.h"

#include <cmath>
#include <limits>

namespace vrd7::mc {
namespace {

using enum AxisState;

enum class EventMoveStep : u8 {
    idle,
    setUpRead = 6,
    arm = 10,
    awaitList = 20,
    armed = 30,
    disarm = 40,
    awaitDisarm = 41,
    withdraw = 42, // after an arming list that has failed
    awaitWithdrawal = 43,
    awaitHalt = 44,
    ended = 50,
    error = errorStep
};

// The modes of the drive's event start, written unchanged to it.
constexpr u16 startOnce = 1;
constexpr u16 startAfterEachMove = 2;
constexpr u16 startAtEveryEvent = 3;

// The event start's status while it waits for its event.
constexpr u8 waitingForEvent = 1;

// The CMP counts the crossings of its threshold, and the event start reacts to each count.
constexpr u16 countRises = 10;
constexpr u16 countFalls = 12;
constexpr u16 cmpOff = 0;
constexpr f32 cmpThreshold = 0.0F;

// A speed counts as reached within four steps of single precision, and always within half a drive unit a second.
constexpr f32 relativeSpeedTolerance = 4.76e-7F;
constexpr f32 leastSpeedTolerance = 0.5F;

// Equals no speed, so that the next speed of the direction is sent whatever it is.
constexpr f32 unknownSpeed = std::numeric_limits<f32>::infinity();

// The ids under which the event moves of an axis find the instances that they share, in the order of the search.
constexpr FbId sharingIds[] = {FbId::qvEventMoveAdditive, FbId::qvEventMoveVelocity, FbId::qvEventMoveAbsolute};

bool mayStartIn(AxisState state)
{
    const AxisState base = plcopenState(state);
    return !isAnyOf(base, notInitialised, disabled, homing, errorStop, stopping) &&
           !isAnyOf(state, velocityControl, torqueControl);
}

// The instance of a type that any event move of the axis holds, or a new one under this block's id. Wants the pools
// held.
ZknSlots findShared(AxisView axis, FbId id, ZknType type)
{
    for (const FbId sharer : sharingIds) {
        const ZknSlots slots = ZknFind(axis, {sharer}, type);
        if (slots.found || slots.error != Error::none)
            return slots;
    }
    return ZknAlloc(axis, {id}, type);
}

bool isFinite(std::initializer_list<f32> values)
{
    for (const f32 value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

struct EventMoveBlock : Block<EventMoveRec, EventMoveStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    // The network check after the steps sees the block working from its last call on.
    void beforeSteps() { fb.Busy = fb.int_busy; }

    Next run(Step step)
    {
        // The disarm works on the latched axis, whatever the program has made of its input since.
        if (isAnyOf(step, Step::setUpRead, Step::arm, Step::awaitList, Step::armed) &&
            !require(step == Step::setUpRead ? readyToMove : Check::sameAxis))
            return endCall;
        switch (step) {
        case Step::idle: return begin();
        case Step::setUpRead: return setUpRead();
        case Step::arm: return newEdge() ? Step::idle : arm();
        case Step::awaitList: return awaitList();
        case Step::armed: return newEdge() ? Step::idle : watch();
        case Step::disarm: return disarm();
        case Step::awaitDisarm: return awaitDisarm();
        case Step::withdraw: return withdraw();
        case Step::awaitWithdrawal: return awaitWithdrawal();
        case Step::awaitHalt: return awaitHalt();
        case Step::ended: return holdEnded();
        case Step::error: return holdError();
        }
        return endCall;
    }

    // Whatever ends the block gives back the axis that it still owns, by this arming or by the one before, whose move
    // may still run: a standing axis is in Standstill again, and the cycle sees to a moving one once it stands. The
    // frame calls this in every call that fails or aborts the block, and in its error step.
    void releaseOwnLocks()
    {
        if (!axis || !(fb.step == errorStep || fb.int_aborted) || axis.isLost())
            return;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return;
        for (const u8 moveNo : {fb.move_no, fb.prev_move_no}) {
            if (!axis.isOwnedBy(id, moveNo))
                continue;
            if (axis.isMoving()) {
                axis.disown();
                leaveToCycle();
                continue;
            }
            for (const AxisState held : {discreteEventMove, continuousEventMove})
                axis.returnToStandstill(id, moveNo, held);
        }
    }

    // An error or an abort shows alone; otherwise the outputs are what the steps have found.
    void afterSteps()
    {
        if (fb.step == errorStep || fb.int_aborted)
            fb.int_done = fb.int_in_velocity = fb.int_armed = fb.int_busy = false;
        if (fb.step == errorStep)
            fb.int_aborted = false;
        const bool shown = fb.Execute || fb.step != raw(Step::armed);
        fb.CommandAborted = fb.int_aborted;
        fb.Busy = fb.int_busy;
        fb.EventArmed = fb.int_armed;
        fb.Done = fb.int_done && shown;
        fb.InVelocity = fb.int_in_velocity && shown;
    }

private:
    EventMoveKind kind() const { return eventMoveKindOf(id); }
    bool isOnce() const { return fb.mode_latched == startOnce; }
    bool usesVariable() const { return fb.value_par_id == ParId::none; }
    bool isBackward() const { return fb.dir_latched == MoveDirection::negative; }
    AxisState motionState() const
    {
        return kind() != EventMoveKind::velocity && isOnce() ? discreteEventMove : continuousEventMove;
    }

    Next begin()
    {
        fb.int_done = fb.int_in_velocity = fb.int_aborted = fb.int_armed = fb.int_busy = false;
        fb.list_accepted = fb.movement_seen = fb.settling = false;
        fb.target_drv = fb.dist_drv = fb.tgt_offset = fb.tgt_in_period = 0;
        fb.vel_drv = fb.acc_drv = fb.dec_drv = 0.0F;
        fb.value_par_id = ParId::none;
        fb.event_par_id = 0;
        fb.mode_latched = 0;
        if (!fb.Execute)
            return endCall;
        if (!start())
            return endCall;
        if (!mayStartIn(axis->state_word))
            return fail(Error::movementNotAllowed);
        if (const Error error = latchInputs(); error != Error::none)
            return fail(error);
        fb.mode_latched = fb.Mode;
        fb.event_par_id = raw(fb.EventParID);
        fb.int_busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        // The number by which the block owns the axis stays known through claims of its own that came to nothing.
        if (!axis.isOwnedBy(id, fb.prev_move_no))
            fb.prev_move_no = fb.move_no;
        fb.move_no = axis.claimAhead(id, motionState());
        return Step::setUpRead;
    }

    // Checks the inputs and takes them in drive units. What is wrong with them, if anything.
    Error latchInputs()
    {
        const ModuloRec& modulo = axis->modulo;
        // A speed that the drive takes from its parameter leaves Velocity unused, whatever it holds.
        const bool speedGiven = kind() != EventMoveKind::velocity || fb.VelocityParID == ParId::none;
        const f32 velocity = speedGiven ? fb.Velocity : 0.0F;
        if (!isFinite({velocity, fb.Acceleration, fb.Deceleration}))
            return Error::invalidInput;
        fb.vel_drv = modulo.rateToDrive(velocity);
        fb.acc_drv = modulo.rateToDrive(fb.Acceleration);
        fb.dec_drv = modulo.rateToDrive(fb.Deceleration);
        if (!isFinite({fb.vel_drv, fb.acc_drv, fb.dec_drv}))
            return Error::invalidInput;
        switch (kind()) {
        case EventMoveKind::absolute:
            if (const Error error = latchTarget(); error != Error::none)
                return error;
            break;
        case EventMoveKind::additive:
            fb.value_par_id = fb.DistanceParID;
            if (usesVariable()) {
                const std::optional<i32> distance = modulo.toDrive(fb.Distance);
                if (!distance)
                    return Error::invalidInput;
                fb.dist_drv = *distance;
            }
            break;
        case EventMoveKind::velocity:
            if (raw(fb.Direction) > raw(MoveDirection::current))
                return Error::invalidInput;
            fb.value_par_id = fb.VelocityParID;
            if (fb.vel_drv < 0.0F)
                return Error::invalidInput;
            fb.dir_latched = resolvedDirection();
            break;
        }
        if (fb.CompareMode > 1)
            return Error::invalidInput;
        const bool knownMode = fb.Mode == startOnce || fb.Mode == startAtEveryEvent ||
                               (fb.Mode == startAfterEachMove && kind() != EventMoveKind::velocity);
        return knownMode ? Error::none : Error::invalidInput;
    }

    Error latchTarget()
    {
        const ModuloRec& modulo = axis->modulo;
        fb.value_par_id = fb.PositionParID;
        fb.dir_latched = fb.Direction;
        if (!usesVariable())
            return Error::none;
        const std::optional<i32> target = modulo.toDrive(fb.Position);
        if (!target)
            return Error::invalidInput;
        fb.target_drv = *target;
        if (!modulo.isPeriodic())
            return Error::none;
        const bool beyond = fb.Direction == MoveDirection::beyondPeriod;
        if (!beyond && raw(fb.Direction) > raw(MoveDirection::shortest))
            return Error::invalidInput;
        if (!beyond && (fb.target_drv < 0 || static_cast<u32>(fb.target_drv) >= modulo.period))
            return Error::targetOutsidePeriod;
        return Error::none;
    }

    // The way that a velocity move of Direction `current` takes: backwards only when the axis goes that way.
    MoveDirection resolvedDirection() const
    {
        if (fb.Direction != MoveDirection::current)
            return fb.Direction;
        const bool backward = axis->last_speed < 0.0F && axis.user().monitor.speed < 0.0F;
        return backward ? MoveDirection::negative : MoveDirection::positive;
    }

    Next setUpRead()
    {
        const McParIdTab& parIds = axis.parIds();
        const bool readsSpeed = kind() == EventMoveKind::velocity && !usesVariable();
        const ParId speed = isBackward() ? parIds.moveSpeedNeg : parIds.moveSpeedPos;
        const SetupResult setup =
            readsSpeed
                ? CyclicReadInit(*this, {{parIds.eventStartStatus, sizeof(u8), &fb.status_offset, &fb.status_group},
                                         {speed, sizeof(f32), &fb.speed_offset, &fb.speed_group}})
                : CyclicReadInit(*this, {{parIds.eventStartStatus, sizeof(u8), &fb.status_offset, &fb.status_group}});
        return afterSetup(*this, setup, Step::arm, Step::ended);
    }

    Next arm()
    {
        if (axis.isIn(errorStop))
            return fail(Error::discreteMoveNotPossible);
        if (axis.isIn(stopping, disabled, homing))
            return abort(Step::ended);
        if (axis.isMoving())
            fb.movement_seen = true;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        ZknClaims claims{axis, {id}};
        if (!claims)
            return endCall;
        const ZknSlots cmp = findShared(axis, id, ZknType::cmp);
        if (cmp.error != Error::none)
            return fail(cmp.error);
        fb.cmp_slot = cmp.first;
        if (usesVariable()) {
            const ZknSlots variable = findShared(axis, id, ZknType::var);
            if (variable.error != Error::none)
                return fail(variable.error);
            fb.var_slot = variable.first;
        }
        // A fault since the claim has ended what the drive was doing, and the start must not outlive it.
        if (!axis.mayStillSendFor(id, fb.move_no))
            return abort(Step::ended);
        addNetwork(list, network());
        addArming(list);
        if (!list.send(id, {.movement = true, .reserved = true}))
            return endCall;
        return nextCall(Step::awaitList);
    }

    DriveFb cmp() const { return {axis, ZknType::cmp, fb.cmp_slot}; }
    DriveFb variable() const { return {axis, ZknType::var, fb.var_slot}; }

    // The instances that this arming has claimed, each with what it is created by.
    std::array<InstanceGroup, 2> network() const
    {
        static constexpr FbEntry threshold[] = {{ParId::cmpThreshold, cmpThreshold}};
        return {{{cmp(), ParId::cmpMode, threshold}, {variable(), ParId::var0I32}}};
    }

    std::span<const InstanceGroup> claimedNetwork(const std::array<InstanceGroup, 2>& groups) const
    {
        return std::span{groups}.first(usesVariable() ? 2 : 1);
    }

    void addNetwork(ListBuilder& list, const std::array<InstanceGroup, 2>& groups) const
    {
        mc::addNetwork(list, claimedNetwork(groups));
    }

    void addArming(ListBuilder& list)
    {
        const McParIdTab& parIds = axis.parIds();
        EventStartShadow& start = axis->shadows.event_start;
        EventMoveShadow& sent = axis->shadows.event_move;
        const DriveFb counter = cmp();
        const u16 cmpMode = fb.CompareMode == 1 ? countRises : countFalls;
        // A mode that changes begins from off, so that the count starts where the value stands.
        if (sent.cmp_mode.value != cmpMode)
            list.add(counter[ParId::cmpMode], cmpOff);
        list.addChanged(counter[ParId::cmpInput], fb.EventParID, sent.cmp_input);
        list.addChanged(counter[ParId::cmpMode], cmpMode, sent.cmp_mode);
        addDynamics(list, axis, dynamics());
        list.addChanged(parIds.eventStartSource, counter[ParId::cmpResult], start.source);
        switch (kind()) {
        case EventMoveKind::absolute: addAbsolute(list); break;
        case EventMoveKind::additive: addAdditive(list); break;
        case EventMoveKind::velocity: addVelocity(list); break;
        }
        list.add(parIds.eventStartMode, fb.mode_latched);
    }

    AxisDynamics dynamics() const
    {
        AxisDynamics values = dynamicsFor(axis, fb.vel_drv, fb.acc_drv, fb.dec_drv);
        if (kind() == EventMoveKind::velocity)
            values.speed_pos = values.speed_neg = fb.vel_drv;
        return values;
    }

    void addCommand(ListBuilder& list, ParId command) const
    {
        list.addChanged(axis.parIds().eventStartCommand, command, axis->shadows.event_start.command);
    }

    void addTargetSource(ListBuilder& list, ParId source) const
    {
        list.addChanged(axis.parIds().eventStartTargetSource, source, axis->shadows.event_move.target_source);
    }

    void addVariableTarget(ListBuilder& list, i32 value) const
    {
        addTargetSource(list, variable()[ParId::var0I32]);
        list.addChanged(variable()[ParId::var0I32], value, axis->shadows.event_move.target);
    }

    void addAbsolute(ListBuilder& list)
    {
        const McParIdTab& parIds = axis.parIds();
        if (!usesVariable()) {
            addTargetSource(list, fb.value_par_id);
            addCommand(list, parIds.startAbsolute);
            return;
        }
        addVariableTarget(list, fb.target_drv);
        if (!axis->modulo.isPeriodic()) {
            addCommand(list, parIds.startAbsolute);
            return;
        }
        list.addChanged(parIds.periodDirection, raw(fb.Direction), axis->shadows.period_direction);
        fb.tgt_offset = axis->modulo.period_offset;
        addCommand(list, parIds.startInPeriod);
    }

    // In Mode 1 the target is fixed now, from that of the discrete move that runs, or else from where the axis is.
    void addAdditive(ListBuilder& list)
    {
        const McParIdTab& parIds = axis.parIds();
        if (!usesVariable()) {
            addTargetSource(list, fb.value_par_id);
            addCommand(list, parIds.startRelative);
            return;
        }
        if (!isOnce()) {
            addVariableTarget(list, fb.dist_drv);
            addCommand(list, parIds.startRelative);
            return;
        }
        const ModuloRec& modulo = axis->modulo;
        const bool fromTarget = axis.isIn(discreteMotion, discreteEventMove);
        const i32 baseOffset = fromTarget ? modulo.cmd_offset : modulo.period_offset;
        const i64 sum = i64{fromTarget ? modulo.cmd_pos : modulo.pos_in_period} + fb.dist_drv;
        const i64 inPeriod = modulo.isPeriodic() ? withinPeriod(sum, modulo.period) : sum;
        fb.tgt_in_period = static_cast<i32>(inPeriod);
        fb.tgt_offset = wrappingAdd(baseOffset, static_cast<i32>(sum - inPeriod));
        addVariableTarget(list, wrappingAdd(fb.tgt_offset, fb.tgt_in_period));
        addCommand(list, parIds.startAbsolute);
    }

    void addVelocity(ListBuilder& list)
    {
        const McParIdTab& parIds = axis.parIds();
        EventMoveShadow& sent = axis->shadows.event_move;
        if (usesVariable()) {
            list.addChanged(parIds.eventStartSpeedSource, variable()[ParId::var0F32], sent.speed_source);
            list.addChanged(variable()[ParId::var0F32], fb.vel_drv, sent.speed);
        } else {
            list.addChanged(parIds.eventStartSpeedSource, fb.value_par_id, sent.speed_source);
        }
        addCommand(list, isBackward() ? parIds.startNegative : parIds.startPositive);
    }

    Next awaitList()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed: forgetShadows(); return Step::withdraw;
        case ListOutcome::refused: return abort(Step::ended);
        case ListOutcome::done: break;
        }
        // Only what this arming has claimed: a number from an earlier one may name another block's instance by now.
        markCreated(claimedNetwork(network()));
        forgetTakenSpeed();
        // A stop or a fault has come since the claim: the drive may be armed all the same, and may have started a move,
        // with no block to watch it. A later claim of another block ends both by its own movement.
        if (axis.isIn(stopping, errorStop) || !confirm())
            return axis.isClaimedBy(id, fb.move_no) ? Next{Step::disarm} : abort(Step::ended);
        noteCommand();
        fb.list_accepted = fb.settling = true;
        fb.renewal_mark = axis.channel().cyclic.renewalMark();
        return Step::armed;
    }

    // The axis is the block's, in its state: a move that an earlier command left to the cycle is no longer the cycle's
    // to end. The cycle may run at any point of this, so its fix is let go first, and kept when the claim fails.
    bool confirm() const
    {
        const bool fixPending = axis->state_fix_pending;
        axis->state_fix_pending = false;
        if (axis.confirm(id, fb.move_no, motionState()))
            return true;
        axis->state_fix_pending = fixPending;
        return false;
    }

    // After a list that has failed, the drive may have the CMP switched off by the entry before its mode.
    void forgetShadows() const
    {
        axis->shadows.event_start = {};
        axis->shadows.event_move = {};
    }

    Next disarm()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(axis.parIds().eventStartMode, eventStartOff);
        f32 deceleration = fb.dec_drv;
        CopyDecelLimit(axis, deceleration);
        list.add(axis.parIds().halt, deceleration);
        if (!list.send(id, {.movement = true}))
            return endCall;
        return nextCall(Step::awaitDisarm);
    }

    // Whatever the drive has made of it, the block has not got the axis. A drive that stands refuses the halt.
    Next awaitDisarm()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (pollList(axis, fb.list_ticket) == ListOutcome::pending)
            return endCall;
        if (axis.isIn(errorStop))
            return fail(kind() != EventMoveKind::velocity && isOnce() ? Error::discreteMoveNotPossible
                                                                      : Error::continuousMoveNotPossible);
        return abort(Step::ended);
    }

    // A failed arming list may have gone out in part, and the drive may still be armed by the command before it: the
    // event start is switched off, and a move that this block's earlier command has started is halted.
    Next withdraw()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(axis.parIds().eventStartMode, eventStartOff);
        if (axis.isOwnedBy(id, fb.prev_move_no) && axis.isMoving()) {
            f32 deceleration = fb.dec_drv;
            CopyDecelLimit(axis, deceleration);
            list.add(axis.parIds().halt, deceleration);
        }
        if (!list.send(id, {.movement = true}))
            return endCall;
        return nextCall(Step::awaitWithdrawal);
    }

    Next awaitWithdrawal()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        if (outcome == ListOutcome::done && isHalting())
            return nextCall(Step::awaitHalt);
        return giveBackAndFail();
    }

    // The drive has taken the halt: the axis is given back once it stands.
    Next awaitHalt()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        return isHalting() ? endCall : giveBackAndFail();
    }

    bool isHalting() const { return axis.isMoving() && axis.isOwnedBy(id, fb.prev_move_no) && !axis.isIn(errorStop); }

    // Under lockMcObj.
    Next giveBackAndFail()
    {
        if (!axis.isMoving())
            axis.returnToStandstill(id, fb.prev_move_no, motionState());
        else if (axis.isOwnedBy(id, fb.prev_move_no))
            leaveToCycle(); // the halt goes on
        return fail(Error::invalidInput);
    }

    // A move that the block no longer watches is the cycle's, which gives the state back once the axis stands. It
    // holds a discrete event move at rest for the start that may still be armed, and the move may end before the
    // cycle has seen it run: the move is a plain discrete motion from now on. Under lockMcObj.
    void leaveToCycle() const
    {
        axis.replace(discreteEventMove, discreteMotion);
        axis->state_fix_pending = true;
    }

    // The bookkeeping of a target fixed at arming, and the commanded velocity.
    void noteCommand() const
    {
        const ModuloRec& modulo = axis->modulo;
        if (isOnce() && usesVariable() && kind() == EventMoveKind::additive)
            noteTarget(axis, fb.tgt_offset, fb.tgt_in_period);
        if (isOnce() && usesVariable() && kind() == EventMoveKind::absolute) {
            const i32 inPeriod = modulo.isPeriodic() ? withinPeriod(fb.target_drv, modulo.period) : fb.target_drv;
            noteTarget(axis, wrappingAdd(fb.tgt_offset, wrappingSub(fb.target_drv, inPeriod)), inPeriod);
        }
        const f32 speed = kind() == EventMoveKind::velocity && isBackward() ? -fb.vel_drv : fb.vel_drv;
        axis->plcopen.commanded_velocity = modulo.toUser(speed);
    }

    // At each event the drive takes the speed from the parameter into that of the direction, unseen by the shadow.
    void forgetTakenSpeed() const
    {
        if (kind() == EventMoveKind::velocity && !usesVariable())
            (isBackward() ? axis->basis_move_par.speed_neg : axis->basis_move_par.speed_pos) = unknownSpeed;
    }

    // One look at the drive in each call.
    Next watch()
    {
        if (!fb.Execute)
            fb.int_done = fb.int_in_velocity = false;
        if (kind() != EventMoveKind::velocity && isStartMoving() && !fb.movement_seen) {
            fb.movement_seen = true;
            if (fb.mode_latched == startAfterEachMove)
                fb.int_armed = false;
        }
        if (fb.settling && axis.channel().cyclic.isRenewed(fb.renewal_mark))
            fb.settling = false;
        followArming();
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!axis.isOwnedBy(id, fb.move_no))
            return abort(Step::ended);
        if (kind() == EventMoveKind::velocity)
            followSpeed();
        else if (axis.hasArrived() && !axis.isMoving())
            if (const std::optional<Next> ended = arrived(); ended)
                return *ended;
        if (hasMoveFailed())
            return failedMove();
        if (hasLostStart())
            return loseStart();
        if (!isOnce() && !axis.hasArrived() && kind() != EventMoveKind::velocity) {
            if (fb.int_done && fb.mode_latched == startAfterEachMove)
                fb.int_armed = false;
            fb.int_done = false;
        }
        return endCall;
    }

    // Whether the drive waits for its event. Until the cyclic data are newer than the arming list, the status may show
    // the drive before it.
    void followArming()
    {
        const bool waiting = axis.channel().cyclic.received<u8>(fb.status_offset) == waitingForEvent;
        if (!waiting && !fb.list_accepted) {
            fb.int_armed = false;
        } else if (fb.mode_latched != startAfterEachMove) {
            fb.int_armed = true;
            if (!fb.settling) {
                fb.list_accepted = false;
                fb.int_armed = waiting;
            }
        } else if (fb.list_accepted) {
            fb.int_armed = true;
            if (!fb.settling) {
                fb.list_accepted = false;
                fb.int_armed = waiting;
            }
        }
        // The start has fired, though the move may have been too short to be seen; also after Execute has fallen, or a
        // command of Mode 1 whose move is nothing would never end. Once another block has claimed the axis, its list
        // may have switched the start off instead.
        if (!fb.list_accepted && !fb.int_armed && !fb.int_done && !fb.int_in_velocity && !isClaimedByAnother())
            fb.movement_seen = true;
    }

    bool isClaimedByAnother() const { return !axis.isClaimedBy(id, fb.move_no); }

    // The axis moves, and not merely by the list of another block that takes it, which may end the start instead.
    bool isStartMoving() const { return axis.isMoving() && axis.user().move.move_mode != MoveMode::list; }

    // A block that takes the axis switches the start off first, and its list has failed since: the axis stands, and is
    // still this block's, but no event will move it. Under lockMcObj.
    bool hasLostStart() const
    {
        const bool waiting = axis.channel().cyclic.received<u8>(fb.status_offset) == waitingForEvent;
        const bool moveSeen = kind() != EventMoveKind::velocity && fb.movement_seen;
        return isClaimedByAnother() && !fb.list_accepted && !waiting && !moveSeen && !axis.isMoving() &&
               !axis.isChangingHands();
    }

    // As though the other block had taken the axis: the block ends aborted, and gives the standing axis back.
    Next loseStart()
    {
        axis.returnToStandstill(id, fb.move_no, motionState());
        axis->plcopen.commanded_velocity = 0.0F;
        return abort(Step::ended, axis->move_owner2);
    }

    // A move that an event started has ended. In Mode 1 the command is done.
    std::optional<Next> arrived()
    {
        if (isOnce()) {
            if (fb.int_armed || !fb.movement_seen)
                return std::nullopt;
            fb.int_busy = false;
            axis.disown();
            axis.replace(discreteEventMove, standstill);
            axis->plcopen.commanded_velocity = 0.0F;
            return finish(Step::ended);
        }
        if (fb.movement_seen) {
            fb.int_done = true;
            if (fb.mode_latched == startAfterEachMove)
                fb.int_armed = true;
        }
        fb.movement_seen = false;
        return std::nullopt;
    }

    void followSpeed()
    {
        if (!usesVariable())
            fb.vel_drv = axis.channel().cyclic.received<f32>(fb.speed_offset);
        const f32 relative = fb.vel_drv * relativeSpeedTolerance;
        const f32 tolerance = relative > leastSpeedTolerance ? relative : leastSpeedTolerance;
        const f32 measured = axis.user().monitor.speed;
        const f32 speed = std::round(isBackward() ? -measured : measured);
        // A move may reach its speed between two calls of a slow task: one that runs is yet to be reported.
        if (axis.isMoving() && !fb.int_in_velocity)
            fb.movement_seen = true;
        if (speed >= fb.vel_drv - tolerance && speed <= fb.vel_drv + tolerance) {
            if (fb.movement_seen && (!isOnce() || !fb.int_armed))
                fb.int_in_velocity = true;
            fb.movement_seen = false;
        } else {
            fb.int_in_velocity = false;
            fb.movement_seen = true;
        }
    }

    // The drive has reported a fault while no move runs, or the axis is in ErrorStop, and no event is awaited.
    bool hasMoveFailed() const
    {
        const bool reported = axis.user().message.error_count != 0 && !axis.isMoving();
        return (reported || axis.isIn(errorStop)) && !fb.int_armed;
    }

    // The axis goes into ErrorStop, which MC_Reset ends.
    Next failedMove()
    {
        axis.disown();
        axis.enter(errorStop);
        if (axis.isLost())
            return failQuietly(Error::communicationLost);
        const bool discrete = kind() != EventMoveKind::velocity && isOnce();
        return fail(discrete ? Error::discreteMoveNotPossible : Error::continuousMoveNotPossible);
    }

    // Finished or aborted: shown until Execute falls or rises anew.
    Next holdEnded()
    {
        if (!fb.Execute || newEdge())
            return Step::idle;
        return endCall;
    }
};

} // namespace

void EventMove(EventMoveRec& move, FbId id)
{
    callBlock<EventMoveBlock>(move, id);
}

} // namespace vrd7::mc
