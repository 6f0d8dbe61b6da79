// The blocks that read and write the PLCopen parameters of an axis, by the table of
// mc_library/core/axis/plcopen_table.h.
#include "mc_library/core/axis/plcopen_table.h"
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/hand_over.h"

#include <vrd7/axis_parameters.h>

#include <cmath>

namespace vrd7::mc {
namespace {

// What a read finds.
struct Reading {
    // The callers act on the kind: `none` means that there is no value yet, `refused` becomes
    // invalidParameterNumber, and `fromDrive` sends ReadParameter to the drive. Only with `found`
    // does `value` count.
    enum Kind : u8 { found, none, refused, fromDrive };

    Kind kind;
    f32 value = 0.0F;
};

// Looks the number up in the table and reads from where its entry says. The type must match as
// well, so a BOOL number given to MC_ReadParameter is refused like an unknown one. The axis is not
// changed.
Reading read(AxisView axis, i16 number, PlcopenType type)
{
    const PlcopenParameter* parameter = findPlcopenParameter(number);
    if (parameter == nullptr || parameter->type != type || !parameter->exists(axis))
        return {Reading::refused};
    switch (parameter->read) {
    case ReadFrom::record: break;
    case ReadFrom::realAxisRecord:
        if (!axis.isReal())
            return {Reading::refused};
        break;
    case ReadFrom::network:
        if (axis.isOnCan())
            return {Reading::refused};
        // Until the network data show init as 1 there is no value to give, which is no fault of
        // the number: ReadParameter stays busy and looks again in the next call.
        if (axis.user().network.init != 1)
            return {Reading::none};
        break;
    case ReadFrom::drive: return {Reading::fromDrive};
    }
    return {Reading::found, parameter->value(*axis)};
}

enum class ReadParameterStep : u8 { idle, askDrive, awaitDrive, read, driveValue, error = errorStep };

struct ReadParameter : Block<MC_ReadParameter_typ, ReadParameterStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    // Value is cleared before the steps of each call, so a step that finds nothing, waits or fails
    // need not do it, and no old value stays beside a missing Valid.
    void beforeSteps() { fb.Value = 0.0F; }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && start() ? accept(Step::read) : endCall;
        case Step::read: return fb.Enable ? readRecord() : Step::idle;
        case Step::askDrive: return fb.Enable ? askDrive() : Step::idle;
        case Step::awaitDrive: return awaitDrive();
        case Step::driveValue: return holdDriveValue();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    // In every call, so that the value follows a change of the number at once.
    Next readRecord()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        const Reading reading = read(axis, fb.ParameterNumber, PlcopenType::real);
        switch (reading.kind) {
        case Reading::refused: return fail(Error::invalidParameterNumber);
        case Reading::none: return endCall;
        // Returning the step itself lets it run in this same call, whereas nextCall() puts it off
        // to the next one.
        case Reading::fromDrive: return Step::askDrive;
        case Reading::found: break;
        }
        fb.Valid = true;
        fb.Value = reading.value;
        return endCall;
    }

    // As the blocks that read a ParID do, once the axis and its cyclic data have been set up.
    Next askDrive()
    {
        fb.Busy = true;
        // A failed channel is tested before the waits below, so that it ends in an error instead
        // of being waited for.
        if (observe(axis.channel().cyc_state) == ChannelState::failed)
            return fail(Error::libraryInitFailed);
        // takeParList() stands last in the condition: while the axis or its cyclic data are not
        // ready, it is not called, and the list stays free for other blocks.
        if (!observe(axis->init_done) || !observe(axis.channel().cyc_ready) || !takeParList(axis, fb.list_ticket))
            return endCall;
        // The answer goes into drive_accel_torque of the axis record, from where holdDriveValue()
        // reads it. If the request is not accepted, the list is given back and the next call tries
        // again from the top.
        if (requestParameter(axis, ncGET_PAR, axis.parIds().maxAccelTorquePos, &axis->plcopen.drive_accel_torque, id))
            return nextCall(Step::awaitDrive);
        releaseParList(axis, fb.list_ticket);
        return endCall;
    }

