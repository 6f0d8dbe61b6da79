// Whether a state of the cam automat could enter its cam through a compensation gear: a CURVE instance in the slave's
// drive computes it from the distances, gradients and limits written into it, and says "computing" until it has a
// result or finds none. The instance is claimed once for all instances of this block on the axis; a channel's checks
// run one after the other, since the drive computes one command at a time.
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/runtime/block.h"

#include <vrd7/cam_automat.h>

namespace vrd7::mc {
namespace {

// The compensation gears command, by what the drive leaves free.
enum class CompCommand : u16 {
    masterWithin = 1, // a master distance, for the slave distance, within the one given
    master = 2,       // a master distance, for the slave distance
    longestSlave = 3, // a slave distance, over the master distance
    shortestSlave = 4,
};

constexpr bool isCommand(i16 mode)
{
    return mode >= static_cast<i16>(CompCommand::masterWithin) && mode <= static_cast<i16>(CompCommand::shortestSlave);
}

// "FB CURVE: Compensation gears command status"; any other value: no compensation within the limits.
enum class CompStatus : u8 { done = 0, computing = 1 };

// Drive units/s and /s²: below these, the axis' own limits hold.
constexpr f32 leastSpeed = 0.5F;
constexpr f32 leastAccel = 0.1F;

enum class CheckAutCompensationStep : u8 {
    idle,
    write,
    awaitWrite,
    read,
    awaitRead,
    convert,
    readLost,
    awaitReadLost,
    writeAgain,
    awaitWriteAgain,
    ended = 200,
    error = errorStep,
};

struct CheckAutCompensation : Block<MC_QV_CheckAutCompensation_typ, CheckAutCompensationStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    // Once the list is under way the command runs to its end, also when Execute falls.
    Next run(Step step)
    {
        if (!isAnyOf(step, Step::idle, Step::ended, Step::error))
            fb.Busy = true;
        switch (step) {
        case Step::idle: return begin();
        case Step::convert: return newEdge() ? Step::idle : convert();
        case Step::write: return write(Step::awaitWrite);
        case Step::awaitWrite: return awaitWrite(ListAttempt::first);
        case Step::read: return read(Step::awaitRead);
        case Step::awaitRead: return awaitRead();
        case Step::readLost: return read(Step::awaitReadLost);
        case Step::awaitReadLost: return awaitReadLost();
        case Step::writeAgain: return write(Step::awaitWriteAgain);
        case Step::awaitWriteAgain: return awaitWrite(ListAttempt::repeated);
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.int_ErrorID != Error::none)
            fb.int_result = 0.0F;
        fb.int_busy = fb.Busy;
        fb.Result = fb.int_result;
    }

    void releaseOwnLocks()
    {
        if (axis)
            checks().release(fb.comp_ticket);
        fb.comp_ticket = Ticket::none;
    }

private:
    KeyedLock& checks() const { return axis.channel().compensation_sema; }
    DriveFb curve() const { return {axis, ZknType::curve, static_cast<unsigned>(fb.curve_slot)}; }
    AxisView unitsMaster() const { return AxisView::of(fb.units_master_latched); }

    Next begin()
    {
        fb.int_result = 0.0F;
        if (!fb.Execute || !start())
            return endCall;
        if (fb.Master != nullptr && !require(CheckResult{axisValid(fb.Master, fb.units_master_latched)}))
            return endCall;
        fb.units_master_latched = fb.Master;
        if (!isCommand(fb.Mode))
            return fail(Error::invalidInput);
        fb.mode = static_cast<u16>(fb.Mode);
        fb.master_max_speed = fb.MasterMaxVelocity;
        fb.master_comp_distance = fb.MasterCompDistance;
        fb.slave_comp_distance = fb.SlaveCompDistance;
        fb.entrance_gradient = fb.EntranceGradient;
        fb.exit_gradient = fb.ExitGradient;
        fb.slave_max_speed = fb.SlaveMaxVelocity;
        fb.slave_min_speed = fb.SlaveMinVelocity;
        fb.slave_max_accel1 = fb.SlaveMaxAccel1;
        fb.slave_max_accel2 = fb.SlaveMaxAccel2;
        return Step::convert;
    }

    // Into drive units, once both axes are initialised.
    Next convert()
    {
        if (!require(initDone(axis)))
            return endCall;
        std::optional<i32> masterDistance;
        if (fb.units_master_latched != nullptr) {
            const AxisView other = unitsMaster();
            if (!other)
                return fail(Error::axisStructureInvalid);
            if (!require(initDone(other)))
                return endCall;
            const ModuloRec& units = other->modulo;
            fb.master_max_speed = units.rateToDrive(fb.master_max_speed);
            // Half a unit is added whatever the sign, unlike in toDrive().
            masterDistance =
                truncated<i32>((fb.master_comp_distance + units.half_inv_units) * static_cast<f32>(units.units));
        } else {
            masterDistance = truncated<i32>(fb.master_comp_distance + 0.5F);
        }
        const ModuloRec& units = axis->modulo;
        const std::optional<i32> slaveDistance = units.toDrive(fb.slave_comp_distance);
        if (!masterDistance || !slaveDistance)
            return fail(Error::invalidInput);
        fb.master_distance = *masterDistance;
        fb.slave_distance = *slaveDistance;
        convertSlaveLimits(units);
        return Step::write;
    }

