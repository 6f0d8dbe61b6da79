// The machine for tests of function blocks: it gets axes ready, and runs blocks as a program would.
//
//     McMachine machine;
//     auto& axis = machine.readyAxis();
//     auto& move = machine.block(MC_MoveAbsolute, {.Axis = &axis, .Position = 90, .Velocity = 100, ...});
//     EXPECT_EQ(machine.execute(move), done);
#pragma once

#include "mc_library/core/axis/axis_view.h"
#include "tests/support/test_machine.h"

#include <vrd7/axis_control.h>
#include <vrd7/homing.h>

namespace vrd7::mc {

void PrintTo(AxisState state, std::ostream* out);

} // namespace vrd7::mc

namespace vrd7::host {

using mc::AxisState;

// How a block stands: compare it with `done`, `aborted`, `busy`, `idle` or an Error.
struct Outcome {
    enum Kind { idle, busy, done, aborted, failed, contradictory };

    constexpr Outcome(Kind what) : kind{what} {}
    constexpr Outcome(Error number) : kind{failed}, error{number} {}
    bool operator==(const Outcome&) const = default;

    Kind kind;
    Error error = Error::none;
};

inline constexpr Outcome idle{Outcome::idle};
inline constexpr Outcome busy{Outcome::busy};
inline constexpr Outcome done{Outcome::done}; // also Valid, Status, Enabled, InVelocity, InSync and InGear
inline constexpr Outcome aborted{Outcome::aborted};

void PrintTo(Outcome outcome, std::ostream* out);

// Enable or Execute.
template <typename Instance>
bool& triggerOf(Instance& block)
{
    if constexpr (requires { block.Enable; })
        return block.Enable;
    else
        return block.Execute;
}

template <typename Instance>
Outcome outcomeOf(const Instance& block)
{
#define VRD7_SHOWS(output)                                                                                             \
    [](const auto& instance) {                                                                                         \
        if constexpr (requires(void (*takesFlag)(const bool*)) { takesFlag(&instance.output); })                       \
            return instance.output;                                                                                    \
        else                                                                                                           \
            return false;                                                                                              \
    }(block)
    const bool reached = VRD7_SHOWS(Valid) || VRD7_SHOWS(Status) || VRD7_SHOWS(Enabled) || VRD7_SHOWS(InVelocity) ||
                         VRD7_SHOWS(InSync) || VRD7_SHOWS(InGear);
    const bool isDone = VRD7_SHOWS(Done);
    const bool isAborted = VRD7_SHOWS(CommandAborted);
    const bool isBusy = VRD7_SHOWS(Busy);
#undef VRD7_SHOWS
    if (block.Error != (block.ErrorID != Error::none) || block.Error + isAborted + (isDone || reached || isBusy) > 1)
        return Outcome::contradictory;
    if (block.Error)
        return block.ErrorID;
    return isAborted ? aborted : isDone || reached ? done : isBusy ? busy : idle;
}

// The library's own records of an axis.
inline mc::AxisView recordOf(VRD7AXIS_typ& axis)
{
    return mc::AxisView::of(&axis);
}

inline AxisState stateOf(VRD7AXIS_typ& axis)
{
    return recordOf(axis)->state_word;
}

// The names of the locks of the axis and its channel that somebody holds.
std::vector<std::string> heldLocks(VRD7AXIS_typ& axis);

class McMachine : public TestMachine {
public:
    static constexpr Duration patience = std::chrono::seconds{30};

    using TestMachine::TestMachine;

    // Each boots the machine if need be, includes the one before, and throws when it does not get there. The last also
    // homes a real axis where it stands, to position 0, and clears the log of its drive.
    VRD7AXIS_typ& initialisedAxis(std::string_view name = "Axis");
    VRD7AXIS_typ& poweredAxis(std::string_view name = "Axis");
    VRD7AXIS_typ& readyAxis(std::string_view name = "Axis");

    // The one MC_Power that the machine calls for the axis.
    MC_Power_typ& power(VRD7AXIS_typ& axis);

    // Runs an MC_Reset.
    Outcome reset(VRD7AXIS_typ& axis);

    // Gives a block of block() a rising edge of Execute or Enable, and calls it once.
    template <typename Instance>
    Outcome trigger(Instance& instance)
    {
        if (triggerOf(instance))
            release(instance);
        triggerOf(instance) = true;
        runCycles(1);
        return outcomeOf(instance);
    }

    // Lets Execute or Enable fall, and calls the block once.
    template <typename Instance>
    Outcome release(Instance& instance)
    {
        triggerOf(instance) = false;
        runCycles(1);
        return outcomeOf(instance);
    }

    // Runs for as long as the block is merely busy, at most for the limit.
    template <typename Instance>
    Outcome await(Instance& instance, Duration limit = patience)
    {
        runUntil([&instance] { return outcomeOf(instance) != busy; }, limit);
        return outcomeOf(instance);
    }

    // trigger(), then await().
    template <typename Instance>
    Outcome execute(Instance& instance, Duration limit = patience)
    {
        trigger(instance);
        return await(instance, limit);
    }

    // block(), then execute().
    template <typename Instance>
    Outcome execute(void (*function)(Instance*), const std::type_identity_t<Instance>& inputs)
    {
        return execute(block(function, inputs));
    }

private:
    void expect(bool reached, std::string_view name, std::string_view what);

    std::map<const VRD7AXIS_typ*, MC_Power_typ*> powers_;
};

} // namespace vrd7::host