    // The drive is asked once per enabling, and its answer is awaited even if Enable falls.
    Next awaitDrive()
    {
        fb.Busy = true;
        switch (parameterAnswer(axis)) {
        case Answer::pending: return endCall;
        case Answer::failed: return fail(Error::driveError);
        case Answer::done: break;
        }
        releaseParList(axis, fb.list_ticket);
        return Step::driveValue;
    }

    // Shows the stored answer without asking the drive again. Any other parameter number leads
    // back to idle, from where a standing Enable starts a fresh reading.
    Next holdDriveValue()
    {
        if (fb.ParameterNumber != raw(PlcopenNumber::driveAccelTorque))
            return Step::idle;
        fb.Busy = true;
        fb.Valid = true;
        fb.Value = axis->plcopen.drive_accel_torque;
        // If Enable fell while the answer was awaited, the value still shows for this one call
        // before the block goes idle.
        return fb.Enable ? endCall : nextCall(Step::idle);
    }
};

enum class ReadBoolParameterStep : u8 { idle, read, error = errorStep };

struct ReadBoolParameter : Block<MC_ReadBoolParameter_typ, ReadBoolParameterStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    void beforeSteps() { fb.Value = false; }

    Next run(Step step)
    {
        switch (step) {
        // The step changes only once awaitInit() holds too. Until then the block stays in idle,
        // and each call with Enable goes through start() again.
        case Step::idle: return fb.Enable && start() && awaitInit() ? accept(Step::read) : endCall;
        case Step::read: return fb.Enable ? readRecord() : Step::idle;
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next readRecord()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        const Reading reading = read(axis, fb.ParameterNumber, PlcopenType::boolean);
        // There is no waiting here as in ReadParameter: `none` and `fromDrive` end in the same
        // error as `refused`.
        if (reading.kind != Reading::found)
            return fail(Error::invalidParameterNumber);
        fb.Valid = true;
        // The table gives BOOL values as f32 too, and anything but 0 shows as TRUE.
        fb.Value = reading.value != 0.0F;
        return endCall;
    }
};

// There is no step for a success: an accepted start can only wait for the axis and then be
// refused.
enum class WriteBoolParameterStep : u8 { idle, awaitInit, error = errorStep };

// No BOOL parameter can be written. The refusal goes into the network trace only: the axis gets no error record.
struct WriteBoolParameter : Block<MC_WriteBoolParameter_typ, WriteBoolParameterStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && startQuietly() ? latch() : endCall;
        case Step::awaitInit: return awaitInit() ? refuse() : endCall;
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    // What names no axis is refused without an event too, so that no error record goes to the axis latched last.
    bool startQuietly()
    {
        if (const Error invalid = axisValid(fb.Axis, fb.axis_latched); invalid != Error::none) {
            failQuietly(invalid);
            return false;
        }
        return start();
    }

    Next latch()
    {
        fb.number_latched = fb.ParameterNumber;
        return Step::awaitInit;
    }

    Next refuse()
    {
        traceOnly({.event = TraceEvent::blockError,
                   .fb_id = id,
                   .axis = fb.axis_latched,
                   .error = Error::invalidParameterNumber});
        return failQuietly(Error::invalidParameterNumber);
    }
};

// What a write sends, in drive units.
struct DriveValue {
    // With an error set, the other fields mean nothing. Otherwise convert() fills at most the one
    // field that belongs to the WriteAs of the entry, and sendList() must pick the field by the
    // same WriteAs.
    Error error = Error::none;
    f32 rate = 0.0F;
    i32 position = 0;
    u8 byte = 0;
};

enum class WriteParameterStep : u8 { idle, send, awaitList, done = 7, error = errorStep };

