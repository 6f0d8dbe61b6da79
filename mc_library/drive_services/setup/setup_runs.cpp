// The six blocks of the commissioning runs, all through one engine. The NC manager carries a run out from its own tasks
// and shows how it stands in the setup area of the axis record, which the engine polls. From an accepted start or save
// until the run has ended, the block holds the axis' setup_sema, and every block that would send a parameter list of
// the axis waits (takeParList()).
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/convert.h"
#include "shared/text.h"

#include <vrd7/setup.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace vrd7::mc {
namespace {

// One field of a parameter block, as it goes into the setup area.
struct FieldCopy {
    u16 from; // in the parameter block
    u16 to;   // in AxisSetup
    u8 width;
};

// A wider field of the block goes with its low bytes.
template <std::size_t fromWidth, std::size_t toWidth>
consteval FieldCopy fieldCopy(std::size_t from, std::size_t to)
{
    static_assert(fromWidth >= toWidth, "the field of the setup area is wider than that of the block");
    return {static_cast<u16>(from), static_cast<u16>(to), static_cast<u8>(toWidth)};
}

#define VRD7_SETUP_COPY(Parameters, field, area)                                                                       \
    fieldCopy<sizeof(std::declval<Parameters>().field), sizeof(std::declval<AxisSetup>().area)>(                       \
        offsetof(Parameters, field), offsetof(AxisSetup, area))

using Controller = SetupControllerParameters;
using Induction = SetupInductionMotorParameters;
using Synchron = SetupSynchronMotorParameters;
using Phasing = SetupMotorPhasingParameters;
using Ripple = SetupIsqRippleParameters;

// MaxDistance, a REAL, goes into the setup area as a whole number: see copyParameters().
constexpr FieldCopy controllerCopies[] = {
    VRD7_SETUP_COPY(Controller, SubMode, controller.sub_mode),
    VRD7_SETUP_COPY(Controller, OptionBit0, controller.option0),
    VRD7_SETUP_COPY(Controller, OptionBit1, controller.option1),
    VRD7_SETUP_COPY(Controller, MaxCurrentPercent, controller.max_current_percent),
    VRD7_SETUP_COPY(Controller, MaxSpeedPercent, controller.max_speed_percent),
    VRD7_SETUP_COPY(Controller, MaxLagError, controller.max_lag),
    VRD7_SETUP_COPY(Controller, GainPercent, controller.gain_percent),
    VRD7_SETUP_COPY(Controller, SignalOrder, controller.signal_order),
    VRD7_SETUP_COPY(Controller, MaxGain, controller.max_gain),
    VRD7_SETUP_COPY(Controller, Acceleration, controller.accel),
    VRD7_SETUP_COPY(Controller, SignalType, controller.signal_type),
    VRD7_SETUP_COPY(Controller, StartFrequency, controller.start_frequency),
    VRD7_SETUP_COPY(Controller, StopFrequency, controller.stop_frequency),
    VRD7_SETUP_COPY(Controller, SignalTime, controller.signal_time),
};

constexpr FieldCopy inductionCopies[] = {
    VRD7_SETUP_COPY(Induction, SubMode, induction.sub_mode),
    VRD7_SETUP_COPY(Induction, RatedVoltage, induction.rated_voltage),
    VRD7_SETUP_COPY(Induction, RatedCurrent, induction.rated_current),
    VRD7_SETUP_COPY(Induction, RatedSpeed, induction.rated_speed),
    VRD7_SETUP_COPY(Induction, RatedFrequency, induction.rated_frequency),
    VRD7_SETUP_COPY(Induction, PowerFactor, induction.power_factor),
    VRD7_SETUP_COPY(Induction, TrippingTime, induction.tripping_time),
    VRD7_SETUP_COPY(Induction, Phase, induction.phase),
    VRD7_SETUP_COPY(Induction, PolePairs, induction.pole_pairs),
    VRD7_SETUP_COPY(Induction, VoltageConstant, induction.voltage_constant),
    VRD7_SETUP_COPY(Induction, MaxSpeed, induction.max_speed),
    VRD7_SETUP_COPY(Induction, StallTorque, induction.stall_torque),
    VRD7_SETUP_COPY(Induction, RatedTorque, induction.rated_torque),
    VRD7_SETUP_COPY(Induction, PeakTorque, induction.peak_torque),
    VRD7_SETUP_COPY(Induction, TorqueConstant, induction.torque_constant),
    VRD7_SETUP_COPY(Induction, StallCurrent, induction.stall_current),
    VRD7_SETUP_COPY(Induction, PeakCurrent, induction.peak_current),
    VRD7_SETUP_COPY(Induction, MagnetizingCurrent, induction.magnetizing_current),
    VRD7_SETUP_COPY(Induction, CrossSection, induction.cross_section),
    VRD7_SETUP_COPY(Induction, InverterGain, induction.inverter_gain),
    VRD7_SETUP_COPY(Induction, InverterExponent, induction.inverter_exponent),
};

constexpr FieldCopy synchronCopies[] = {
    VRD7_SETUP_COPY(Synchron, SubMode, synchron.sub_mode),
    VRD7_SETUP_COPY(Synchron, RatedVoltage, synchron.rated_voltage),
    VRD7_SETUP_COPY(Synchron, RatedCurrent, synchron.rated_current),
    VRD7_SETUP_COPY(Synchron, RatedSpeed, synchron.rated_speed),
    VRD7_SETUP_COPY(Synchron, RatedTorque, synchron.rated_torque),
    VRD7_SETUP_COPY(Synchron, PolePairs, synchron.pole_pairs),
    VRD7_SETUP_COPY(Synchron, PeakCurrent, synchron.peak_current),
    VRD7_SETUP_COPY(Synchron, PeakTorque, synchron.peak_torque),
    VRD7_SETUP_COPY(Synchron, TrippingTime, synchron.tripping_time),
    VRD7_SETUP_COPY(Synchron, Phase, synchron.phase),
    VRD7_SETUP_COPY(Synchron, VoltageConstant, synchron.voltage_constant),
    VRD7_SETUP_COPY(Synchron, MaxSpeed, synchron.max_speed),
    VRD7_SETUP_COPY(Synchron, StallTorque, synchron.stall_torque),
    VRD7_SETUP_COPY(Synchron, TorqueConstant, synchron.torque_constant),
    VRD7_SETUP_COPY(Synchron, StallCurrent, synchron.stall_current),
    VRD7_SETUP_COPY(Synchron, CrossSection, synchron.cross_section),
    VRD7_SETUP_COPY(Synchron, InverterGain, synchron.inverter_gain),
    VRD7_SETUP_COPY(Synchron, InverterExponent, synchron.inverter_exponent),
};

constexpr FieldCopy phasingCopies[] = {
    VRD7_SETUP_COPY(Phasing, SubMode, phasing.sub_mode),
    VRD7_SETUP_COPY(Phasing, Current, phasing.current),
    VRD7_SETUP_COPY(Phasing, Time, phasing.time),
};

// The reference system is the low byte of its word: on this little-endian interface, its first byte.
constexpr FieldCopy rippleCopies[] = {
    VRD7_SETUP_COPY(Ripple, SubMode, ripple.sub_mode),
    VRD7_SETUP_COPY(Ripple, ReferenceSystem, ripple.ref_system),
    VRD7_SETUP_COPY(Ripple, PositionOffset, ripple.position_offset),
    VRD7_SETUP_COPY(Ripple, Speed, ripple.speed),
};

#undef VRD7_SETUP_COPY

// What a run has found, for the outputs.
struct SetupResults {
    f32 quality = 0;
    u32 commutationOffset = 0; // the drive's four bytes
    u8 polePairs = 0;
};

// One kind of run: its NC subject, how the setup area shows it, its copy map and where its outcome shows.
struct SetupKind {
    FbId id;
    u16 shownAs; // in AxisSetup::kind
    std::span<const FieldCopy> copies;
    u8& (*doneOf)(AxisSetup& area);
    u8& (*errorOf)(AxisSetup& area);
    SetupResults (*resultsOf)(const AxisSetup& area);

