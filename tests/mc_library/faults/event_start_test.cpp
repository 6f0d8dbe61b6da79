// A block that takes the axis from an event move while the drive refuses the block's own command: the drive's event
// start, armed until a command that it carries out, must start no move at the next event that no block watches, and no
// block shows Done for work that was not done. The axis stands in position after a move, where an event move of Mode 1
// would take a start that has gone for the end of its own move.
#include "tests/mc_library/faults/promises.h"
#include "tests/mc_library/faults/random_program.h"
#include "tests/mc_library/faults/scenario.h"

#include <vrd7/drive_control.h>
#include <vrd7/event_move.h>
#include <vrd7/move.h>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using testing::PrintToString;

// A plain drive parameter that stands for the event: it rises above 0.
constexpr ParId eventValue = ParId::tuneOptions;
constexpr i32 eventTarget = 200; // of the absolute event move, in drive units
constexpr f32 eventVelocity = 100;

// MC_QV_TorqueControl enabled without Start takes the axis with its values alone, and starts torque control later.
Command unstartedTorqueControl(Stage& s)
{
    auto& block = s.block(MC_QV_TorqueControl,
                          {.Torque = 2, .TorqueRamp = 200, .VelocityUpperLimit = 500, .VelocityLowerLimit = -500});
    return {&block.Enable, [&block] { return outcomeOf(block); }, [] { return false; }};
}

// MC_Stop of an axis that stands, armed for the event: only a stop that the drive carries out ends the event start.
Command stopAtRest(Stage& s)
{
    auto& block = s.block(MC_Stop, {.Deceleration = 5000});
    return {&block.Execute, [&block] { return outcomeOf(block); }, [&s] { return !s.model.isMoving(); }};
}

struct Taker {
    const char* scenario;               // of the fault table: the block, its inputs and its machine
    ParId command;                      // the block's own, which the drive refuses once
    Command (*setUp)(Stage&) = nullptr; // in place of the scenario's own block, on its machine
};

const Taker takers[] = {
    {"MoveAbsolute", ParId::startAbsolute},
    {"Halt", ParId::halt},
    {"Stop", ParId::stopWithDecel, stopAtRest},
    {"StopVirtual", ParId::stopWithDecelVirtual, stopAtRest},
    {"JogVelocity", ParId::startPositive},
    {"JogLimitPosition", ParId::startAbsolute},
    {"TorqueControl", ParId::torqueControlCommand},
    {"QvTorqueControl", ParId::torqueControlCommand},
    {"QvTorqueControl", ParId::torqueControlCommand, unstartedTorqueControl},
    {"GearIn", ParId::autCommand},
    {"QvGearIn", ParId::autCommand},
    {"CamIn", ParId::startAbsolute}, // of the positioning that takes the slave first
    {"AutControl", ParId::autCommand},
    {"AutCommand", ParId::autCommand},
    {"QvMoveCyclicPositionExt", ParId::startCyclicPosition},
    {"QvMoveCyclicVelocity", ParId::startCyclicSpeed},
};

void PrintTo(const Taker& taker, std::ostream* out)
{
    *out << taker.scenario << (taker.setUp != nullptr ? " (unstarted)" : "") << ", refusing ParID "
         << raw(taker.command);
}

// The two states of an event move: one absolute move, or a velocity at every event.
enum class Armed : u8 { discrete, continuous };

// A warning refuses the command as an error does, but does not count as the drive's error.
const Error refusals[] = {driveError::invalidValue, driveError::warning};

class EventStartTaken : public testing::TestWithParam<std::tuple<Taker, Armed, Error>> {
protected:
    EventStartTaken()
        : scenario_{scenarioNamed(taker().scenario)},
          machine_{machineFor(scenario_)},
          s_{machine_, "Axis", scenario_.traits.hasMaster ? "Master" : "Axis"}
    {
        machine_.readyAxis("Axis");
        if (scenario_.traits.hasMaster)
            machine_.readyAxis("Master");
        auto& move = machine_.block(
            MC_MoveAbsolute,
            {.Axis = &s_.axis, .Position = 10, .Velocity = 500, .Acceleration = 50000, .Deceleration = 50000});
        machine_.execute(move);
        machine_.release(move);
    }

    const Taker& taker() const { return std::get<0>(GetParam()); }
    bool isDiscrete() const { return std::get<1>(GetParam()) == Armed::discrete; }

    void arm()
    {
        s_.drive.setValue(eventValue, 0);
        if (isDiscrete())
            machine_.trigger(absolute_);
        else
            machine_.trigger(velocity_);
        ASSERT_TRUE(machine_.runUntil([this] { return absolute_.EventArmed || velocity_.EventArmed; }, 2s));
        ASSERT_EQ(stateOf(s_.axis), isDiscrete() ? AxisState::discreteEventMove : AxisState::continuousEventMove);
    }

    Outcome eventMove() const { return isDiscrete() ? outcomeOf(absolute_) : outcomeOf(velocity_); }

    // The event move's Done or InVelocity says what the drive does.
    bool isEventMoveTrue() const
    {
        if (eventMove() != done)
            return true;
        if (isDiscrete())
            return !s_.model.isMoving() && s_.model.position() == eventTarget;
        return std::abs(s_.model.speed() - eventVelocity * 10) < 1;
    }

