// ShiftFunction, the engine of MC_QV_Phasing, MC_QV_Offset and MC_QV_OffsetZone. It creates the axis' profile
// generator of its kind, and a variable that carries the target unless a ShiftParID does, points the automat's
// additive master or slave at the generator's output, has its status and output read cyclically, and then gives it
// the profile and a target at each edge of StartShift while the axis is coupled. When the coupling ends, the
// generator is stopped, and a shift that is not kept goes back to 0.
#pragma once

#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/sync_motion/shift/mpgen.h"
#include "mc_library/sync_motion/shift/shift_block.h"
#include "shared/convert.h"

#include <vrd7/shift.h>

#include <cmath>
#include <optional>

namespace vrd7::mc {

// Steps that send a list put the step to take next into step_after and go to awaitAnswer. watch is
// the resting point while the block is enabled; the commands and the end of a coupling start there
// and lead back to it.
enum class ShiftStep : u8 {
    idle = idleStep,
    create = 1,
    setUpReads = 6,
    watch = 10,
    parameters = 20,
    runVelocity = 30, // shiftAtVelocity, while RunVelocity is TRUE
    stop = 40,
    couplingEnded = 50,
    awaitIdle = 60,
    awaitAnswer = 150,
    error = errorStep,
};

// The zone shift's ShiftMode names only the master, so its generator mode is this constant, which
// profileMode() returns.
inline constexpr u16 zoneMode = 5;

// ShiftMode: the profile in the low byte, the master it runs over in the high byte.
inline constexpr u16 profileBits = 0x00FF;
// The base stays in its high byte and is not shifted down: 0x0103 splits into mode 0x0003 and base
// 0x0100, and their sum is the input again, which latchedShiftMode() relies on.
inline constexpr u16 profileBaseBits = 0xFF00;

// The `started` of a shift.
inline constexpr u8 unprofiled = 0; // the generator has not been given its profile
// Needed before a target may go out: sendParameters() holds targets back while `started` is still
// unprofiled.
inline constexpr u8 profiled = 1;   // it has, and rests or runs to the target it had
// Also set when the generator is seen running, so that its arrival is reported as a shift done.
inline constexpr u8 targetSent = 2; // a new target has gone out

// A range test that rests on the order of AxisState: a state placed between geared and camAutomat
// counts as coupled.
inline bool isCoupled(AxisState state)
{
    return state >= AxisState::geared && state <= AxisState::camAutomat;
}

// A value in drive units, rounded half away from zero.
inline std::optional<i32> scaled(f32 value, u32 units, f32 halfUnit)
{
    // halfUnit is half a drive unit, expressed in the unit of value. With 1000 drive units per
    // unit it is 0.0005: 1.2346 becomes 1.2351, then 1235.1, and is cut to 1235; -1.2346 gives
    // -1235.
    const f32 biased = value >= 0.0F ? value + halfUnit : value - halfUnit;
    return truncated<i32>(biased * static_cast<f32>(units));
}

// The zone shift is told apart at compile time by isZone, phase and offset at run time by
// isPhase(). The base class supplies the way through the stop to an error; this class overrides
// awaitAnswer() and holdError() to add the bookkeeping of its latches and slots.
template <typename Instance>
struct ShiftFunction : ShiftBlock<Instance, ShiftStep> {
    using Base = ShiftBlock<Instance, ShiftStep>;
    using typename Base::Next;
    using Step = ShiftStep;
    using Base::axis;
    using Base::endCall;
    using Base::fb;
    using Base::id;

    // Decided by whether the instance has a ZoneStart. The branches on it use `if constexpr`, so
    // that code for RunVelocity or the zone inputs is compiled only for instances of that kind.
    static constexpr bool isZone = requires(Instance & instance) { instance.ZoneStart; };

    // Axis unchanged, and none of ShiftParID, ShiftMode and ShiftType.
    static constexpr Check changeChecks = Check::sameAxis | Check::sameInputA | Check::sameInputB | Check::sameInputC;