    // Kind 0 is the run from a table, which the setup area shows as 1.
    u16 subject() const { return ncSETUP + (shownAs == setupKind::table ? 0 : shownAs); }
};

SetupResults noResults(const AxisSetup&)
{
    return {};
}

// clang-format off
constexpr SetupKind setupKinds[] = {
    {FbId::qvSetupFromParTabObj, setupKind::table, {},
     [](AxisSetup& area) -> u8& { return area.done; }, [](AxisSetup& area) -> u8& { return area.error; }, noResults},
    {FbId::qvSetupController, setupKind::controller, controllerCopies,
     [](AxisSetup& area) -> u8& { return area.controller.done; },
     [](AxisSetup& area) -> u8& { return area.controller.error; }, noResults},
    {FbId::qvSetupInductionMotor, setupKind::inductionMotor, inductionCopies,
     [](AxisSetup& area) -> u8& { return area.induction.done; },
     [](AxisSetup& area) -> u8& { return area.induction.error; },
     [](const AxisSetup& area) { return SetupResults{.quality = area.induction.quality}; }},
    {FbId::qvSetupSynchronMotor, setupKind::synchronMotor, synchronCopies,
     [](AxisSetup& area) -> u8& { return area.synchron.done; },
     [](AxisSetup& area) -> u8& { return area.synchron.error; },
     [](const AxisSetup& area) { return SetupResults{.quality = area.synchron.quality}; }},
    {FbId::qvSetupMotorPhasing, setupKind::motorPhasing, phasingCopies,
     [](AxisSetup& area) -> u8& { return area.phasing.done; },
     [](AxisSetup& area) -> u8& { return area.phasing.error; },
     [](const AxisSetup& area) {
         return SetupResults{.commutationOffset = area.phasing.commutation_offset, .polePairs = area.phasing.pole_pairs};
     }},
    {FbId::qvSetupIsqRipple, setupKind::isqRipple, rippleCopies,
     [](AxisSetup& area) -> u8& { return area.ripple.done; },
     [](AxisSetup& area) -> u8& { return area.ripple.error; },
     [](const AxisSetup& area) { return SetupResults{.quality = area.ripple.quality}; }},
};
// clang-format on

const SetupKind& setupKindOf(FbId id)
{
    for (const SetupKind& kind : setupKinds) {
        if (kind.id == id)
            return kind;
    }
    return setupKinds[0];
}

// The name field of the setup area holds 14 bytes, and so a name of 13 characters at most.
constexpr std::size_t longestName = sizeof(AxisSetup::name) + sizeof(InductionMotorSetup::name_end) - 1;

bool fitsSetupArea(std::span<const char> name)
{
    return textOf(name).size() <= longestName;
}

enum class SetupStep : u8 {
    idle,
    startOrSave,
    stop,
    runUnderWay,
    saveUnderWay,
    stopUnderWay,
    ended = 200,
    error = errorStep,
};

template <typename Instance>
struct SetupFun : Block<Instance, SetupStep> {
    using Base = Block<Instance, SetupStep>;
    using Base::axis;
    using Base::endCall;
    using Base::fb;
    using Base::id;
    using typename Base::Next;
    using typename Base::Step;