    std::string situation() const
    {
        return "the block shows " + PrintToString(command_.outcome()) + ", the event move " +
               PrintToString(eventMove()) + ", the axis is in state " + PrintToString(stateOf(s_.axis)) + "\n" +
               s_.drive.logText(30);
    }

    const Scenario& scenario_;
    McMachine machine_;
    Stage s_;
    Command command_ = taker().setUp != nullptr ? taker().setUp(s_) : scenario_.setUp(s_);
    MC_QV_EventMoveAbsolute_typ& absolute_ = s_.block(MC_QV_EventMoveAbsolute, {.EventParID = eventValue,
                                                                                .CompareMode = 1,
                                                                                .Position = eventTarget / 10.0F,
                                                                                .Velocity = 500,
                                                                                .Acceleration = 50000,
                                                                                .Deceleration = 50000,
                                                                                .Mode = 1});
    MC_QV_EventMoveVelocity_typ& velocity_ = s_.block(MC_QV_EventMoveVelocity, {.EventParID = eventValue,
                                                                                .CompareMode = 1,
                                                                                .Velocity = eventVelocity,
                                                                                .Acceleration = 50000,
                                                                                .Deceleration = 50000,
                                                                                .Mode = 3});
};

TEST_P(EventStartTaken, LeavesNoMoveAtTheNextEventWithoutABlockToWatchIt)
{
    command_.prepare();
    arm();
    ASSERT_TRUE(s_.model.isMoving() || s_.axis.basis_move.in_pos != 0); // the halt has an axis that runs
    s_.drive.refuse(Requests{taker().command}.once(), std::get<2>(GetParam()));
    *command_.trigger = true;
    bool wasWorkDone = false;
    for (int cycle = 0; cycle < 300; ++cycle) {
        command_.stimulate();
        machine_.runCycles(1);
        wasWorkDone = wasWorkDone || command_.isWorkDone();
        ASSERT_TRUE(command_.outcome() != done || wasWorkDone) << "a Done for work not done: " << situation();
        ASSERT_TRUE(isEventMoveTrue()) << "the event move shows what the drive does not do: " << situation();
    }
    s_.drive.behave();
    const u32 starts = s_.model.starts();
    s_.drive.setValue(eventValue, 1);
    for (int cycle = 0; cycle < 40; ++cycle) {
        machine_.runCycles(1);
        ASSERT_TRUE(isEventMoveTrue()) << "the event move shows what the drive does not do: " << situation();
    }
    const bool hasStarted = s_.model.starts() != starts;
    EXPECT_TRUE(!hasStarted || mc::isAnyOf(eventMove(), busy, done))
        << "the event has started a move that no block watches: " << situation();
}

std::string nameOf(const testing::TestParamInfo<std::tuple<Taker, Armed, Error>>& row)
{
    const Taker& taker = std::get<0>(row.param);
    return std::string{taker.scenario} + (taker.setUp != nullptr ? "Unstarted" : "") +
           (std::get<1>(row.param) == Armed::discrete ? "FromDiscrete" : "FromContinuous") +
           (std::get<2>(row.param) == driveError::warning ? "WithWarning" : "");
}

INSTANTIATE_TEST_SUITE_P(Blocks, EventStartTaken,
                         testing::Combine(testing::ValuesIn(takers),
                                          testing::Values(Armed::discrete, Armed::continuous),
                                          testing::ValuesIn(refusals)),
                         nameOf);

// A block that refuses an axis in an event move has no part in its event start: the drive waits armed for the event
// move, which watches the move that the next event starts.
class EventStartKept : public EventStartTaken {};

// The refused ParID plays no part here.
const Taker refusers[] = {
    {"QvCamIn", ParId::none}, // it programs the automat, and its start wants the slave at rest or cammed
};

TEST_P(EventStartKept, ByABlockThatRefusesTheAxis)
{
    command_.prepare();
    arm();
    *command_.trigger = true;
    for (int cycle = 0; cycle < 300 && command_.outcome().kind != Outcome::failed; ++cycle) {
        command_.stimulate();
        machine_.runCycles(1);
        ASSERT_TRUE(isEventMoveTrue()) << "the event move shows what the drive does not do: " << situation();
    }
    ASSERT_EQ(command_.outcome(), Outcome{Error::wrongState}) << situation();
    machine_.runCycles(20);
    EXPECT_EQ(stateOf(s_.axis), isDiscrete() ? AxisState::discreteEventMove : AxisState::continuousEventMove);
    EXPECT_TRUE(awaitsEvent(s_.model)) << situation();
    ASSERT_TRUE(absolute_.EventArmed || velocity_.EventArmed) << situation();
    s_.drive.setValue(eventValue, 1);
    for (int cycle = 0; cycle < 300 && eventMove() != done; ++cycle) {
        machine_.runCycles(1);
        ASSERT_TRUE(isEventMoveTrue()) << "the event move shows what the drive does not do: " << situation();
    }
    EXPECT_EQ(eventMove(), done) << "the event has not started the event move's move: " << situation();
}

INSTANTIATE_TEST_SUITE_P(Blocks, EventStartKept,
                         testing::Combine(testing::ValuesIn(refusers),
                                          testing::Values(Armed::discrete, Armed::continuous),
                                          testing::Values(Error::none)),
                         nameOf);

} // namespace
} // namespace vrd7::host
