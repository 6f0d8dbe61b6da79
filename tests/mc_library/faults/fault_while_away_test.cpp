// A drive that faults while it is away, and is back only once it has shown all of the stop that followed: the NC
// manager then sees a drive at rest with an error to read, and no stop. Every block that moves the axis notices that
// its drive has dropped the movement, and leaves the axis in ErrorStop for MC_Reset to end.
#include "tests/mc_library/core/fixture.h"
#include "tests/mc_library/faults/promises.h"
#include "tests/mc_library/faults/scenario.h"

namespace vrd7::host {
namespace {

using mc::AxisState;

// When the drive faults: while the block shows its work, or while the movement that the drive has started for it runs.
enum class Moment : u8 { working, moving };

struct AwayCase {
    const char* scenario;
    Error expected;
    AxisKind axis = AxisKind::virtualPeriodic;
    Moment moment = Moment::working;
};

void PrintTo(const AwayCase& each, std::ostream* out)
{
    *out << each.scenario << (each.axis == AxisKind::virtualPeriodic ? "" : "_Real");
}

const Scenario& scenarioNamed(std::string_view name)
{
    const std::span<const Scenario> all = allScenarios();
    const auto found = std::ranges::find(all, name, &Scenario::name);
    EXPECT_NE(found, all.end()) << name;
    return *found;
}

using FaultWhileAway = testing::TestWithParam<AwayCase>;

TEST_P(FaultWhileAway, EndsTheBlockAndLeavesTheAxisInErrorStop)
{
    Scenario scenario = scenarioNamed(GetParam().scenario);
    scenario.traits.axis = GetParam().axis;
    McMachine machine{machineFor(scenario)};
    const char* masterName = scenario.traits.hasMaster ? "Master" : "Axis";
    Stage stage{machine, "Axis", masterName};
    const Command command = scenario.setUp(stage);
    VRD7AXIS_typ& axis = machine.readyAxis("Axis");
    machine.readyAxis(masterName);
    command.prepare();
    *command.trigger = true;
    const auto isAtMoment = [&] {
        command.stimulate();
        return GetParam().moment == Moment::working ? command.outcome() == done && command.isWorkDone()
                                                    : command.outcome() == busy && stage.model.isMoving();
    };
    ASSERT_TRUE(machine.runUntil(isAtMoment, 2s)) << testing::PrintToString(command.outcome());

    faultWhileAway(machine, stage.drive, stage.model);
    EXPECT_TRUE(machine.runUntil([&] { return command.outcome().kind == Outcome::failed; }, 1s))
        << testing::PrintToString(command.outcome()) << " in state " << testing::PrintToString(stateOf(axis));
    EXPECT_EQ(command.outcome(), GetParam().expected);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
    EXPECT_FALSE(stage.model.isMoving());

    *command.trigger = false;
    EXPECT_TRUE(machine.runUntil([&] { return command.outcome() == idle; }, 1s));
    checkNoLockIsHeld(machine, "Axis");
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(stateOf(axis),
              GetParam().axis == AxisKind::virtualPeriodic ? AxisState::standstill : AxisState::disabled);
}

// The error of each is the one that its block shows for an axis in ErrorStop while it works.
const AwayCase awayCases[] = {
    {"GearIn", Error::syncMoveNotPossible},
    {"GearInPos", Error::syncMoveNotPossible},
    {"QvGearIn", Error::syncMoveNotPossible},
    {"CamIn", Error::syncMoveNotPossible},
    {"QvCamIn", Error::syncMoveNotPossible},
    {"QvCamDwell", Error::syncMoveNotPossible},
    {"QvAutoCamDwell", Error::syncMoveNotPossible},
    {"QvCamTransition", Error::syncMoveNotPossible},
    {"QvMoveCyclicPositionExt", Error::continuousMoveNotPossible},
    {"QvMoveCyclicPosition", Error::continuousMoveNotPossible},
    {"QvMoveCyclicVelocityExt", Error::continuousMoveNotPossible},
    {"QvMoveCyclicVelocity", Error::continuousMoveNotPossible},
    {"QvEventMoveAbsolute", Error::discreteMoveNotPossible, AxisKind::virtualPeriodic, Moment::moving},
    {"QvEventMoveAdditive", Error::discreteMoveNotPossible, AxisKind::virtualPeriodic, Moment::moving},
    {"QvEventMoveVelocity", Error::continuousMoveNotPossible},
    // A real axis loses its controller with the fault, which tells of it.
    {"TorqueControl", Error::controllerOff, AxisKind::linear},
    {"QvTorqueControl", Error::continuousMoveNotPossible, AxisKind::linear},
    {"QvVelocityControl", Error::continuousMoveNotPossible, AxisKind::linear},
    // On a virtual axis the user's automat may end by itself, and its drive then shows what it shows after the fault.
    {"AutControl", Error::driveError, AxisKind::linear},
};

INSTANTIATE_TEST_SUITE_P(Blocks, FaultWhileAway, testing::ValuesIn(awayCases), testing::PrintToStringParamName{});

} // namespace
} // namespace vrd7::host