    // A run may take minutes; one whose drive has left the network ends here, and gives the axis back.
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    static constexpr bool fromTable = !VRD7_HAS(std::declval<Instance&>(), Parameters);

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::startOrSave: return this->newEdge() ? Step::idle : startOrSave();
        case Step::stop: return stop();
        case Step::runUnderWay: return watchRun();
        case Step::saveUnderWay: return awaitSave();
        case Step::stopUnderWay: return awaitStop();
        case Step::ended: return this->holdResult();
        case Step::error: return fb.Execute && !this->newEdge() ? endCall : Next{Step::idle};
        }
        return endCall;
    }

    void afterSteps()
    {
        fb.int_busy = fb.Busy;
        const SetupResults shown = fb.Done ? latchedResults() : SetupResults{};
        fb.Quality = shown.quality;
        fb.DataObjectIdent = fb.Done ? fb.int_DataObjectIdent : 0;
        if constexpr (VRD7_HAS(fb, PolePairs)) {
            fb.PolePairs = shown.polePairs;
            fb.CommutationOffset = std::bit_cast<f32>(shown.commutationOffset);
        }
        if constexpr (fromTable)
            if (fb.step != raw(Step::idle))
                std::memcpy(fb.DataObjectName, fb.name_latched, sizeof fb.name_latched);
    }

