// MC_QV_OffsetVelocity runs the axis' offset generator, the one of all offset blocks, at a speed: the automat adds its
// output to the slave position. The speed is a variable in the drive that the block writes into the cyclic frame, or
// a drive parameter; with trigger ParIDs a network of drive function blocks chooses the speed, its negation or none
// from the two trigger values:
//
//     trigger 1 --CMP--+                         VAR R4 or VelocityParID ------------+--> MUX input 1
//                      +--BIT (selector 0..3)--> MUX --> the generator's speed       |
//     trigger 2 --CMP--+                         ARITH: that speed * VAR I2 (-1) ----+--> MUX input 2
//
// Inputs 0 and 3 of the multiplexer are the constant 0. The instances other than the generator are the block's own.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/sync_motion/shift/mpgen.h"
#include "mc_library/sync_motion/shift/shift_block.h"

#include <vrd7/shift.h>

#include <array>
#include <cmath>
#include <optional>

namespace vrd7::mc {
namespace {

// An enabling passes through create, setUpReads, setUpWrite (left out with a VelocityParID) and
// follow. The lists of create, parameters and stop share awaitAnswer, so step_after must name the
// step behind it before it is entered.
enum class OffsetVelocityStep : u8 {
    idle = idleStep,
    create = 1,
    setUpReads = 6,
    setUpWrite = 9,
    follow = 20,
    parameters = 30,
    stop = 40,
    awaitIdle = 50,
    awaitAnswer = 150,
    error = errorStep,
};

// What the drive's function blocks are set to, as the network above needs them.
constexpr u16 cmpAboveThreshold = 5;
constexpr u16 bitShiftAndCombine = 4;
constexpr u16 arithProduct = 3;
constexpr u16 muxSelect = 1;
constexpr u8 muxLastInput = 3;

// A change of the speed or the acceleration that is smaller than this is none.
constexpr f32 negligible = 1.1920929e-7F;

// Two fields decide when the generator starts and stops. `started` is 1 once it has been told to
// run or has been seen running; `seen_state` is the last coupled state of the axis, or 0 when
// there was none since the last stop. With them the block can stay enabled while the axis is
// uncoupled, start on the next coupling and stop once when it ends.
struct OffsetVelocity : ShiftBlock<MC_QV_OffsetVelocity_typ, OffsetVelocityStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return rest();
        case Step::create: return fb.Enable ? create() : Step::idle;
        case Step::setUpReads: return setUpReads();
        case Step::setUpWrite: return setUpWrite();
        // A failed check goes to the stop and not straight to the error, because the generator may
        // be running by now.
        case Step::follow: return passes(checked()) ? follow() : Step::stop;
        case Step::parameters: return passes(checked()) ? sendParameters() : Step::stop;
        case Step::stop: return stop();
        case Step::awaitIdle: return awaitIdle();
        case Step::awaitAnswer: return awaitAnswer();
        case Step::error: return holdShiftError();
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.int_ErrorID != Error::none)
            fb.int_valid = fb.int_busy = fb.int_in_velocity = false;
        fb.Valid = fb.int_valid;
        fb.Busy = fb.int_busy;
        fb.InVelocity = fb.int_in_velocity;
        // The shift comes straight from the frame, at the offset that setUpReads() has obtained,
        // so it may be read only while int_valid says that this set-up is complete.
        fb.ActualShift = fb.int_valid && axis ? axis->modulo.toUser(cyclic().received<i32>(fb.output_off)) : 0.0F;
    }

