// The cycle of an axis that is in service: its faults, its position, and its state word where no block sees to that.
#include "mc_library/core/axis/axis_machine.h"
#include "shared/actions.h"

#include <limits>

namespace vrd7::mc {
namespace {

// Runs before the rest of the cycle looks at the state word, so a fault found here is already
// visible to the steps after it.
void watchForFaults(AxisView axis)
{
    // A controller found off while `power_on` is still set counts as a fault. Whoever switches it
    // off on purpose has to clear `power_on` beforehand.
    if (axis->power_on && !axis.isControllerOn()) {
        // Cleared so that one loss of the controller enters ErrorStop once, not again in each
        // later cycle.
        axis->power_on = false;
        enterErrorStop(axis);
    }
    // There is no latch here: ErrorStop is entered anew in every cycle in which the drive still
    // shows this stop.
    if (axis.user().move.detail == AxisMove::driveStop)
        enterErrorStop(axis);
}

void followUnreferenced(AxisView axis)
{
    // The first cycle in service gives the axis its first real state: Disabled for a real axis,
    // Standstill for a virtual one.
    if (axis.isIn(AxisState::notInitialised))
        axis->state_word = axis.offState();
    // A held position stays as it was when the reference was lost. ErrorStop or Stopping ends the
    // hold, and Modulo runs again from the next cycle.
    if (!axis->pos_hold)
        Modulo(axis->modulo, axis.user().monitor.position);
    else if (axis.isIn(AxisState::errorStop, AxisState::stopping))
        axis->pos_hold = false;
}

// With an endless record, only MC_Home knows when the position is right.
bool hasBecomeReferenced(AxisView axis)
{
    return axis->home_done || (axis.isHomed() && !axis.isIn(AxisState::homing) && axis->endless.endless_rec == nullptr);
}

void restartBookkeeping(AxisView axis)
{
    const i32 position = axis.user().monitor.position;
    // False for a simulated or virtual axis even when it has an endless record, so ModuloInit
    // begins its count anew at the present position.
    const bool homingSetTheOffset = axis.hasEncoder() && axis->endless.endless_rec != nullptr;
    if (!homingSetTheOffset)
        ModuloInit(axis->modulo, position);
    Modulo(axis->modulo, position);
    // Used up here. Left set, it would make the axis referenced again at once after the next loss
    // of its reference.
    axis->home_done = false;
    axis->pos_hold = false;
    axis->pos_init_done = true;
    ++axis->pos_restarts;
    axis->init_state = InitState::referenced;
}

void followReferenced(AxisView axis)
{
    // A homing that begins takes the reference away too. Modulo is skipped in this very cycle, so
    // the last position is the one held.
    if (!axis.isHomed() || axis.isIn(AxisState::homing)) {
        axis->pos_hold = true;
        axis->init_state = InitState::unreferenced;
        return;
    }
    const i32 position = axis.user().monitor.position;
    // Has to precede the endless record, which for an axis without an encoder takes its phase from
    // `modulo`.
    Modulo(axis->modulo, position);
    if (axis->endless.endless_valid)
        updateEndlessRecord(axis->endless, axis->modulo, position, !axis.hasEncoder());
}

// The stop with which the tool gives the axis back counts, or the block whose movement it ends would wait for ever.
bool isCommandedByNcTest(AxisView axis)
{
    const NcTestBlock& test = axis.user().nc_test;
    return axis.isUnderNcTest() ||
           (test.exclusive_state == NcTestBlock::switching && test.exclusive_command == NcTestBlock::giveBack);
}

// The tool's commands change values in the drive behind the shadows, and the next block must not move with those.
void followNcTest(AxisView axis)
{
    constexpr f32 unknown = std::numeric_limits<f32>::infinity(); // equals no value, and exceeds every bound
    axis->basis_move_par = {unknown, unknown, unknown, unknown, unknown, unknown};
    axis->shadows.trigger_stop.forget();
    setAxisState(axis);
}

void abortOwner(AxisView axis)
{
    // Each seizure hands out a new movement number. Seizing in every cycle of a foreign movement
    // would soon run through all 255 and bring back numbers that a slow block may still hold.
    if (axis->move_owner != FbId::none || axis->move_owner2 != FbId::none)
        axis.seize(FbId::none);
}

AxisState stateOfBasisMove(u16 detail, AxisState otherwise)
{
    // The two flags only qualify the movement: ncMOVE_ABSOLUTE with ncBEYOND_TARGET set is still
    // DiscreteMotion. An unlisted detail keeps the state passed in.
    switch (detail & ~(ncAFTER_TRIGGER | ncBEYOND_TARGET)) {
    case ncMOVE_RELATIVE:
    case ncMOVE_ABSOLUTE: return AxisState::discreteMotion;
    case ncMOVE_NEGATIVE:
    case ncMOVE_POSITIVE: return AxisState::continuousMotion;
    case ncHALT_MOVE: return AxisState::halting;
    default: return otherwise;
    }
}

void followMovement(AxisView axis, AxisMove move)
{
    const FbId owner = axis->move_owner;
    switch (move.move_mode) {
    case MoveMode::stop:
        // These three owners keep their state and their claim during a stop. Any other owner is
        // aborted, and the axis goes to Stopping.
        if (move.detail == ncSTOP && !isAnyOf(owner, FbId::stop, FbId::gearInPos, FbId::power)) {
            axis->state_word = AxisState::stopping;
            abortOwner(axis);
        }
        break;
    case MoveMode::basis:
        axis->state_word = stateOfBasisMove(move.detail, axis->state_word);
        abortOwner(axis);
        break;
    case MoveMode::none:
        // An owner's block accounts for the end of its own movement. After a foreign basis
        // movement the owner is already none, so the first cycle at rest leads to Standstill here.
        if (owner == FbId::none && !axis.isIn(AxisState::errorStop)) {
            axis->state_word = AxisState::standstill;
            axis->plcopen.commanded_velocity = 0.0F;
        }
        break;
    case MoveMode::homing:
        // Unlike a stop or a basis movement, a homing or a movement by the drive leaves the owner
        // in place.
        if (owner != FbId::home)
            axis->state_word = AxisState::homing;
        break;
    case MoveMode::byDrive:
        if (!isAnyOf(owner, FbId::qvEventMoveAbsolute, FbId::qvEventMoveAdditive, FbId::qvEventMoveVelocity))
            axis->state_word = AxisState::otherMotion;
        break;
    default: break;
    }
}

// Passes `stands` through, so that callers can test for rest and settle the state in one
// expression. While the axis moves, nothing is changed.
bool comeToRest(AxisView axis, bool stands)
{
    if (stands) {
        axis->state_word = axis.restState();
        axis->plcopen.commanded_velocity = 0.0F;
        axis->plcopen.commanded_position = axis->modulo.pos_units;
    }
    return stands;
}

} // namespace

void updateAxis(AxisView axis)
{
    const VRD7AXIS_typ& user = axis.user();
    // Read once, so that a cycle takes one path only: an axis that loses its reference below is
    // not restarted in the same cycle, and one restarted below is followed from the next.
    const bool referenced = axis->init_state == InitState::referenced;
    axis->plcopen.actual_velocity = axis->modulo.toUser(user.monitor.speed);
    watchForFaults(axis);
    if (!referenced)
        followUnreferenced(axis);
    // Keeps the last speed other than zero, which outlasts the standstill.
    if (user.monitor.speed != 0.0F)
        axis->last_speed = user.monitor.speed;
    if (isCommandedByNcTest(axis))
        followNcTest(axis);
    if (axis->state_fix_pending)
        setAxisStateAfterUpdateError(axis);
    if (referenced)
        followReferenced(axis);
    else if (hasBecomeReferenced(axis))
        restartBookkeeping(axis);
}

void setAxisState(AxisView axis)
{
    const VRD7AXIS_typ& user = axis.user();
    // A setup run goes before everything else, whether the controller is on or off. A virtual axis
    // is followed without regard to its controller, and a real one with its controller off becomes
    // Disabled unless it is in Homing or ErrorStop.
    if (isAnyOf(user.setup.kind, setupKind::table, setupKind::controller, setupKind::inductionMotor,
                setupKind::synchronMotor, setupKind::motorPhasing, setupKind::isqRipple))
        axis->state_word = AxisState::setupRun;
    else if (axis.isVirtual() || axis.isControllerOn())
        followMovement(axis, user.move);
    else if (!axis.isIn(AxisState::homing, AxisState::errorStop))
        axis->state_word = AxisState::disabled;
}

void setAxisStateAfterUpdateError(AxisView axis)
{
    const bool moving = axis.isMoving();
    // A state that no case names ends the pending fix and is left alone.
    bool stillPending = false;
    switch (axis->state_word) {
    case AxisState::discreteEventMove:
        // At rest the fix stays pending in this state. Once the axis moves it becomes
        // DiscreteMotion, and the next cycle watches for its end there.
        if (moving)
            axis->state_word = AxisState::discreteMotion;
        stillPending = true;
        break;
    case AxisState::discreteMotion:
    case AxisState::camPositioning:
    case AxisState::cammed:
        // A cam state is watched only while MC_CamIn's id owns the axis. With another owner and
        // the axis moving, the fix ends and the state stays.
        stillPending = moving && (axis.isIn(AxisState::discreteMotion) || axis->move_owner == FbId::camIn);
        if (!moving)
            axis->state_word = AxisState::standstill;
        break;
    case AxisState::continuousMotion:
        // The owner is tested first, so with any other owner comeToRest() is not called and the
        // state word is untouched.
        stillPending = axis->move_owner == FbId::qvMoveVelocityTriggStop && !comeToRest(axis, !moving);
        break;
    case AxisState::continuousEventMove: // whose block has ended while the move ran
        stillPending = axis->move_owner == FbId::none && !comeToRest(axis, !moving);
        break;
    case AxisState::halting:
    case AxisState::geared:
    case AxisState::torqueControl: stillPending = !comeToRest(axis, !moving); break;
    case AxisState::stopping:
        // hasStopped() asks for more than rest: a stop that switches the controller off is over
        // only when the controller is off.
        stillPending = axis->move_owner == FbId::none && !comeToRest(axis, axis.hasStopped());
        break;
    default: break;
    }
    axis->state_fix_pending = stillPending;
}

} // namespace vrd7::mc