private:
    const SetupKind& kind() const { return setupKindOf(id); }
    AxisSetup& area() const { return axis.user().setup; }

    SetupResults latchedResults() const
    {
        SetupResults results{.quality = fb.int_Quality};
        if constexpr (VRD7_HAS(fb, PolePairs)) {
            results.polePairs = fb.int_PolePairs;
            results.commutationOffset = std::bit_cast<u32>(fb.int_CommutationOffset);
        }
        return results;
    }

    void forgetResults()
    {
        fb.int_Quality = 0;
        fb.int_DataObjectIdent = 0;
        if constexpr (VRD7_HAS(fb, PolePairs)) {
            fb.int_PolePairs = 0;
            fb.int_CommutationOffset = 0;
        }
    }

    std::span<const char> inputName() const
    {
        if constexpr (fromTable)
            return fb.DataObjectName;
        else
            return fb.Parameters.DataObjectName;
    }

    // What the command needs that the input does not give: an error, or none.
    Error inputError() const
    {
        if (!isAnyOf(fb.Command, setupStart, setupStop, setupSave))
            return Error::invalidInput;
        if constexpr (VRD7_HAS(fb.Parameters, OptionBit0))
            if (fb.Parameters.OptionBit0 > 1 || fb.Parameters.OptionBit1 > 1)
                return Error::invalidInput;
        if (fb.Command == setupStop)
            return Error::none;
        if (!fitsSetupArea(inputName()))
            return Error::invalidInput;
        if constexpr (VRD7_HAS(fb.Parameters, MaxDistance))
            if (!truncated<i32>(fb.Parameters.MaxDistance))
                return Error::invalidInput;
        if (fb.Command == setupStart && !axis.isIn(AxisState::disabled))
            return Error::wrongState;
        // The NC manager would only enter an error into the virtual axis, and the save would never end.
        if (fb.Command == setupSave && axis.isVirtual())
            return Error::wrongAxisType;
        return Error::none;
    }

    Next begin()
    {
        forgetResults();
        if (!fb.Execute || !this->start())
            return endCall;
        // The program sees the name with which the block works for as long as it does.
        if constexpr (fromTable)
            std::memcpy(fb.name_latched, fb.DataObjectName, sizeof fb.name_latched);
        if (const Error error = inputError(); error != Error::none)
            return this->fail(error);
        fb.command_latched = fb.Command;
        fb.Busy = true;
        if (fb.command_latched == setupStop)
            return Step::stop;
        if constexpr (!fromTable)
            fb.parameters_latched = fb.Parameters;
        return Step::startOrSave;
    }

    std::span<const char> latchedName() const
    {
        if constexpr (fromTable)
            return fb.name_latched;
        else
            return fb.parameters_latched.DataObjectName;
    }

    void copyParameters() const
    {
        AxisSetup& setup = area();
        const std::span<char> name = setup.nameField();
        std::ranges::fill(name, '\0');
        std::ranges::copy(textOf(latchedName()), name.begin());
        if constexpr (!fromTable) {
            const auto* from = reinterpret_cast<const u8*>(&fb.parameters_latched);
            auto* to = reinterpret_cast<u8*>(&setup);
            for (const FieldCopy& field : kind().copies)
                std::memcpy(to + field.to, from + field.from, field.width);
            if constexpr (VRD7_HAS(fb.parameters_latched, MaxDistance))
                setup.controller.max_distance = truncated<i32>(fb.parameters_latched.MaxDistance).value_or(0);
        }
    }

    // A run whose block has let go of it, when its drive was lost, goes on in the NC manager until the drive is back.
    // A start or a save meanwhile would be turned down there, and would take that run's outcome for its own.
    Next startOrSave()
    {
        if (!this->awaitInit() || showsRun() || !axis->setup_sema.take(fb.setup_ticket))
            return endCall;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return releaseSetup();
        // The run drives the motor itself, and the axis may have been switched on while the block waited.
        if (fb.command_latched == setupStart && !axis.isIn(AxisState::disabled)) {
            releaseSetup();
            return this->fail(Error::wrongState);
        }
        copyParameters();
        if (McNcaction(axis, kind().subject(), fb.command_latched, id) != ncOK)
            return releaseSetup();
        if (fb.command_latched == setupSave)
            return Step::saveUnderWay;
        axis->pending_state = AxisState::setupRun;
        axis->move_owner2 = id;
        return Step::runUnderWay;
    }

    Next releaseSetup()
    {
        axis->setup_sema.release(fb.setup_ticket);
        return endCall;
    }

    bool showsRun() const { return observe(area().active) != 0 || observe(area().kind) != setupKind::none; }

    // Another setup block may have started the run, of any kind: a stop ends it whatever it is.
    Next stop()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!showsRun()) {
            leaveSetupState();
            return endStop(false);
        }
        if (McNcaction(axis, ncSETUP, setupStop, id) != ncOK)
            return endCall;
        leaveSetupState();
        return Step::stopUnderWay;
    }

    Next awaitStop()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record || showsRun())
            return endCall;
        return endStop(true);
    }

    // Leaves the commissioning state, and only that: the states of a powered or moving axis stay as they are.
    void leaveSetupState() const
    {
        if (axis->pending_state == AxisState::setupRun)
            axis->pending_state = axis.restState();
        axis.replace(AxisState::setupRun, axis.restState());
    }

    Next endStop(bool stoppedRun)
    {
        if (kind().errorOf(area()) != 0)
            return this->fail(Error::setupFailed);
        if (stoppedRun)
            leaveSetupState();
        return this->finish(Step::ended);
    }

    Next watchRun()
    {
        fb.Busy = true;
        if (this->newEdge() && fb.Command == setupStop) {
            axis->setup_sema.release(fb.setup_ticket);
            return Step::idle;
        }
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        AxisSetup& setup = area();
        // The NC manager shows the outcome before it clears `active`, which it writes last. Read in the other order, a
        // run that ends between the reads would look cut short.
        const bool active = observe(setup.active) != 0;
        const u16 shown = observe(setup.kind);
        const u8 done = observe(kind().doneOf(setup));
        const u8 error = observe(kind().errorOf(setup));
        if (shown == setupKind::stopping || (!active && done == 0 && error == 0))
            return this->abort(Step::ended);
        // The run takes the state only from a disabled axis: one that has been switched on since the start has cut the
        // run short, and may already be another block's. So is one that a stop has taken.
        if (shown == kind().shownAs) {
            if (!isTaken() &&
                (axis.isIn(AxisState::setupRun) || axis.replace(AxisState::disabled, AxisState::setupRun)))
                axis->move_owner = id;
            return endCall;
        }
        if (shown != setupKind::none)
            return endCall;
        // The run leaves only its own state: ErrorStop, a stop's Stopping or a movement that has begun since stays. A
        // controller that has been switched on meanwhile has cut the run short, and its axis stands.
        leaveSetupState();
        if (done != 0) {
            latchResults(setup);
            return endRun();
        }
        if (error != 0)
            return isTaken() ? this->abort(Step::ended) : this->fail(Error::setupFailed);
        return endCall;
    }

    // A stop of the axis has taken it from the run, which the drive then reports as failed: the run has been cut short
    // by another block, which is no error of this one. A fault is: it leaves the claim, and ErrorStop.
    bool isTaken() const { return axis->move_owner2 != id && !axis.isIn(AxisState::errorStop); }

    void latchResults(const AxisSetup& setup)
    {
        const SetupResults results = kind().resultsOf(setup);
        fb.int_Quality = results.quality;
        if constexpr (VRD7_HAS(fb, PolePairs)) {
            fb.int_PolePairs = results.polePairs;
            fb.int_CommutationOffset = std::bit_cast<f32>(results.commutationOffset);
        }
    }

    Next awaitSave()
    {
        fb.Busy = true;
        const AxisSetup& setup = area();
        if (observe(setup.kind) != setupKind::none)
            return endCall;
        // The ident is written before the flag that shows it.
        if (observe(setup.done) != 0) {
            fb.int_DataObjectIdent = setup.ident;
            return endRun();
        }
        if (observe(setup.error) != 0)
            return this->fail(Error::setupFailed);
        return endCall;
    }

    // The lists of other blocks go out again at once, whether or not Execute still stands.
    Next endRun()
    {
        axis->setup_sema.release(fb.setup_ticket);
        return this->finish(Step::ended);
    }
};