    // Steps that can run while the generator is active begin with passes(checked()), so a changed
    // input leads to the stop before anything else is sent. create and setUpReads do their own
    // check, since they fail without a stop.
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        // Nothing has been sent at this point, so a fallen Enable can lead straight to idle. From
        // watch on it has to go through stop.
        case Step::create: return fb.Enable ? create() : Step::idle;
        case Step::setUpReads: return setUpReads();
        case Step::watch: return this->passes(checked()) ? watch() : Step::stop;
        case Step::parameters: return this->passes(checked()) ? sendParameters() : Step::stop;
        case Step::runVelocity: return this->passes(checked()) ? runVelocity() : Step::stop;
        case Step::stop: return stop();
        case Step::couplingEnded: return this->passes(checked()) ? endShift() : Step::stop;
        case Step::awaitIdle: return awaitIdle();
        case Step::awaitAnswer: return awaitAnswer();
        case Step::error: return holdError();
        }
        return endCall;
    }

    // The steps work on the int_ fields; the outputs are copied from them once per call, so a user
    // does not see a half-finished change. An error clears the four flags together, whichever step
    // raised it.
    void afterSteps()
    {
        if (fb.int_ErrorID != Error::none)
            fb.int_valid = fb.int_busy = fb.int_shift_done = fb.int_shift_started = false;
        fb.Valid = fb.int_valid;
        fb.Busy = fb.int_busy;
        fb.ShiftDone = fb.int_shift_done;
        fb.ShiftStarted = fb.int_shift_started;
        // units is 0 until a step has chosen it, and the division below must not see that.
        const u32 units = fb.units != 0 ? fb.units : 1;
        // The output's place in the cyclic data is known only after setUpReads, and int_valid is
        // first set after that step, so it guards the read. An output of 2500 at 1000 units per
        // unit shows as 2.5.
        fb.ActualShift = fb.int_valid ? static_cast<f32>(generatorOutput()) / static_cast<f32>(units) : 0.0F;
    }

