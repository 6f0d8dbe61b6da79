/*
 * Decides whether an axis reference can be used and whether a latched axis, or a master and slave
 * pair, meets the conditions a caller selects by flags. A reference goes through axisValid()
 * before it is latched, and that function uses checkBinding() to prove the record before reading
 * further through it. CheckFunctSingle() and CheckFunctMulti() then work on the latched axes and
 * stop at the first condition that does not hold, so the order of the tests decides which error is
 * reported. Nothing is remembered here between calls.
 */
#include "mc_library/core/runtime/checks.h"

#include "mc_library/core/module/mc_list.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

// True when the two share at least one bit, so a combined `flag` would match on any part of it;
// the callers here pass one at a time.
template <typename Flags>
constexpr bool has(Flags flags, Flags flag)
{
    return (raw(flags) & raw(flag)) != 0;
}

bool lacksController(AxisView axis)
{
    return axis.isReal() && !axis.isControllerOn();
}

bool lacksHoming(AxisView axis)
{
    return axis.isReal() && !axis.isHomed() && !axis->plcopen.movesWithoutHoming();
}

Error checkState(AxisView axis, Check flags)
{
    if (has(flags, Check::controllerOn) && lacksController(axis))
        return Error::controllerOff;
    if (has(flags, Check::homed) && lacksHoming(axis))
        return Error::notHomed;
    // Relies on the numeric order of the states: a state word up to and including offState()
    // passes.
    if (has(flags, Check::switchedOff) && axis->state_word > axis.offState())
        return Error::wrongState;
    if (has(flags, Check::realAxis) && axis.isVirtual())
        return Error::wrongAxisType;
    if ((has(flags, Check::controllerOff) && axis.isControllerOn()) ||
        (has(flags, Check::notMoving) && axis.isMoving()) ||
        (has(flags, Check::notHoming) && axis.user().move.move_mode == MoveMode::homing))
        return Error::wrongState;
    return Error::none;
}

// Compares only the pairs whose flag is set, so a caller may leave the others unfilled.
bool inputChanged(const CheckFunctRec& inputs, Check flags)
{
    return (has(flags, Check::sameInputA) && inputs.in_a != inputs.in_a_latched) ||
           (has(flags, Check::sameInputB) && inputs.in_b != inputs.in_b_latched) ||
           (has(flags, Check::sameInputC) && inputs.in_c != inputs.in_c_latched);
}

// A coupling to a ParID of the slave's own drive has no master input, and latches the slave as its master.
bool masterChanged(const CheckFunctRec& inputs)
{
    // With no master latched, only a master input equal to the slave input counts as unchanged.
    if (inputs.master_latched == nullptr)
        return inputs.master != inputs.axis;
    return inputs.master != inputs.master_latched &&
           !(inputs.master == nullptr && inputs.master_latched == inputs.axis_latched);
}

} // namespace

Error checkBinding(AxisRef axis)
{
    if (axis == nullptr || axis.bits() == managerReference)
        return Error::invalidAxis;
    const nc_obj_head* const object = axis->header.nc_obj;
    if (object == nullptr)
        return Error::axisStructureInvalid;
    // The links must agree in both directions. A copy of an axis record at another address still
    // leads to the object, but that object's `p_user` names the original, so the copy is refused.
    return object->p_user.bits() == axis.bits() && object->self == object ? Error::none : Error::invalidAxis;
}

Error axisValid(AxisRef axis, AxisRef latched)
{
    if (axis == nullptr || axis.bits() == managerReference)
        return Error::invalidAxis;
    // Must follow the null test: before the first latch `latched` is null too, and an empty input
    // would otherwise pass as already latched.
    if (axis == latched)
        return Error::none;
    if (library.p_nc_list == nullptr)
        return Error::libraryInitFailed;
    if (const Error error = checkBinding(axis); error != Error::none)
        return error;
    const nc_obj_head* const object = axis->header.nc_obj;
    // `object` cannot be null here, because checkBinding() has already refused that.
    if (object->hw_id != HardwareId::vrd7)
        return Error::invalidAxis;
    if (library.initError)
        return Error::libraryInitFailed;
    const AxisView view = AxisView::of(axis);
    return !view || object->fb_blocked != 0 || view.channel().mc_disabled ? Error::invalidAxis : Error::none;
}

bool axesLinkable(AxisRef first, AxisRef second)
{
    // The order of the arguments matters: CAN first and another kind second gives false, the same
    // two swapped give true.
    if (first == nullptr || second == nullptr)
        return false;
    return first->header.if_kind != InterfaceKind::can ||
           (second->header.if_kind == InterfaceKind::can && second->header.if_idx == first->header.if_idx);
}

CheckResult initDone(AxisView axis)
{
    const Error error = errorOf(axis->init_state);
    // An initialisation error outranks waiting, so a failed axis is not polled for ever.
    return {.error = error, .waiting = error == Error::none && !observe(axis->init_done)};
}

CheckResult CheckFunctSingle(const CheckFunctRec& inputs, Check flags)
{
    if (has(flags, Check::sameAxis) && inputs.axis != inputs.axis_latched)
        return {Error::axisChanged};
    const AxisView axis = AxisView::of(inputs.axis_latched);
    // initDone() runs even without the flag, which only decides whether its result counts; the
    // latched axis must therefore be valid for any flags. A result that is merely waiting carries
    // no error, so require() holds the block back without failing it.
    if (const CheckResult init = initDone(axis); has(flags, Check::initialised) && !init.passed())
        return init;
    if (const Error error = checkState(axis, flags); error != Error::none)
        return {error};
    if (inputChanged(inputs, flags))
        return {Error::inputChangedWhileEnabled};
    if (has(flags, Check::sendingPosition) && !axis.isSendingPosition(inputs.chan_idx))
        return {Error::positionTransferAborted};
    return {};
}

CheckResult CheckFunctMulti(const CheckFunctRec& inputs, PairCheck flags)
{
    if (has(flags, PairCheck::sameMaster) && inputs.master_par_id != inputs.master_par_id_latched)
        return {Error::masterParIdChanged};
    if ((has(flags, PairCheck::sameMaster) && masterChanged(inputs)) ||
        (has(flags, PairCheck::sameSlave) && inputs.axis != inputs.axis_latched))
        return {Error::axisChanged};
    const AxisView slave = AxisView::of(inputs.axis_latched);
    // Without a latched master the slave stands in for it, so the master tests below read the
    // slave's own record.
    const AxisView master = inputs.master_latched != nullptr ? AxisView::of(inputs.master_latched) : slave;
    if (const CheckResult init = initDone(master); has(flags, PairCheck::masterInitialised) && !init.passed())
        return init;
    if (const CheckResult init = initDone(slave); has(flags, PairCheck::slaveInitialised) && !init.passed())
        return init;
    if (has(flags, PairCheck::slaveControllerOn) && lacksController(slave))
        return {Error::controllerOff};
    if (has(flags, PairCheck::slaveHomed) && lacksHoming(slave))
        return {Error::notHomed};
    if (has(flags, PairCheck::masterSendingPosition) && !master.sharesChannelWith(slave) &&
        !master.isSendingPosition(inputs.chan_idx))
        return {Error::positionTransferAborted};
    return {};
}

} // namespace vrd7::mc