private:
    // Also when the block has come here in this call, from an error that it has not shown.
    Next rest()
    {
        fb.int_valid = fb.int_busy = fb.int_in_velocity = false;
        return fb.Enable ? begin() : endCall;
    }

    // Latches the inputs that the network is built from. Without the record lock the block stays
    // in idle and begins anew on the next call; the offset shift is taken under that lock, and a
    // second block that wants it fails.
    Next begin()
    {
        fb.kept_error = Error::none;
        fb.seen_state = 0;
        fb.started = 0;
        fb.write_ready = fb.settling = false;
        if (!start())
            return endCall;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!lockShiftFB(axis, fb.shift_ticket, id))
            return fail(Error::offsetShiftInUse);
        ShiftState& shift = shiftOf(axis, id);
        shift.state = 0;
        if (!isCoupled())
            shift.unsynced = true;
        fb.velocity = axis->modulo.rateToDrive(fb.Velocity);
        fb.acceleration = axis->modulo.rateToDrive(fb.Acceleration);
        fb.velocity_par_id = fb.VelocityParID;
        fb.trigger1 = fb.TriggerParID1;
        fb.trigger2 = fb.TriggerParID2;
        fb.int_busy = true;
        return Step::create;
    }

    // Nothing runs yet, so an error here needs no stop.
    Next create()
    {
        const CheckResult result = check(changeChecks | Check::initialised);
        if (result.error != Error::none)
            return fail(result.error);
        if (result.waiting)
            return endCall;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // The claim must precede wire(), which forms its parameter IDs from the slots found here.
        // A busy claim or an unsent list leaves the step unchanged, and the next call repeats it.
        const ClaimResult claimed = claim();
        if (claimed.outcome == ClaimOutcome::refused)
            return fail(claimed.error);
        if (claimed.outcome == ClaimOutcome::busy)
            return endCall;
        wire(list);
        // These entries follow those of wire(), so the generator starts with its sources and
        // limits set. Without a coupling it is created but stays off, and follow() starts it
        // through sendParameters() once the axis is coupled.
        if (isCoupled()) {
            linkAdditive(list, axis, id, generator());
            list.add(generator()[ParId::mpgenMode], GeneratorMode::atSpeed);
        }
        if (!list.send(id, {.reserved = true}))
            return endCall;
        // Noted only once the list is out; otherwise a repeated step would take the generator for
        // started.
        if (isCoupled()) {
            fb.seen_state = raw(axis->state_word);
            fb.started = 1;
        }
        fb.step_after = raw(Step::setUpReads);
        return Step::awaitAnswer;
    }

    // The instances of the network, as far as it needs them; the generator is that of all offset blocks.
    ClaimResult claim()
    {
        // Six is the largest case: variable, comparators, bit, arithmetic, multiplexer and
        // generator. With a VelocityParID and no triggers the generator is the only claim. Whoever
        // adds an instance must enlarge the array.
        std::array<ZknClaim, 6> claims{};
        std::size_t count = 0;
        if (hasVariable())
            claims[count++] = {ZknType::var, 1, {id}, &fb.var_slot};
        if (hasTriggers()) {
            // One claim for two neighbouring slots: comparator(1) is found at cmp_slot + 1.
            claims[count++] = {ZknType::cmp, 2, {id}, &fb.cmp_slot};
            claims[count++] = {ZknType::bit, 1, {id}, &fb.bit_slot};
            claims[count++] = {ZknType::arith, 1, {id}, &fb.arith_slot};
            claims[count++] = {ZknType::mux, 1, {id}, &fb.mux_slot};
        }
        // Claimed under the common ID of the offset blocks and not under the block's own, so that
        // they share one generator.
        claims[count++] = {ZknType::mpgen, 1, {FbId::qvOffset}, &fb.generator_slot};
        return claimInstances(axis, std::span{claims}.first(count));
    }

    void wire(ListBuilder& list) const
    {
        const ParId speed = fb.velocity_par_id != ParId::none ? fb.velocity_par_id : variable()[ParId::var0F32];
        if (hasVariable()) {
            const DriveFb var = variable();
            var.create(list, ParId::var0F32);
            // The list carries the first speed, since the cyclic write is set up only later and
            // the generator may start before that. With a VelocityParID the variable is there for
            // the factor -1 alone.
            if (fb.velocity_par_id == ParId::none)
                list.add(var[ParId::var0F32], fb.velocity);
            list.add(var[ParId::var0I16], i16{-1});
        }
        if (hasTriggers())
            wireTriggers(list, speed);
        const DriveFb gen = generator();
        gen.createAnyway(list, ParId::mpgenMode);
        // Off comes first, so that a generator left running by an earlier use does not move the
        // slave while its sources are exchanged.
        list.add(gen[ParId::mpgenMode], GeneratorMode::off);
        list.add(gen[ParId::mpgenSpeedSource], hasTriggers() ? instance(ZknType::mux)[ParId::muxOutputF32] : speed);
        list.add(gen[ParId::mpgenMasterSource], ParId::none);
        list.add(gen[ParId::mpgenMaxAccel], fb.acceleration);
        list.add(gen[ParId::mpgenMaxSpeed], axis.dynamicLimits().speed_pos);
    }

    void wireTriggers(ListBuilder& list, ParId speed) const
    {
        const ParId triggers[] = {fb.trigger1, fb.trigger2};
        for (u8 index = 0; index < 2; ++index) {
            const DriveFb cmp{axis, ZknType::cmp, static_cast<unsigned>(fb.cmp_slot + index)};
            cmp.create(list, ParId::cmpMode);
            // A trigger that is not given reads the constant 0, so its comparator still has a
            // defined input.
            list.add(cmp[ParId::cmpInput], triggers[index] != ParId::none ? triggers[index] : ParId::constantZero);
            list.add(cmp[ParId::cmpMode], cmpAboveThreshold);
        }
        const DriveFb bit = instance(ZknType::bit);
        bit.create(list, ParId::bitMode);
        // Makes one selector of the two results by moving the second up one bit. Trigger 1 alone
        // gives 1, trigger 2 alone gives 2, both give 1 + 2 = 3, and neither gives 0.
        list.add(bit[ParId::bitOperandA1], i32{1});
        list.add(bit[ParId::bitOperandA2], i32{1});
        list.add(bit[ParId::bitOperandB1], i32{0});
        list.add(bit[ParId::bitOperandB2], i32{1});
        list.add(bit[ParId::bitInput1], comparator(0)[ParId::cmpResult]);
        list.add(bit[ParId::bitInput2], comparator(1)[ParId::cmpResult]);
        list.add(bit[ParId::bitMode], bitShiftAndCombine);

        const DriveFb arith = instance(ZknType::arith);
        arith.create(list, ParId::arithMode);
        list.add(arith[ParId::arithInput1], speed);
        list.add(arith[ParId::arithInput2], variable()[ParId::var0I16]);
        list.add(arith[ParId::arithMode], arithProduct);

        const DriveFb mux = instance(ZknType::mux);
        mux.create(list, ParId::muxMode);
        // With a speed of 20, selector 1 passes 20 and selector 2 passes -20 from the product.
        // Selectors 0 and 3 pass 0, so two triggers at once stand still instead of favouring one
        // direction.
        list.add(mux[ParId::muxSelectorInput], bit[ParId::bitResult1]);
        list.add(mux[ParId::muxMaxSelector], muxLastInput);
        list.add(mux[ParId::muxInput0], ParId::constantZero);
        list.add(mux[ParId::muxInput1], speed);
        list.add(mux[ParId::muxInput2], arith[ParId::arithResultF32]);
        list.add(mux[ParId::muxInput3], ParId::constantZero);
        list.add(mux[ParId::muxMode], muxSelect);
    }

    // Must name the same instances as claim() and wire(). It does so because hasVariable() and
    // hasTriggers() go by the latched ParIDs, which stay the same for the whole enabling.
    void markCreated() const
    {
        generator().markCreated();
        if (hasVariable())
            variable().markCreated();
        if (hasTriggers()) {
            comparator(0).markCreated();
            comparator(1).markCreated();
            for (const ZknType type : {ZknType::bit, ZknType::arith, ZknType::mux})
                instance(type).markCreated();
        }
    }

    // The generator may have been started already, so a failed check gives the set-up up and then stops it. A list of
    // the set-up that is under way is answered first.
    std::optional<Next> leaveOnFailedCheck()
    {
        const CheckResult result = checked();
        if (result.error == Error::none)
            return std::nullopt;
        if (fb.list_ticket != Ticket::none && pollList(axis, fb.list_ticket) == ListOutcome::pending)
            return endCall;
        abandonCyclicData(axis, fb.data_ticket);
        return stopThenFail(result.error);
    }

    Next setUpReads()
    {
        if (const std::optional<Next> left = leaveOnFailedCheck())
            return *left;
        const DriveFb gen = generator();
        const SetupResult setup = CyclicReadInit(
            *this, {{gen[ParId::mpgenStatus], sizeof(u8), &fb.status_off, &fb.status_group, &fb.status_index},
                    {gen[ParId::mpgenOutput], sizeof(i32), &fb.output_off, &fb.output_group, &fb.output_index}});
        switch (setup.outcome) {
        // With a VelocityParID the speed is already in the drive. No write slot is set up,
        // write_ready stays false, and followVelocity() does nothing.
        case SetupOutcome::done: return fb.velocity_par_id != ParId::none ? Step::follow : Step::setUpWrite;
        case SetupOutcome::withdrawn: return stopAndEnd();
        case SetupOutcome::pending: return endCall;
        default: return stopThenFail(setup.error);
        }
    }

    Next setUpWrite()
    {
        if (const std::optional<Next> left = leaveOnFailedCheck())
            return *left;
        const SetupResult setup = CyclicWriteInit(*this, {{variable()[ParId::var0F32], sizeof(f32), &fb.write_slot}});
        if (setup.outcome == SetupOutcome::pending)
            return endCall;
        if (!setup.done())
            return stopThenFail(setup.error);
        fb.write_ready = true;
        // The speed that the creation list carried is the reference, so a Velocity changed during
        // the set-up is noticed as new by the next followVelocity().
        fb.last_velocity = fb.velocity;
        writeVelocity(fb.velocity);
        report(TraceEvent::blockDone);
        return Step::follow;
    }

    Next follow()
    {
        if (!fb.Enable)
            return stopAndEnd();
        if (!isCoupled()) {
            fb.int_valid = fb.int_in_velocity = false;
            // A stop is due only if the last state seen was above synchronizedMotion and the
            // present one is not. Otherwise the block waits here for a coupling, whether it never
            // had one or has already stopped.
            if (axis->state_word > AxisState::synchronizedMotion || fb.seen_state <= raw(AxisState::synchronizedMotion))
                return endCall;
            // Clearing it makes the stop happen once: after awaitIdle the block is back here,
            // finds 0 and waits. The next coupling then finds an idle generator with `started` at
            // 0 and starts it again.
            fb.seen_state = 0;
            fb.step_after = raw(Step::awaitIdle);
            return Step::stop;
        }
        fb.seen_state = raw(axis->state_word);
        // The status alone is not enough: just after a start the frame may still show idle, and
        // `started` prevents a second start.
        if (status() == GeneratorStatus::idle && fb.started == 0) {
            fb.step_after = raw(Step::follow);
            return Step::parameters;
        }
        fb.int_valid = true;
        fb.started = 1;
        // The order matters: InVelocity is first taken from the frame, and followVelocity() below
        // may withdraw it in the same call when the speed has changed.
        fb.settling = fb.settling && !cyclic().isRenewed(fb.settle_mark);
        fb.int_in_velocity = status() == GeneratorStatus::atSpeed && !fb.settling;
        const f32 acceleration = axis->modulo.rateToDrive(fb.Acceleration);
        if (std::abs(acceleration - fb.acceleration) > negligible) {
            // Stored before the step changes, since sendParameters() sends this field. A speed
            // that changes in the same call is not lost either, as that step begins with
            // followVelocity().
            fb.acceleration = acceleration;
            fb.step_after = raw(Step::follow);
            return Step::parameters;
        }
        followVelocity();
        return endCall;
    }

    // A new speed takes effect through the frame, without a list; InVelocity waits until the status has seen it.
    void followVelocity()
    {
        if (!fb.write_ready)
            return;
        const f32 velocity = axis->modulo.rateToDrive(fb.Velocity);
        writeVelocity(velocity);
        // Going from 10 to 20, the frame may still say atSpeed, which is true of 10. The mark
        // holds InVelocity back until the frame has been renewed.
        if (std::abs(velocity - fb.last_velocity) > negligible) {
            fb.int_in_velocity = false;
            fb.settling = true;
            fb.settle_mark = cyclic().renewalMark();
        }
        fb.last_velocity = velocity;
    }

    Next sendParameters()
    {
        followVelocity();
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const DriveFb gen = generator();
        list.add(gen[ParId::mpgenMaxAccel], fb.acceleration);
        linkAdditive(list, axis, id, gen);
        // Asked again here, because the step may have waited several calls for the list. For a
        // mere change of the acceleration it is false, and the mode is left alone.
        const bool starts = status() == GeneratorStatus::idle && fb.started == 0;
        if (starts)
            list.add(gen[ParId::mpgenMode], GeneratorMode::atSpeed);
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return endCall;
        if (starts)
            fb.started = 1;
        return Step::awaitAnswer;
    }

    Next stopAndEnd()
    {
        fb.step_after = idleStep;
        return Step::stop;
    }

    Next stop()
    {
        // The result is ignored on purpose: a failed check must not keep the generator from being
        // switched off.
        passes(checked());
        // Only a slot that this enabling has set up is the block's to write.
        if (fb.write_ready)
            writeVelocity(0.0F);
        // The speed 0 has been written by now, so it goes out even while the list is still taken
        // by someone else.
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(generator()[ParId::mpgenMode], GeneratorMode::off);
        if (!list.send(id, {.reserved = true, .keepShadows = true}))
            return endCall;
        concludeStop();
        return Step::awaitAnswer;
    }

    Next awaitIdle()
    {
        // `started` may fall only when idle has been seen. Were it cleared earlier and the axis
        // coupled again, follow() would take the generator that is still running for a started
        // one, set it to 1 and never restart it after it went idle.
        if (status() != GeneratorStatus::idle)
            return endCall;
        fb.started = 0;
        return Step::follow;
    }

    Next awaitAnswer()
    {
        // Speed changes pass through even while a list is pending. Once Enable is gone nothing is
        // written, so the 0 from stop() stays.
        if (fb.Enable)
            followVelocity();
        keepUntilAnswered(checked());
        return ShiftBlock::awaitAnswer([this](Step next) {
            axis->offset_shift.reset = false;
            // Only create() sets this as the step to go on with, so the list just answered is the
            // one that created the instances.
            if (next == Step::setUpReads)
                markCreated();
            if (next == Step::idle && !fb.Enable)
                fb.int_valid = fb.int_in_velocity = false;
        });
    }

    // Axis unchanged, and VelocityParID; the trigger ParIDs may change, and do nothing until the next start.
    static constexpr Check changeChecks = Check::sameAxis | Check::sameInputA;

    // Sets the present inputs against the latched ones. VelocityParID travels as input A, which is
    // what sameInputA in changeChecks refers to.
    CheckResult check(Check flags) const
    {
        CheckFunctRec inputs{.axis = fb.Axis, .axis_latched = fb.axis_latched};
        inputs.in_a = raw(fb.VelocityParID);
        inputs.in_a_latched = raw(fb.velocity_par_id);
        return CheckFunctSingle(inputs, flags);
    }

    CheckResult checked() const { return check(changeChecks); }

    void writeVelocity(f32 velocity) const { cyclic().send(fb.write_slot, velocity); }

    // Plain synchronized motion is not enough: the output of the generator needs one of the three
    // states in which an automat runs.
    bool isCoupled() const { return axis.isIn(AxisState::geared, AxisState::cammed, AxisState::camAutomat); }
    bool hasTriggers() const { return fb.trigger1 != ParId::none || fb.trigger2 != ParId::none; }
    // Needed for the speed, for the factor -1, or for both. Only a VelocityParID without triggers
    // does without it.
    bool hasVariable() const { return fb.velocity_par_id == ParId::none || hasTriggers(); }

    DriveFb generator() const { return {axis, ZknType::mpgen, fb.generator_slot}; }
    DriveFb variable() const { return {axis, ZknType::var, fb.var_slot}; }
    DriveFb comparator(u8 index) const { return {axis, ZknType::cmp, static_cast<unsigned>(fb.cmp_slot + index)}; }
    // For bit, arithmetic and multiplexer only. Any other type would get the multiplexer's slot;
    // the variable, the comparators and the generator have their own functions above.
    DriveFb instance(ZknType type) const
    {
        const u16 slot = type == ZknType::bit ? fb.bit_slot : type == ZknType::arith ? fb.arith_slot : fb.mux_slot;
        return {axis, type, slot};
    }
    // Meaningful only after setUpReads(), which obtains status_off.
    GeneratorStatus status() const { return static_cast<GeneratorStatus>(cyclic().received<u8>(fb.status_off)); }
    CyclicData& cyclic() const { return axis.channel().cyclic; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_OffsetVelocity(MC_QV_OffsetVelocity_typ* instance)
{
    mc::callBlock<mc::OffsetVelocity>(*instance, FbId::qvOffsetVelocity);
}