private:
    // Runs in each call of the idle step, also with Enable FALSE, and starts from cleared state
    // each time. shift_latch is left alone here: a StartShift that stayed TRUE since the last run
    // is thus no new edge.
    Next begin()
    {
        fb.int_valid = fb.int_busy = fb.int_shift_done = fb.int_shift_started = false;
        fb.kept_error = Error::none;
        fb.shift_par_id = ParId::none;
        // No coupled state has been seen yet, so uncoupled() will not take an axis that was never
        // coupled for one whose coupling has ended.
        fb.seen_state = 0;
        fb.started = unprofiled;
        if (!fb.Enable || !this->start())
            return endCall;
        fb.int_busy = true;
        if (!this->awaitInit())
            return endCall;
        // The two flags together are the largest value accepted. The check comes before the locks,
        // so a refused input leaves nothing to give back.
        if (fb.ShiftType > (shiftRelative | shiftKept))
            return this->fail(Error::invalidInput);
        if constexpr (isZone)
            if (fb.ShiftMode != zoneOnAxis && fb.ShiftMode != zoneOnCouplingMaster)
                return this->fail(Error::invalidInput);
        fb.shift_type = fb.ShiftType;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        // Taken under the record lock, and before the axis' shift state is written, so that a
        // second block of the same kind fails here without touching the state of the first.
        if (!lockShiftFB(axis, fb.shift_ticket, id))
            return this->fail(isPhase() ? Error::phaseShiftInUse : Error::offsetShiftInUse);
        ShiftState& shift = shiftOf(axis, id);
        shift.state = shiftWord();
        if (!isCoupled(axis->state_word))
            shift.unsynced = true;
        // By now the shift lock is held; if the inputs are refused, the error step gives it back.
        return latchInputs() ? Next{Step::create} : this->fail(Error::invalidInput);
    }

    // Reads the inputs themselves, because latchInputs() runs later. A target from a ShiftParID is
    // entered as kept, which fits endShift(): it takes back only targets that this block wrote.
    u16 shiftWord() const
    {
        if constexpr (isZone)
            return fb.ShiftParID != ParId::none ? shiftKept : fb.ShiftType;
        else
            return fb.ShiftParID == ParId::none || (fb.ShiftMode & shiftAtVelocity) != 0 ? fb.ShiftType : shiftKept;
    }

    bool latchInputs()
    {
        // Latched first, as latchDynamics() below asks hasParId() for the zone shift.
        fb.shift_par_id = fb.ShiftParID;
        fb.master_max_speed = fb.MasterMaxVelocity;
        if constexpr (isZone) {
            fb.profile_base = fb.ShiftMode;
            fb.zone_interval = fb.ZoneInterval;
            latchDynamics();
            return true;
        } else {
            if (!chooseProfile())
                return false;
            // Cut to a whole number without a unit: 12.7 gives 12. With a ShiftParID this is the
            // value that is sent; shiftTo() replaces it with one scaled to the units of the
            // profile's master.
            const std::optional<i32> distance = truncated<i32>(fb.ProfileDistance);
            fb.profile_distance = distance.value_or(0);
            latchDynamics();
            return distance.has_value();
        }
    }

    // The profile, and the master it runs over; MC_QV_Phasing always runs over the coupling master.
    bool chooseProfile() requires(!isZone)
    {
        const u16 mode = fb.ShiftMode & profileBits;
        const u16 base = fb.ShiftMode & profileBaseBits;
        fb.profile_mode = mode;
        if (isPhase()) {
            // The input's own base must be 0 for a phase, yet the coupling master is stored as
            // base. latchedShiftMode() therefore leaves the base out when it compares a phase's
            // mode with the input.
            fb.profile_base = shiftOverCouplingMaster;
            return base == 0 && mode >= shiftInTime && mode <= shiftAtVelocity;
        }
        fb.profile_base = base;
        if (base == 0)
            return mode >= shiftInTime && mode <= shiftAtVelocity;
        // Over the coupling master only the two profiles that follow a master make sense; in the
        // other modes masterSource() gives the generator none.
        return base == shiftOverCouplingMaster && (mode == shiftOverMaster || mode == shiftOverDistance);
    }

    // The zone shift takes them in drive units, the others convert them when they send them.
    void latchDynamics()
    {
        // Called at the start and again in watch() just before command(), so a changed Velocity or
        // Acceleration counts from the next command on and does not disturb one already sent.
        fb.velocity = fb.Velocity;
        fb.acceleration = fb.Acceleration;
        if constexpr (isZone) {
            // With a ShiftParID the values are in drive units already and stay as given.
            if (hasParId())
                return;
            fb.velocity = axis->modulo.rateToDrive(fb.Velocity);
            fb.acceleration = axis->modulo.rateToDrive(fb.Acceleration);
        }
    }

    // Claims the slots, then sends one list that creates the generator at rest, wires its sources
    // and links it to the automat. Each wait returns before the list is sent, so the next call
    // repeats the step from its beginning.
    Next create()
    {
        // Nothing has been started yet, so an error here needs no stop.
        const CheckResult result = check(changeChecks | Check::initialised);
        if (result.error != Error::none)
            return this->fail(result.error);
        if (result.waiting)
            return endCall;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ZknClaim claims[] = {{ZknType::mpgen, 1, {generatorOwner()}, &fb.generator_slot},
                                   {ZknType::var, 1, {variableOwner()}, &fb.var_slot}};
        // With a ShiftParID only the first claim is made: the parameter feeds the generator
        // directly and no variable is needed.
        const ClaimResult claimed = claimInstances(axis, std::span{claims}.first(hasParId() ? 1 : 2));
        if (claimed.outcome == ClaimOutcome::busy)
            return endCall;
        if (claimed.outcome == ClaimOutcome::refused)
            return this->fail(claimed.error);
        const DriveFb gen = generator();
        gen.createAnyway(list, ParId::mpgenMode);
        // Mode 0 keeps the generator at rest while its sources are wired; sendParameters() gives
        // it the real mode once the axis is coupled.
        list.add(gen[ParId::mpgenMode], u16{0});
        if (hasParId()) {
            // The parameter stands for a speed in the mode shiftAtVelocity and for a target
            // otherwise.
            list.add(gen[isSpeedMode() ? ParId::mpgenSpeedSource : ParId::mpgenTargetSource], fb.shift_par_id);
        } else {
            const DriveFb var = variable();
            var.createAnyway(list, ParId::var0I32);
            // Both sources are wired once: the I32 value of the variable carries the target and
            // its F32 value the speed. Later commands just write the variable.
            list.add(gen[ParId::mpgenTargetSource], var[ParId::var0I32]);
            list.add(gen[ParId::mpgenSpeedSource], var[ParId::var0F32]);
        }
        linkAdditive(list, axis, id, generator());
        if (!list.send(id, {.reserved = true}))
            return endCall;
        // The shadows hold what was last sent and suppress equal values. For a newly created
        // generator they must not count, or a limit that happens to be equal would be left out of
        // its first profile.
        if constexpr (isZone)
            axis->shadows.offset_zone.forget();
        // This value also tells awaitAnswer() that the answer belongs to the creation, and that
        // the slots may be marked as created.
        fb.step_after = raw(Step::setUpReads);
        return Step::awaitAnswer;
    }

    Next setUpReads()
    {
        // The reads are not set up yet, so an error here needs no stop either.
        const CheckResult result = checked();
        if (result.error != Error::none) {
            // An earlier call of this step may have begun the set-up, so what is held under
            // data_ticket is given up before the block fails.
            abandonCyclicData(axis, fb.data_ticket);
            return this->fail(result.error);
        }
        // generatorStatus() and generatorOutput() read at the offsets filled in here, so neither
        // has a meaning before the block has reached watch.
        const DriveFb gen = generator();
        const SetupResult setup = CyclicReadInit(
            *this, {{gen[ParId::mpgenStatus], sizeof(u8), &fb.status_off, &fb.status_group, &fb.status_index},
                    {gen[ParId::mpgenOutput], sizeof(i32), &fb.output_off, &fb.output_group, &fb.output_index}});
        return afterSetup(*this, setup, Step::watch);
    }

    // Goes through its questions in a fixed order: Enable, coupling, units, first profile,
    // arrival, and then commands. A later one may count on the earlier ones, for example shiftTo()
    // on units that have been chosen in the same call.
    Next watch()
    {
        if (!fb.Enable) {
            // If StartShift is still TRUE the latch survives the stop, so that enabling the block
            // again does not start a shift by itself.
            if (!fb.StartShift)
                fb.shift_latch = false;
            fb.step_after = idleStep;
            return Step::stop;
        }
        if (!isCoupled(axis->state_word))
            return uncoupled();
        // Remembered so that uncoupled() can tell the end of a coupling from an axis that has not
        // been coupled yet.
        fb.seen_state = raw(axis->state_word);
        if (!chooseUnits())
            return this->stopThenFail(Error::invalidInput);
        const GeneratorStatus status = generatorStatus();
        // The first profile goes out before Valid is set and before a command is looked at. A
        // StartShift that is already TRUE is served after it, since its latch is still clear.
        if (status == GeneratorStatus::idle && fb.started == unprofiled) {
            fb.step_after = raw(Step::watch);
            return Step::parameters;
        }
        fb.int_valid = true;
        if (status == GeneratorStatus::reached) {
            // Resting at a target that comes from a parameter, or at speed 0, the generator takes new commands at once.
            const bool resting = hasParId() || isSpeedMode();
            // The status alone is not enough, as it may stem from before the new target. After a
            // shift from 1000 to 3000 is sent, it can still say reached with the output at 1000;
            // the shift is done only when the output reads 3000.
            if (resting || (fb.started == targetSent && generatorOutput() == fb.target)) {
                fb.int_shift_done = true;
                fb.started = profiled;
                if (!resting)
                    return endCall;
            }
        } else if (status == GeneratorStatus::running) {
            fb.started = targetSent;
            // A parameter can move the target without an edge of StartShift, so the running
            // generator itself takes ShiftDone back.
            if (hasParId())
                fb.int_shift_done = false;
        }
        latchDynamics();
        return command();
    }

    // A command given while the axis is not coupled is taken as done, so that it must be given anew.
    Next uncoupled()
    {
        fb.int_valid = fb.int_shift_done = false;
        fb.units = 1;
        fb.half_unit = 0.5F;
        if (fb.StartShift)
            fb.shift_latch = true;
        if constexpr (!isZone)
            if (fb.RunVelocity)
                fb.velocity_latch = true;
        // The end counts only when the state has fallen to synchronizedMotion or below and watch()
        // had noted a higher one before. Clearing seen_state then keeps the next calls from ending
        // the same coupling again.
        if (axis->state_word > AxisState::synchronizedMotion || fb.seen_state <= raw(AxisState::synchronizedMotion))
            return endCall;
        fb.seen_state = 0;
        fb.step_after = raw(Step::awaitIdle);
        return Step::couplingEnded;
    }

    // The units of ShiftValue: those of the parameter, of the coupling master for a phase, of the axis for an offset.
    bool chooseUnits()
    {
        // The default takes values as drive units and still rounds them: 7.6 gives 8. It stays
        // when a parameter is the source or the master of the phase, as there is no axis whose
        // units could be used.
        fb.units = 1;
        fb.half_unit = 0.5F;
        if (hasParId() || (isPhase() && axis->coupling.master_par_id != ParId::none))
            return true;
        const AxisView of = isPhase() ? couplingMaster() : axis;
        if (!of)
            return false;
        fb.units = of->modulo.units;
        fb.half_unit = of->modulo.half_inv_units;
        return true;
    }

    // The latches turn the inputs into edges: set when a command is taken, cleared when its input
    // is FALSE again. ShiftStarted lasts as long as StartShift stays TRUE.
    Next command()
    {
        // A target or a speed from a parameter needs only the profile again; the speed of RunVelocity no target.
        if (fb.StartShift && !fb.shift_latch && (hasParId() || !isSpeedMode()))
            return hasParId() ? startShift() : shiftTo();
        if constexpr (!isZone)
            if (fb.RunVelocity && !fb.velocity_latch && isSpeedMode() && !hasParId()) {
                // Besides remembering the edge, the latch tells addTargets() to write the speed
                // into the variable.
                fb.velocity_latch = true;
                fb.int_shift_done = false;
                fb.step_after = raw(Step::runVelocity);
                return Step::parameters;
            }
        if (!fb.StartShift) {
            fb.shift_latch = false;
            fb.int_shift_started = false;
        }
        if constexpr (!isZone)
            if (!fb.RunVelocity)
                fb.velocity_latch = false;
        return endCall;
    }

    // The generator takes its target from the parameter: it gets its profile again.
    Next startShift()
    {
        // command_pending lets awaitAnswer() report ShiftStarted once, when the drive has answered
        // the list of this command.
        fb.shift_latch = fb.command_pending = true;
        fb.step_after = raw(Step::watch);
        return Step::parameters;
    }

    // Target and profile are worked out before a field of the command is changed, so a value that
    // cannot be converted leaves the last target as it was and stops the generator with an error.
    Next shiftTo()
    {
        const std::optional<i32> target = nextTarget();
        if (!target || !latchProfileMaster())
            return this->stopThenFail(Error::invalidInput);
        fb.int_shift_done = false;
        fb.shift_latch = fb.command_pending = true;
        fb.target = *target;
        fb.step_after = raw(Step::watch);
        return Step::parameters;
    }

    std::optional<i32> nextTarget() const
    {
        const std::optional<i32> value = scaled(fb.ShiftValue, fb.units, fb.half_unit);
        if (!value || (fb.shift_type & shiftRelative) == 0)
            return value;
        // A relative shift counts from the last target, not from the present output: at target
        // 5000, a ShiftValue of 1.5 with 1000 units gives 6500 even if the generator is still on
        // its way. The sum is made in f64, which holds it exactly, so it cannot wrap around before
        // the range is checked.
        return truncated<i32>(static_cast<f64>(fb.target) + *value);
    }

    // The largest speed and the distance of the profile's master, in its drive units.
    bool latchProfileMaster()
    {
        if constexpr (isZone) {
            // The zone shift converts these in masterSpeed() and addZone(), when the list is
            // built.
            return true;
        } else {
            // Without the coupling master as base, the profile runs over the axis itself, whose
            // units were chosen for the shift. With 100 units, a ProfileDistance of 360 becomes
            // 36000.
            u32 units = fb.units;
            f32 halfUnit = fb.half_unit;
            if (fb.profile_base == shiftOverCouplingMaster) {
                if (axis->coupling.master_par_id != ParId::none) {
                    units = 1;
                    halfUnit = 0.5F;
                } else {
                    const AxisView leader = couplingMaster();
                    if (!leader)
                        return false;
                    units = leader->modulo.units;
                    halfUnit = leader->modulo.half_inv_units;
                }
            }
            const std::optional<i32> distance = scaled(fb.ProfileDistance, units, halfUnit);
            fb.master_max_speed = fb.MasterMaxVelocity * static_cast<f32>(units);
            fb.profile_distance = distance.value_or(0);
            return distance.has_value();
        }
    }

    // Serves the first profile as well as each later command. It does not set step_after, so
    // whoever leads here must have set it to the step that follows the answer.
    Next sendParameters()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const DriveFb gen = generator();
        if (followsMaster()) {
            const std::optional<f32> speed = masterSpeed();
            if (!speed)
                return this->stopThenFail(Error::invalidCouplingMaster);
            addLimit(list, gen[ParId::mpgenMaxMasterSpeed], *speed, &OffsetZoneShadow::max_master_speed);
        }
        addLimit(list, gen[ParId::mpgenMaxAccel], drive(fb.acceleration), &OffsetZoneShadow::max_accel);
        // The limit is a magnitude, while the variable takes the sign: a Velocity of -2.0 at 1000
        // units gives a limit of 2000 here and -2000 in addTargets().
        addLimit(list, gen[ParId::mpgenMaxSpeed], std::abs(drive(fb.velocity)), &OffsetZoneShadow::max_speed);
        if constexpr (isZone)
            if (!addZone(list))
                return this->stopThenFail(Error::invalidInput);
        linkAdditive(list, axis, id, generator());
        if constexpr (!isZone)
            if (fb.profile_mode == shiftOverDistance && (fb.shift_latch || hasParId()))
                list.add(gen[ParId::mpgenMasterDistance], fb.profile_distance);
        // Excludes the case `first` below: that one needs `started` to be unprofiled, this one
        // needs it not to be. The order of the terms matters, as addTargets() adds entries when it
        // is called.
        const bool newTarget = !hasParId() && fb.started != unprofiled && addTargets(list);
        const bool first = generatorStatus() == GeneratorStatus::idle && fb.started == unprofiled;
        const bool fromOutput = first && !isSpeedMode() && !hasParId();
        i32 start = fb.target;
        if (fromOutput) {
            ShiftState& shift = shiftOf(axis, id);
            // The target begins where the output stands, so that switching the mode on moves
            // nothing. An output of 1500 left by a kept shift becomes the target, and a relative
            // shift of 500 then leads to 2000. A reset asked for in the axis record begins at 0
            // instead.
            start = shift.reset ? 0 : generatorOutput();
            list.setWhenSent(shift.reset, false);
            list.add(variable()[ParId::var0I32], start);
        }
        if (first) {
            const std::optional<ParId> source = masterSource();
            if (!source)
                return this->stopThenFail(Error::invalidInput);
            list.add(gen[ParId::mpgenMasterSource], *source);
            // Last in the list, because the mode sets the generator going and must find its limits
            // and sources in place.
            list.add(gen[ParId::mpgenMode], profileMode());
        }
        // The last entry waits for the answer to the one before it: the mode for the master source
        // in the first list, the new target or speed for the entry ahead of it in a command.
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return endCall;
        // `started` and the target change only once the list is out; a send that did not succeed
        // is repeated in the next call from the same state.
        if (newTarget)
            fb.started = targetSent;
        if (first)
            fb.started = profiled;
        if (fromOutput)
            fb.target = start;
        return Step::awaitAnswer;
    }

    // The new target, or the speed of shiftAtVelocity, into the variable.
    bool addTargets(ListBuilder& list) const
    {
        bool added = false;
        if (fb.shift_latch) {
            list.add(variable()[ParId::var0I32], fb.target);
            added = true;
        }
        if constexpr (!isZone)
            if (fb.velocity_latch) {
                list.add(variable()[ParId::var0F32], drive(fb.velocity));
                added = true;
            }
        return added;
    }

    // The master speed that profiles over a master are made for.
    std::optional<f32> masterSpeed()
    {
        constexpr f32 slowest = 0.5F;
        f32 given = fb.master_max_speed;
        if constexpr (isZone) {
            if (!chooseMasterUnits())
                return std::nullopt;
            // Still in the user's units for the zone shift; for the others latchProfileMaster()
            // has scaled it for the command.
            given *= static_cast<f32>(fb.master_units);
        }
        // Without a usable MasterMaxVelocity the present speed of the profile's master takes its
        // place. With 0 given and the master at -1200 the result is 1200; with the master at rest
        // it is 0.5.
        if (given > slowest)
            return given;
        f32 speed = std::abs(axis.user().monitor.speed);
        if (fb.profile_base == shiftOverCouplingMaster) {
            if (axis->coupling.master_par_id != ParId::none) {
                speed = axis->coupling.master_max_speed;
            } else {
                const AxisView leader = couplingMaster();
                if (!leader)
                    return std::nullopt;
                speed = std::abs(leader.user().monitor.speed);
            }
        }
        return std::max(speed, slowest);
    }

    // What the generator follows in a profile over a master.
    std::optional<ParId> masterSource() const
    {
        // ParId::none is a valid answer and means that no master is followed; an empty result
        // means that the coupling master cannot be used, and stops the generator.
        if (!followsMaster())
            return ParId::none;
        if (fb.profile_base != shiftOverCouplingMaster)
            return axis.isReal() ? ParId::autSlavePosition : ParId::autSlavePositionVirtual;
        const CouplingState& coupling = axis->coupling;
        if (coupling.master_par_id != ParId::none && coupling.master == &axis.user())
            return coupling.master_par_id;
        if (!couplingMaster())
            return std::nullopt;
        return coupling.aut_master_par_id;
    }

    // The zone in drive units of its master: start, end and interval.
    bool addZone(ListBuilder& list) requires isZone
    {
        if (!chooseMasterUnits())
            return false;
        const auto units = static_cast<f32>(fb.master_units);
        std::optional<i32> interval = truncated<i32>((fb.zone_interval + fb.master_half_unit) * units);
        // An interval of 0 stands for one modulo period of the zone's master, if that has one.
        if (fb.zone_interval == 0.0F && !hasParId())
            if (const u32 period = profileMasterPeriod(); period != 0)
                interval = static_cast<i32>(period);
        // Start and end are read from the inputs for each list, whereas the interval was latched
        // when the block was enabled.
        const f32 start = fb.ZoneStart * units;
        f32 end = fb.ZoneEnd * units;
        if (!interval || !std::isfinite(start) || !std::isfinite(end))
            return false;
        const auto length = static_cast<f32>(*interval);
        // Refuses a start beyond the interval and a zone longer than it: with a length of 36000, a
        // zone from 0 to 40000 does not fit.
        if (start > length || length < end - start)
            return false;
        // A zone across the end of the interval gets its end in the next one: 35000 to 1000 at
        // length 36000 becomes 35000 to 37000. Equal start and end make a zone of one whole
        // interval.
        if (start >= end)
            end += length;
        fb.zone_start = start;
        fb.zone_end = end;
        const DriveFb gen = generator();
        OffsetZoneShadow& shadows = axis->shadows.offset_zone;
        list.addChanged(gen[ParId::mpgenZoneStart], start, shadows.zone_start);
        list.addChanged(gen[ParId::mpgenZoneEnd], end, shadows.zone_end);
        list.addChanged(gen[ParId::mpgenZoneInterval], *interval, shadows.zone_interval);
        return true;
    }

    // K, the drive units of the zone's master per unit.
    bool chooseMasterUnits() requires isZone
    {
        // With a parameter as source, or as the coupling's master, the inputs count as drive
        // units.
        fb.master_units = 1;
        fb.master_half_unit = 0.5F;
        if (hasParId())
            return true;
        AxisView of = axis;
        if (fb.profile_base == zoneOnCouplingMaster) {
            if (axis->coupling.master_par_id != ParId::none)
                return true;
            of = couplingMaster();
        }
        if (!of)
            return false;
        fb.master_units = of->modulo.units;
        fb.master_half_unit = of->modulo.half_inv_units;
        return true;
    }

    // Returns 0 when no period is known, and addZone() then keeps the interval as given.
    u32 profileMasterPeriod() const requires isZone
    {
        if (fb.profile_base == zoneOnAxis)
            return axis->modulo.period;
        if (axis->coupling.master_par_id != ParId::none)
            return 0;
        const AxisView leader = couplingMaster();
        return leader ? leader->modulo.period : 0;
    }

    // Stays here while RunVelocity is TRUE and writes speed 0 when it falls. Velocity is not read
    // in this step, so a new value takes effect at the next edge.
    Next runVelocity() requires(!isZone)
    {
        if (!fb.Enable) {
            fb.step_after = idleStep;
            return Step::stop;
        }
        if (!isCoupled(axis->state_word))
            return uncoupled();
        if (fb.RunVelocity)
            return endCall;
        if (!fb.velocity_latch)
            return Step::watch;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(variable()[ParId::var0F32], 0.0F);
        if (!list.send(id, {.reserved = true, .keepShadows = true, .heldBack = 1}))
            return endCall;
        // velocity_latch stays set; command() clears it in watch, where RunVelocity is seen FALSE.
        fb.step_after = raw(Step::watch);
        return Step::awaitAnswer;
    }

    // run() names this step for each instance type, so the zone shift needs a body as well, though
    // none of its steps leads here.
    Next runVelocity() requires isZone { return Step::watch; }

    // Entered with step_after at idle after a fallen Enable, or at error after stopThenFail(). The
    // target is left as it is; endShift() is what takes one back.
    Next stop()
    {
        // The result is dropped on purpose: the stop goes ahead either way, and the call just
        // keeps an error for the time after it.
        if constexpr (isZone)
            this->passes(checked());
        fb.int_valid = fb.int_shift_done = fb.int_shift_started = false;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(generator()[ParId::mpgenMode], u16{0});
        // The first profile of shiftAtVelocity does not write the variable, so a speed left in it
        // would drive the generator as soon as its mode is set again.
        if (isSpeedMode() && !hasParId())
            list.add(variable()[ParId::var0F32], 0.0F);
        if (!list.send(id, {.reserved = true, .keepShadows = true, .heldBack = 1}))
            return endCall;
        this->concludeStop();
        return Step::awaitAnswer;
    }

    // The coupling has ended: the generator is stopped, and the target of a shift that is not kept is taken back.
    Next endShift()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const DriveFb gen = generator();
        list.add(gen[ParId::mpgenMode], u16{0});
        // Just a target that this block wrote, and that ShiftType does not keep, goes back to 0:
        // one of 6500 is cleared without shiftKept and stays with it.
        const bool resets = !hasParId() && (fb.shift_type & shiftKept) == 0 && !isSpeedMode();
        if (resets) {
            list.add(gen[ParId::mpgenTarget], i32{0});
            list.add(variable()[ParId::var0I32], i32{0});
        }
        if (!hasParId() && isSpeedMode())
            list.add(variable()[ParId::var0F32], 0.0F);
        if (!list.send(id, {.reserved = true, .keepShadows = true}))
            return endCall;
        // The next relative shift must count from 0 too, but not before the list is out.
        if (resets)
            fb.target = 0;
        return Step::awaitAnswer;
    }

    // `started` may be cleared only when the cyclic status shows idle. If an old status still said
    // running, watch() would set targetSent and the first profile for the next coupling would not
    // be sent.
    Next awaitIdle()
    {
        if (generatorStatus() != GeneratorStatus::idle)
            return endCall;
        fb.started = unprofiled;
        return Step::watch;
    }

    Next awaitAnswer()
    {
        // An error found here waits for the answer, because the list still holds its lock.
        this->keepUntilAnswered(checked());
        return Base::awaitAnswer([this](Step next) {
            if (next == Step::setUpReads) {
                generator().markCreated();
                if (!hasParId())
                    variable().markCreated();
            }
            // The latch alone would not do, as it stays set as long as StartShift is TRUE and a
            // later list would report the start again.
            if (fb.shift_latch && fb.Enable && fb.command_pending) {
                fb.int_shift_started = true;
                fb.command_pending = false;
            }
        });
    }

    Next holdError()
    {
        // With StartShift still TRUE the latch is kept, so that leaving the error does not repeat
        // the command.
        if (!fb.Enable && !fb.StartShift)
            fb.shift_latch = false;
        return this->holdShiftError();
    }

    // Compares the inputs as they are now with those latched at the start; with changeChecks a
    // difference is an error while the block is enabled.
    CheckResult check(Check flags) const
    {
        CheckFunctRec inputs{.axis = fb.Axis, .axis_latched = fb.axis_latched};
        inputs.in_a = raw(fb.ShiftParID);
        inputs.in_a_latched = raw(fb.shift_par_id);
        inputs.in_b = fb.ShiftMode;
        inputs.in_b_latched = latchedShiftMode();
        inputs.in_c = fb.ShiftType;
        inputs.in_c_latched = fb.shift_type;
        return CheckFunctSingle(inputs, flags);
    }

    CheckResult checked() const { return check(changeChecks); }

    u16 latchedShiftMode() const
    {
        if constexpr (isZone)
            return fb.profile_base;
        else
            return isPhase() ? fb.profile_mode : static_cast<u16>(fb.profile_base + fb.profile_mode);
    }

    // The zone shift sends a limit only when it has changed; the others send it every time.
    void addLimit(ListBuilder& list, ParId parId, f32 value, Shadow<f32> OffsetZoneShadow::*shadow) const
    {
        if constexpr (isZone)
            list.addChanged(parId, value, axis->shadows.offset_zone.*shadow);
        else
            list.add(parId, value);
    }

    // latchDynamics() has already converted the zone shift's values, so scaling them here would
    // count the units twice.
    f32 drive(f32 value) const
    {
        if constexpr (isZone)
            return value;
        else
            return value * static_cast<f32>(fb.units);
    }

    // Looked up anew at each call, since the coupling can change between calls. The view is empty
    // when the master is not valid, so callers test it before use.
    AxisView couplingMaster() const
    {
        const AxisRef leader = axis->coupling.master;
        return axisValid(leader, nullptr) == Error::none ? AxisView::of(leader) : AxisView{};
    }

    bool isPhase() const { return id == FbId::qvPhasing; }
    bool hasParId() const { return fb.shift_par_id != ParId::none; }
    u16 profileMode() const
    {
        if constexpr (isZone)
            return zoneMode;
        else
            return fb.profile_mode;
    }
    bool isSpeedMode() const { return profileMode() == shiftAtVelocity; }
    bool followsMaster() const
    {
        const u16 mode = profileMode();
        return mode == shiftOverMaster || mode == shiftOverDistance || mode == zoneMode;
    }

    // The offset generator is one for all offset blocks of the axis.
    FbId generatorOwner() const { return isPhase() ? FbId::qvPhasing : FbId::qvOffset; }
    // The zone shift shares the generator with MC_QV_Offset but claims a variable under its own
    // id.
    FbId variableOwner() const { return isZone ? FbId::qvOffsetZone : generatorOwner(); }

    DriveFb generator() const { return {axis, ZknType::mpgen, fb.generator_slot}; }
    DriveFb variable() const { return {axis, ZknType::var, fb.var_slot}; }
    // Comes from the cyclic data and can still show the time before the last list, which is why
    // watch() also compares the output and awaitIdle() waits.
    GeneratorStatus generatorStatus() const
    {
        return static_cast<GeneratorStatus>(axis.channel().cyclic.template received<u8>(fb.status_off));
    }
    i32 generatorOutput() const { return axis.channel().cyclic.template received<i32>(fb.output_off); }
};

} // namespace vrd7::mc