template <typename Instance>
void callSetup(Instance& instance, FbId id)
{
    callBlock<SetupFun<Instance>>(instance, id);
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_SetupFromParTabObj(MC_QV_SetupFromParTabObj_typ* instance)
{
    mc::callSetup(*instance, FbId::qvSetupFromParTabObj);
}

void vrd7::MC_QV_SetupController(MC_QV_SetupController_typ* instance)
{
    mc::callSetup(*instance, FbId::qvSetupController);
}

void vrd7::MC_QV_SetupInductionMotor(MC_QV_SetupInductionMotor_typ* instance)
{
    mc::callSetup(*instance, FbId::qvSetupInductionMotor);
}

void vrd7::MC_QV_SetupSynchronMotor(MC_QV_SetupSynchronMotor_typ* instance)
{
    mc::callSetup(*instance, FbId::qvSetupSynchronMotor);
}

void vrd7::MC_QV_SetupMotorPhasing(MC_QV_SetupMotorPhasing_typ* instance)
{
    mc::callSetup(*instance, FbId::qvSetupMotorPhasing);
}

void vrd7::MC_QV_SetupIsqRipple(MC_QV_SetupIsqRipple_typ* instance)
{
    mc::callSetup(*instance, FbId::qvSetupIsqRipple);
}