    void convertSlaveLimits(const ModuloRec& units)
    {
        const AxisDynamics& limits = axis.dynamicLimits();
        fb.slave_min_speed = units.rateToDrive(fb.slave_min_speed);
        fb.slave_max_speed = units.rateToDrive(fb.slave_max_speed);
        if (fb.slave_max_speed < leastSpeed)
            fb.slave_max_speed = limits.speed_pos;
        for (f32* accel : {&fb.slave_max_accel1, &fb.slave_max_accel2}) {
            *accel = units.rateToDrive(*accel);
            if (*accel < leastAccel)
                *accel = limits.accel_pos;
        }
    }

    // The channel's compensation checks are ours from here until the drive has answered; a command that goes out again
    // holds them already.
    Next write(Step awaiting)
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list || !checks().retake(fb.comp_ticket))
            return endCall;
        if (ZknClaims claims{axis, {id}}; claims) {
            u8 slot = 0;
            if (!claims.take(ZknType::curve, slot))
                return fail(claims.error());
            fb.curve_slot = slot;
            addCommand(list, curve());
            if (list.send(id, {.reserved = true, .heldBack = 1}))
                return nextCall(awaiting);
        }
        checks().release(fb.comp_ticket);
        return endCall;
    }

    // The command goes last, as it starts the computation on what the others have written.
    void addCommand(ListBuilder& list, const DriveFb& curve) const
    {
        const auto command = static_cast<CompCommand>(fb.mode);
        curve.createAnyway(list, ParId::curveMode);
        if (command != CompCommand::master)
            list.add(curve[ParId::curveCompMasterDistance], fb.master_distance);
        if (isAnyOf(command, CompCommand::masterWithin, CompCommand::master))
            list.add(curve[ParId::curveCompSlaveDistance], fb.slave_distance);
        list.add(curve[ParId::curveCompEntryGradient], fb.entrance_gradient);
        list.add(curve[ParId::curveCompExitGradient], fb.exit_gradient);
        list.add(curve[ParId::curveCompMaxMasterSpeed], fb.master_max_speed);
        list.add(curve[ParId::curveCompMaxSpeed], fb.slave_max_speed);
        list.add(curve[ParId::curveCompMinSpeed], fb.slave_min_speed);
        list.add(curve[ParId::curveCompMaxAccel1], fb.slave_max_accel1);
        list.add(curve[ParId::curveCompMaxAccel2], fb.slave_max_accel2);
        list.add(curve[ParId::curveCompCommand], fb.mode);
    }

    // The list is no movement, so no stop refuses it; should one all the same, the drive has not got the command. The
    // command goes last: when its answer was lost, the drive may be computing, or may not have it.
    Next awaitWrite(ListAttempt attempt)
    {
        const ListOutcome outcome = listOutcome(axis);
        if (outcome == ListOutcome::pending)
            return endCall;
        const bool repeats = isRepeatDue(axis, outcome, attempt);
        releaseParList(axis, fb.list_ticket);
        if (outcome == ListOutcome::done) {
            curve().markCreated();
            return Step::read;
        }
        return repeats ? Step::readLost : fail(Error::driveError);
    }

    Next read(Step awaiting)
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.addRead(curve()[ParId::curveCompStatus], &fb.comp_status);
        list.addRead(curve()[ParId::curveCompResult], &fb.raw_result);
        return list.send(id, {.reserved = true}) ? nextCall(awaiting) : endCall;
    }

    // The drive computes one command at a time, so the command goes out again only once it computes none.
    Next awaitReadLost()
    {
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::driveError);
        }
        return static_cast<CompStatus>(fb.comp_status) == CompStatus::computing ? nextCall(Step::readLost)
                                                                                : Step::writeAgain;
    }

    Next awaitRead()
    {
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::driveError);
        }
        switch (static_cast<CompStatus>(fb.comp_status)) {
        case CompStatus::computing: return nextCall(Step::read);
        case CompStatus::done: break;
        default: return fail(Error::compensationExceedsLimits);
        }
        fb.int_result = fb.raw_result * resultUnit();
        checks().release(fb.comp_ticket);
        return finish(Step::ended);
    }

    // One drive unit of the result in axis units. A master distance is in the master's units, or in drive units
    // without a master.
    f32 resultUnit() const
    {
        const auto command = static_cast<CompCommand>(fb.mode);
        if (isAnyOf(command, CompCommand::longestSlave, CompCommand::shortestSlave))
            return axis->modulo.inv_units;
        const AxisView other = unitsMaster();
        return other ? other->modulo.inv_units : 1.0F;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CheckAutCompensation(MC_QV_CheckAutCompensation_typ* instance)
{
    mc::callBlock<mc::CheckAutCompensation>(*instance, FbId::qvCheckAutCompensation);
}