// Number and value are latched at the start, and parameter() looks the entry up again from the
// latched number whenever a step needs it. Library values and the override end within send(); the
// rest go to the drive as a list, and awaitList() enters them in the axis record only after the
// drive has taken them.
struct WriteParameter : Block<MC_WriteParameter_typ, WriteParameterStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? latch() : endCall;
        // A new edge before the list is out starts over from idle, and so latches the newest
        // number and value. awaitList makes no such test: what has been sent is followed to its
        // outcome.
        case Step::send: return newEdge() ? Step::idle : send();
        case Step::awaitList: return require(Check::sameAxis) ? awaitList() : endCall;
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next latch()
    {
        fb.number_latched = fb.ParameterNumber;
        fb.value_latched = fb.Value;
        return Step::send;
    }

    const PlcopenParameter* parameter() const { return findPlcopenParameter(fb.number_latched); }

    Next send()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        const PlcopenParameter* written = parameter();
        if (written == nullptr || written->type != PlcopenType::real || written->write == WriteAs::none ||
            !written->exists(axis))
            return fail(Error::invalidParameterNumber);
        // The value is judged before any list is taken, so a bad one fails at once and does not
        // hold up other blocks.
        const DriveValue value = convert(*written);
        if (value.error != Error::none)
            return fail(value.error);
        if (written->write == WriteAs::library) {
            if (!written->store(axis, fb.value_latched))
                return fail(Error::invalidParameterValue);
            report(TraceEvent::blockDone);
            return ended();
        }
        if (written->write == WriteAs::override)
            return writeOverride();
        return sendList(*written, value);
    }

    // The value as the drive takes it, or why it cannot be written.
    DriveValue convert(const PlcopenParameter& written) const
    {
        const f32 value = fb.value_latched;
        const ModuloRec& modulo = axis->modulo;
        constexpr Error outOfRange = Error::invalidParameterValue;
        switch (written.write) {
        case WriteAs::position: {
            const std::optional<i32> position = modulo.toDrive(value);
            return position ? DriveValue{.position = *position} : DriveValue{.error = Error::invalidInput};
        }
        case WriteAs::rate: // an infinite limit or ramp would leave the drive without one
            return std::isfinite(value) ? DriveValue{.rate = modulo.rateToDrive(value)}
                                        : DriveValue{.error = outOfRange};
        case WriteAs::joltTime:
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // values. With a max_acceleration_appl of 1000, a value of 5000 gives 1000 / 5000 =
            // 0.2.
            if (!(value > 0.0F))
                return {.error = outOfRange};
            return {.rate = axis->plcopen.max_acceleration_appl / value};
        case WriteAs::ignoreSwEnds: {
            constexpr u8 mostBits = 3;
            const std::optional<u8> bits = roundedByte(value);
            // Values from 0 to 3 pass, but a periodic axis needs bit 0 set: there 1 and 3 pass,
            // while 0 and 2 are refused.
            if (!bits || *bits > mostBits || (axis->modulo.isPeriodic() && (*bits & 1) == 0))
                return {.error = outOfRange};
            return {.byte = *bits};
        }
        case WriteAs::override:
            // NaN fails both comparisons and is refused. The DriveValue stays empty because
            // writeOverride() works from the latched value.
            return value >= 0.0F && value <= largestOverride ? DriveValue{} : DriveValue{.error = outOfRange};
        case WriteAs::library: return {}; // store() tests it
        case WriteAs::none: break;
        }
        return {.error = Error::invalidParameterNumber};
    }

    // The upper end is twice the full override, which writeOverride() turns into a vel_factor of
    // 2.0.
    static constexpr f32 largestOverride = 2.0F * AxisBasisMove::fullOverride;

    // The override is the library's own: the moves send it.
    Next writeOverride()
    {
        // The list serves only as a gate here, as nothing is sent: the override waits while the
        // list cannot be had. It is released before the lock is tested, so that the early return
        // below does not keep it.
        if (!takeParList(axis, fb.list_ticket))
            return endCall;
        const LockGuard record{axis->lockMcObj};
        releaseParList(axis, fb.list_ticket);
        if (!record)
            return endCall;
        const f32 value = fb.value_latched;
        // In cyclicSetValues both stored overrides stay as they are, and only vel_factor changes.
        if (!axis.isIn(AxisState::cyclicSetValues)) {
            axis->plcopen.vel_override = value;
            // The cast drops the fraction, so 50.7 is stored as 50 here, while vel_override and
            // vel_factor keep it.
            axis.user().basis_move.vel_override = static_cast<u16>(value);
        }
        axis->vel_factor = value / AxisBasisMove::fullOverride;
        return ended();
    }

    // The last step runs at once, so that Done never shows when Execute has fallen before.
    Next ended()
    {
        // send() or awaitList() has set Busy earlier in this same call, so it is taken back before
        // the done step runs.
        fb.Busy = false;
        return Step::done;
    }

    Next sendList(const PlcopenParameter& written, const DriveValue& value)
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const McParIdTab& parIds = axis.parIds();
        // The entry is a pointer to a member, resolved in the ParID table of this very axis, so
        // one row of the PLCopen table serves them all.
        const ParId entry = parIds.*written.entry;
        switch (written.write) {
        case WriteAs::position: list.add(entry, value.position); break;
        case WriteAs::ignoreSwEnds: list.add(entry, value.byte); break;
        case WriteAs::rate:
            // An entry with a shadow goes out through addForced(), and the break then leaves the
            // switch: its `negative`, if it had one, would not be sent.
            if (written.mirror.shadow != nullptr) {
                list.addForced(entry, value.rate, written.mirror.shadow(*axis));
                break;
            }
            // Where the entry names a negative counterpart, the same rate goes to both parameters
            // in one list.
            list.add(entry, value.rate);
            if (written.negative != nullptr)
                list.add(parIds.*written.negative, value.rate);
            break;
        // In practice this is joltTime, since send() has dealt with library, override and none
        // before.
        default: list.add(entry, value.rate); break;
        }
        // If the list is not sent, the step stays at send, and the next call checks and converts
        // the latched value again.
        return list.send(id) ? nextCall(Step::awaitList) : endCall;
    }

    // Only now does the library take the value as the drive's.
    Next awaitList()
    {
        fb.Busy = true;
        // The lock comes before pollList(), so that no outcome is read in a call that could not
        // enter the value in the record.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        // Nothing is adopted on either outcome, so the axis record keeps its former values.
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::invalidParameterValue);
        case ListOutcome::done: break;
        }
        if (const PlcopenParameter* written = parameter())
            adopt(*written);
        return ended();
    }

    // Enters the written value in the axis record, for which awaitList() holds the lock. The
    // switch sets what depends on the kind of write, and the tests after it add the copies that
    // the entry or its number asks for.
    void adopt(const PlcopenParameter& written) const
    {
        const f32 value = fb.value_latched;
        const ModuloRec& modulo = axis->modulo;
        VRD7AXIS_typ& user = axis.user();
        const Mirror& mirror = written.mirror;
        switch (written.write) {
        case WriteAs::position: mirror.position(user) = *modulo.toDrive(value); break;
        case WriteAs::rate:
            mirror.rate(user) = modulo.rateToDrive(value);
            if (mirror.negative != nullptr)
                mirror.negative(user) = modulo.rateToDrive(value);
            break;
        case WriteAs::joltTime:
            // The value goes through rateToDrive() here because it divides a limit from the user
            // record, whereas convert() divides by it as the program gave it.
            user.limits.jolt_time = user.limits.dynamics.accel_pos / modulo.rateToDrive(value);
            break;
        // roundedByte() has a result here, since convert() has let the same latched value through.
        // The return skips the mirrors below.
        case WriteAs::ignoreSwEnds: axis->plcopen.ignore_sw_ends = *roundedByte(value); return;
        default: break;
        }
        if (written.number == PlcopenNumber::maxJerk)
            axis->plcopen.max_jerk = value;
        // These two mirrors take the value in the program's units, unlike the position and rate
        // mirrors above, which take it converted for the drive.
        if (mirror.value != nullptr)
            mirror.value(axis->plcopen) = value;
        if (mirror.system != nullptr)
            mirror.system(axis->plcopen) = value;
        // One value sets the limit of both directions, so limits that differed before are equal
        // afterwards.
        if (written.number == PlcopenNumber::maxVelocityAppl)
            axis->speed_limit_pos = axis->speed_limit_neg = modulo.rateToDrive(value);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_ReadParameter(MC_ReadParameter_typ* instance)
{
    mc::callBlock<mc::ReadParameter>(*instance, FbId::readParameter);
}

void vrd7::MC_WriteParameter(MC_WriteParameter_typ* instance)
{
    mc::callBlock<mc::WriteParameter>(*instance, FbId::writeParameter);
}

void vrd7::MC_ReadBoolParameter(MC_ReadBoolParameter_typ* instance)
{
    mc::callBlock<mc::ReadBoolParameter>(*instance, FbId::readBoolParameter);
}

void vrd7::MC_WriteBoolParameter(MC_WriteBoolParameter_typ* instance)
{
    // The FbId given here is the one that refuse() enters in the trace.
    mc::callBlock<mc::WriteBoolParameter>(*instance, FbId::writeBoolParameter);
}
