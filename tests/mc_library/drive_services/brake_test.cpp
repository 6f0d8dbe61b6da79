// The holding brake, its test and the test of the power stage.
#include "host/drive/units/holding_brake.h"
#include "tests/nc_manager/zwi/fixture.h"

#include <vrd7/brake.h>
#include <vrd7/move.h>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Drive units a user unit, handed to the axis when the machine is built.
constexpr u32 driveUnits = 10;
// The init parameters give every encoder these.
constexpr f32 encoderUnits = 1000;
constexpr f32 encoderRevolutions = 1;
constexpr u16 driveModeWord = 0x0143; // what the model starts with
// Clear in driveModeWord, so a write of both together is 0x0143 | 0x200 = 0x0343.
constexpr u16 bit9 = 0x200;

// The limit as the drive takes it, and a position error of the drive as the block shows it.
f32 driveLimit(f32 limit)
{
    // The limit of 5 used by the tests becomes 10 * 5 * 1 / 1000 = 0.05 at the drive.
    return static_cast<f32>(driveUnits) * limit * encoderRevolutions / encoderUnits;
}

f32 userError(f32 error)
{
    // The inverse of driveLimit: an error of 0.02 at the drive shows as 0.02 * 1000 / (1 * 10) =
    // 2. Results are compared exactly, so a different order of the operations could fail by
    // rounding alone.
    return error * encoderUnits / (encoderRevolutions * static_cast<f32>(driveUnits));
}

struct Brake : testing::Test {
    // The brake inside the simulated drive. Tests read from it what really happened, apart from
    // what blocks report, and set how well it holds.
    HoldingBrake& model() { return drive.channel().unit<HoldingBrake>(); }

    // Waits for the axis state and not just for the input, because the blocks judge by the state.
    void switchOff()
    {
        machine.power(axis).Enable = false;
        ASSERT_TRUE(machine.runUntil([this] { return stateOf(axis) == AxisState::disabled; }));
    }

    // What a block that is refused leaves behind: nothing at the drive, and the axis as it was.
    template <typename Instance>
    void expectRefusal(Instance& block, Error error)
    {
        // Taken before the block runs, so the helper fits any state the caller has set up, error
        // stop included.
        const AxisState before = stateOf(axis);
        drive.clearLog();
        EXPECT_EQ(machine.execute(block), error);
        // A request sent some cycles after the error would be missed without this wait.
        machine.runCycles(20);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_THAT(drive.log(), IsEmpty());
        EXPECT_EQ(stateOf(axis), before);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        // Leaves the block idle, so the caller can change an input and use it again.
        EXPECT_EQ(machine.release(block), idle);
    }

    // The inputs of a test that passes with the brake as the model starts. Bit9 is set so that its
    // way into the mode word can be seen, and the duration is in seconds.
    MC_QV_BrakeControl_typ& test(f32 duration = 0.2F)
    {
        return machine.block(MC_QV_BrakeControl, {.Axis = &axis,
                                                  .Mode = BrakeMode::settingsAndTest,
                                                  .TestTorque = 2,
                                                  .TestDuration = duration,
                                                  .PositionErrorLimit = 5,
                                                  .Bit9 = true});
    }

    // Comes before the two references, which are bound to its parts during construction.
    McMachine machine{drivesWithAxes({{.name = "Axis", .units = driveUnits}})};
    VRD7AXIS_typ& axis = machine.readyAxis();
    Drive& drive = machine.drive();
};

TEST_F(Brake, IsSwitchedByHandWhileTheControllerIsOffAlsoInErrorStop)
{
    auto& operation = machine.block(MC_QV_BrakeOperation, {.Axis = &axis, .Command = BrakeCommand::release});
    // The controller has released the brake, so a command by hand would interfere with it and is
    // refused.
    EXPECT_TRUE(model().isReleased()) << "by the controller";
    expectRefusal(operation, Error::wrongState);
    // Written straight into the record, which gives error stop with the controller still on. A
    // real fault would switch it off, and this error could not be reached.
    recordOf(axis)->state_word = AxisState::errorStop;
    expectRefusal(operation, Error::brakeWithControllerOn);
    // Undoes the forced state; otherwise the switch-off below would start from an error that the
    // drive does not have.
    recordOf(axis)->state_word = AxisState::standstill;

    switchOff();
    EXPECT_FALSE(model().isReleased());
    drive.clearLog();
    EXPECT_EQ(machine.execute(operation), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::brakeCommand, 259)));
    EXPECT_TRUE(model().isReleased());
    // A value that is neither release nor apply is refused before anything is sent.
    operation.Command = BrakeCommand{2};
    expectRefusal(operation, Error::invalidInput);

    // A real fault this time, so the controller is off and the command is allowed.
    machine.driveAxis("Axis").raiseFault();
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(axis) == AxisState::errorStop; }));
    operation.Command = BrakeCommand::apply;
    EXPECT_EQ(machine.execute(operation), done);
    EXPECT_FALSE(model().isReleased());
    // Operating the brake does not acknowledge the fault.
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
}

TEST_F(Brake, ATestHoldsTheAxisFromTheStartOfTheDriveUntilItsEnd)
{
    auto& block = test();
    drive.clearLog();
    EXPECT_EQ(machine.trigger(block), busy);
    ASSERT_TRUE(machine.runUntil([this] { return model().isTestRunning(); }));
    // The mask picks bits 2 to 4. Of these just bit 3, test running, is set: bit 4 would mean
    // failed, and bit 2 is clear while the brake is applied.
    EXPECT_EQ(static_cast<u16>(drive.number(ParId::brakeStatus)) & 0x1C, 0x8) << "runs, with the brake applied";
    // The order counts: torque, limit, duration and mode word have to be at the drive before the
    // command starts the test. ElementsAre also fails on any further write.
    EXPECT_THAT(drive.writes(),
                ElementsAre(write(ParId::brakeTestTorque, 2), write(ParId::brakeTestPositionLimit, driveLimit(5)),
                            write(ParId::brakeTestDuration, 0.2F), write(ParId::brakeMode, driveModeWord | bit9),
                            write(ParId::brakeCommand, 1)));
    // The model starts before the block has learned of it, so the axis state gets some cycles to
    // follow.
    machine.runCycles(10);
    EXPECT_EQ(stateOf(axis), AxisState::brakeTest);
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::qvBrakeControl);
    auto& status = machine.block(MC_ReadStatus, {.Axis = &axis, .Enable = true});
    machine.runCycles(1);
    // PLCopen has no state for a brake test; the status block shows it as homing.
    EXPECT_TRUE(status.Homing);
    block.Execute = false; // the test goes on

    // Follows the model cycle by cycle: the block may neither end nor give back the axis while the
    // drive still tests. The first wrong cycle ends the test case.
    while (model().isTestRunning()) {
        machine.runCycles(1);
        ASSERT_EQ(outcomeOf(block), busy);
        ASSERT_EQ(stateOf(axis), AxisState::brakeTest);
    }
    EXPECT_EQ(machine.await(block), done);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(model().passedTests(), 1U);
    // Execute has been low since the start, so Done shows for a single cycle.
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(block), idle);
}

TEST_F(Brake, ATestThatTheDriveFailsEndsInItsErrorAndGivesTheAxisBack)
{
    // Less than the test torque of 2, so the brake gives way.
    model().holdingTorque = 1;
    // 0.25 * 0.2 = 0.05 is reached well before the duration of 1 s is over, so the failure comes
    // from the limit and not from the end of the time.
    model().slipSpeed = 0.25F; // beyond the limit of 0.05 after 0.2 s
    auto& block = test(1);
    EXPECT_EQ(machine.execute(block), Error::brakeTestFailed);
    // The position error is given out with Done alone; after a failure it has to be read from the
    // drive.
    EXPECT_EQ(block.PositionError, 0);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    const auto shown = static_cast<u16>(drive.number(ParId::brakeStatus));
    EXPECT_EQ(shown & 0x18, 0x10) << "failed, and no longer running";
    EXPECT_GT(drive.number(ParId::brakeTestPositionError), driveLimit(5));
    // At a speed of 0.25, another 0.01 takes 0.04 s. The drive must therefore have stopped the
    // test soon after the limit was passed, and not after the full second.
    EXPECT_LT(drive.number(ParId::brakeTestPositionError), driveLimit(5) + 0.01);

    // A brake that slips, but less than the limit: Done with the largest error.
    model().slipSpeed = 0.1F;
    block.TestDuration = 0.2F;
    EXPECT_EQ(machine.execute(block), done);
    // Narrowed to f32 first, so that userError calculates with the same number as the block and
    // the exact comparison holds.
    const auto error = static_cast<f32>(drive.number(ParId::brakeTestPositionError));
    // 0.1 * 0.2 s = 0.02, below the limit of 0.05.
    EXPECT_NEAR(error, 0.02, 0.001);
    EXPECT_EQ(block.PositionError, userError(error));
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// The answer to the start of the test is lost. The drive's status says whether the test runs: one that runs has had the
// whole list, holds the axis as any test does, and is followed to its end; one that does not shows the list's error.
TEST_F(Brake, ATestWhoseStartWentUnansweredFollowsWhatTheDriveDoes)
{
    // Long enough for the block to find out by the status that the test runs while it is still
    // running.
    auto& block = test(0.5F);
    drive.dropAnswer(Requests{ParId::brakeCommand}.once());
    EXPECT_EQ(machine.trigger(block), busy);
    ASSERT_TRUE(machine.runUntil([this] { return model().isTestRunning(); }));
    // Ends on either outcome, so a block that gave up is noticed here instead of after a timeout.
    ASSERT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::brakeTest || !block.Busy; }));
    // Had the test ended already, the loop below would check nothing.
    ASSERT_TRUE(model().isTestRunning());
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::qvBrakeControl);
    while (model().isTestRunning()) {
        machine.runCycles(1);
        ASSERT_EQ(outcomeOf(block), busy);
        ASSERT_EQ(stateOf(axis), AxisState::brakeTest);
    }
    EXPECT_EQ(machine.await(block), done);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(model().passedTests(), 1U);

    // Lost before the start went out: no test runs.
    drive.dropAnswer(Requests{ParId::brakeTestDuration}.once());
    EXPECT_EQ(machine.execute(block), Error::driveError);
    // Still the one test from the first half.
    EXPECT_EQ(model().passedTests(), 1U);
    EXPECT_FALSE(model().isTestRunning());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
    // The log has not been cleared in this test, so it holds the start command of the first half
    // and shows that no second one followed.
    EXPECT_THAT(drive.writesOf(ParId::brakeCommand), ElementsAre(write(ParId::brakeCommand, 1)));
}

TEST_F(Brake, AFailedStatusReadGivesTheAxisBackToo)
{
    auto& block = test();
    // The settings and the start get through; what fails is the reading of how the test is going.
    drive.refuse(Requests{ParId::brakeStatus}.once());
    EXPECT_EQ(machine.execute(block), Error::listTransferFailed);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    // A movement proves that the axis is free, beyond what state, owner and locks show.
    EXPECT_EQ(machine.execute(MC_MoveAdditive, {&axis, 1, 100, 1e4, 1e4}), done);
}

TEST_F(Brake, AStateThatAnotherBlockHasSetStays)
{
    auto& block = test();
    EXPECT_EQ(machine.trigger(block), busy);
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(axis) == AxisState::brakeTest; }));
    // The stop takes over the axis state while the test is still running.
    auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 1000});
    EXPECT_EQ(machine.execute(stop), done);
    EXPECT_EQ(stateOf(axis), AxisState::stopping) << "for as long as Execute is held";
    EXPECT_EQ(machine.await(block), done);
    // At its end the block gives back the axis only if the state is still the one it set. Writing
    // standstill here would let movements start while MC_Stop is held.
    EXPECT_EQ(stateOf(axis), AxisState::stopping);
    EXPECT_EQ(machine.release(stop), idle);
    // Standstill comes from the release of the stop, not from the end of the test.
    machine.runCycles(2);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// A movement that began before the test took the axis, and that the drive turns down, never takes the axis: the test
// gives it back at its end.
TEST_F(Brake, AMovementThatFailsDuringTheTestLeavesItTheAxis)
{
    auto& block = test();
    auto& move = machine.block(MC_MoveVelocity, {.Axis = &axis,
                                                 .Velocity = 123,
                                                 .Acceleration = 1e4,
                                                 .Deceleration = 1e4,
                                                 .Direction = MoveDirection::positive});
    // Hits the movement and not the test, whose list contains no speed.
    drive.refuse(Requests{ParId::moveSpeedPos}.once());
    // Set without running a cycle, so the rising edges of both blocks fall into the same cycle,
    // the first one that trigger runs.
    block.Execute = true;
    machine.trigger(move);
    EXPECT_EQ(machine.await(move), Error::invalidInput);
    EXPECT_EQ(outcomeOf(block), busy);
    // The failed movement must not clean up an axis state and an owner that belong to the test.
    EXPECT_EQ(stateOf(axis), AxisState::brakeTest);
    EXPECT_EQ(machine.await(block), done);
    machine.runCycles(2);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    // With the owner left set, the axis would seem to be taken by a block that has long ended.
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
    EXPECT_EQ(machine.execute(MC_MoveAdditive, {&axis, 1, 100, 1e4, 1e4}), done);
}

TEST_F(Brake, ATestThatTheControllerCutsShortHasFailed)
{
    // 2 s leave enough time to switch off in the middle of the test.
    auto& block = test(2);
    EXPECT_EQ(machine.trigger(block), busy);
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(axis) == AxisState::brakeTest; }));
    machine.power(axis).Enable = false;
    EXPECT_EQ(machine.await(block), Error::brakeTestFailed);
    // The end of the test leaves the state that the switch-off has brought and does not write
    // standstill over it.
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    EXPECT_EQ(model().passedTests(), 0U);
}

TEST_F(Brake, ALostDriveEndsTheTestWithoutALock)
{
    auto& block = test(2);
    EXPECT_EQ(machine.trigger(block), busy);
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(axis) == AxisState::brakeTest; }));
    // From here on no answer comes, so the block has to end by the loss of the connection and
    // cannot wait for the status.
    drive.unplug();
    EXPECT_EQ(machine.await(block), Error::communicationLost);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    // The error of the lost drive outlives the block, which must not put standstill in its place.
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
}

TEST_F(Brake, ModeWordsKeepOrReplaceTheDrivesBits)
{
    // What a block is given and the mode word that the drive must hold afterwards, when it held
    // 0x0343 before.
    struct Case {
        BrakeMode mode;
        MC_QV_BrakeControl_typ inputs;
        u16 sent;
    };
    // testSettings changes bit 9 alone: 0x0343 becomes 0x0143. modeWord builds the word anew but
    // keeps the drive's bit 9, so with all inverse inputs and Bit7 it gives 0x80 | 0x200 = 0x280.
    // everything takes bit 9 from the input too: 0x01 | 0x8 | 0x40 | 0x10 = 0x59. Bits 1, 2, 3 and
    // 6 are set unless their inverse input is true, hence 0x2 | 0x4 | 0x20 | 0x200 = 0x226 in the
    // last case.
    const Case cases[] = {
        {BrakeMode::testSettings, {.Bit9 = false}, driveModeWord},
        {BrakeMode::modeWord, {.ModeLow = 0x01, .ModeHigh = 0x80}, 0x8001 | bit9 | 0x2 | 0x4 | 0x8 | 0x40},
        {BrakeMode::modeWord,
         {.Bit1Inverse = true, .Bit2Inverse = true, .Bit3Inverse = true, .Bit6Inverse = true, .Bit7 = true},
         0x280},
        {BrakeMode::everything, {.ModeLow = 0x01, .Bit1Inverse = true, .Bit2Inverse = true, .Bit4 = true}, 0x59},
        {BrakeMode::everything, {.Bit9 = true, .Bit3Inverse = true, .Bit6Inverse = true, .Bit5 = true}, 0x226},
    };
    switchOff();
    for (const Case& each : cases) {
        SCOPED_TRACE(raw(each.mode));
        // Set anew each round, with bit 9 on. From a word without it, keeping and clearing the bit
        // would look the same.
        drive.setValue(ParId::brakeMode, driveModeWord | bit9);
        auto& block = machine.block(MC_QV_BrakeControl, each.inputs);
        block.Axis = &axis;
        block.Mode = each.mode;
        block.FilterTime = 7;
        drive.clearLog();
        EXPECT_EQ(machine.execute(block), done);
        EXPECT_EQ(drive.number(ParId::brakeMode), each.sent);
        // The filter time belongs to the mode word: it is sent in the two modes that rebuild the
        // word, and testSettings leaves the drive's own.
        EXPECT_EQ(drive.writesOf(ParId::brakeMonitorFilterTime).size(), each.mode == BrakeMode::testSettings ? 0 : 1);
    }
}

TEST_F(Brake, RefusesBadInputBeforeItWaitsForTheAxis)
{
    struct Case {
        MC_QV_BrakeControl_typ inputs;
        Error error;
    };
    // NaN compares false with everything, so a plain test for a negative value would let it
    // through.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // The last case has valid inputs and fails on the state alone, as the mode word may not be
    // changed with the controller on. 0.0005 s is too short, while 0.0008 s is accepted further
    // down.
    const Case cases[] = {
        {{.Mode = BrakeMode{3}}, Error::invalidInput},
        {{.Mode = BrakeMode::testSettings, .TestDuration = 0.0005F}, Error::invalidInput},
        {{.Mode = BrakeMode::testSettings, .TestTorque = -1}, Error::invalidInput},
        {{.Mode = BrakeMode::settingsAndTest, .PositionErrorLimit = -1}, Error::invalidInput},
        {{.Mode = BrakeMode::testSettings, .TestTorque = nan}, Error::invalidInput},
        {{.Mode = BrakeMode::testSettings, .PositionErrorLimit = nan}, Error::invalidInput},
        {{.Mode = BrakeMode::modeWord}, Error::wrongState},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(raw(each.inputs.Mode));
        auto& block = machine.block(MC_QV_BrakeControl, each.inputs);
        block.Axis = &axis;
        expectRefusal(block, each.error);
    }
    recordOf(axis)->state_word = AxisState::errorStop;
    expectRefusal(machine.block(MC_QV_BrakeControl, {.Axis = &axis, .Mode = BrakeMode::apply}), Error::wrongState);
    recordOf(axis)->state_word = AxisState::standstill;

    // The limit is divided by the encoder units and the error by the revolutions, so with zeros
    // neither can be converted, and a mode that tests is refused.
    axis.encoder.units = axis.encoder.revolutions = 0;
    expectRefusal(machine.block(MC_QV_BrakeControl, {.Axis = &axis, .Mode = BrakeMode::test}), Error::invalidInput);
    auto& apply = machine.block(MC_QV_BrakeControl, {.Axis = &axis, .Mode = BrakeMode::apply});
    EXPECT_EQ(machine.execute(apply), done) << "converts nothing";
    EXPECT_EQ(apply.PositionError, 0);
    axis.encoder.units = 1000;
    axis.encoder.revolutions = 1;

    // A test needs the controller on, the opposite of what the mode word needs.
    switchOff();
    expectRefusal(machine.block(MC_QV_BrakeControl, {.Axis = &axis, .Mode = BrakeMode::test}), Error::wrongState);
}

TEST_F(Brake, TakesTheShortestDurationAndSendsADefaultForNone)
{
    auto& block = test(0.0008F);
    // Sends the settings without starting a test, so the durations can be tried one after the
    // other.
    block.Mode = BrakeMode::testSettings;
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_EQ(drive.number(ParId::brakeTestDuration), 0.0008F);
    // Zero counts as not given and is no error, unlike 0.0005 s: the drive gets 0.1 s.
    block.TestDuration = 0;
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_EQ(drive.number(ParId::brakeTestDuration), 0.1F);
}

TEST_F(Brake, StatusShowsWhetherTheBrakeIsReleased)
{
    auto& block = machine.block(MC_QV_BrakeControl, {.Axis = &axis, .Mode = BrakeMode::status});
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_TRUE(block.BrakeStatus);
    EXPECT_EQ(machine.release(block), idle);
    // The output goes with the release, so false without Done says nothing about the brake.
    EXPECT_FALSE(block.BrakeStatus);
    switchOff();
    EXPECT_EQ(machine.execute(block), done);
    // False together with Done does mean applied: the switch-off has closed the brake.
    EXPECT_FALSE(block.BrakeStatus);
}

TEST_F(Brake, ThePowerStageTestGetsTheMaskOfItsInputs)
{
    // Each input sets the bit of its number: Test0 gives 0x001 and Test9 gives 0x200, together
    // 0x201.
    auto& block = machine.block(MC_QV_ConfigPowerStageCheck, {.Axis = &axis, .Test0 = true, .Test9 = true});
    expectRefusal(block, Error::wrongState);
    switchOff();
    drive.clearLog();
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::motorTestMode, u32{0x201})));

    // Without once, the refusal stays in force for every later write of this parameter.
    drive.refuse(ParId::motorTestMode);
    block.Test3 = true;
    EXPECT_EQ(machine.execute(block), Error::listTransferFailed);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// Product types 0, 2 and 129 have no brake test, and a ZWI drive (128) tests none.
TEST(BrakeOnEveryInterface, FollowsTheRulesOfItsDrive)
{
    McMachine machine{mixedMachine()};
    VRD7AXIS_typ& simulated = machine.readyAxis("Simulated");
    // Even the status, which changes nothing at the drive, is refused on this interface.
    EXPECT_EQ(machine.execute(MC_QV_BrakeControl, {.Axis = &simulated, .Mode = BrakeMode::status}),
              Error::wrongAxisType);
    VRD7AXIS_typ& zwi = machine.readyAxis("Zwi");
    EXPECT_EQ(zwi.hardware.product_type, 128);
    // Refused for their mode and not for the axis type, since the status of the same axis can be
    // read.
    for (const BrakeMode mode : {BrakeMode::testSettings, BrakeMode::test, BrakeMode::settingsAndTest})
        EXPECT_EQ(machine.execute(MC_QV_BrakeControl, {.Axis = &zwi, .Mode = mode}), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_QV_BrakeControl, {.Axis = &zwi, .Mode = BrakeMode::status}), done);

    machine.power(zwi).Enable = false;
    ASSERT_TRUE(machine.runUntil([&zwi] { return stateOf(zwi) == AxisState::disabled; }));
    Drive& drive = driveOf(machine, "Zwi");
    drive.clearLog();
    EXPECT_EQ(machine.execute(MC_QV_BrakeControl, {.Axis = &zwi,
                                                   .Mode = BrakeMode::modeWord,
                                                   .ModeLow = 0x01,
                                                   .Bit1Inverse = true,
                                                   .Bit2Inverse = true,
                                                   .Bit3Inverse = true,
                                                   .Bit6Inverse = true,
                                                   .Bit7 = true,
                                                   .Bit4 = true,
                                                   .Bit5 = true,
                                                   .FilterTime = 7}),
              done);
    // Bits 2, 3 and 6 are set although their inverse inputs are true, while bit 1 follows its
    // input and stays clear. Bits 4, 5 and 7 are dropped, which leaves 0x4D. A single write also
    // means that the filter time is not sent.
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::brakeMode, 0x01 | 0x4 | 0x8 | 0x40)));
    EXPECT_EQ(machine.execute(MC_QV_ConfigPowerStageCheck, {.Axis = &zwi, .Test0 = true}), Error::wrongAxisType);
    // Switching the brake by hand works here as on the other drives; what is missing is the tests.
    EXPECT_EQ(machine.execute(MC_QV_BrakeOperation, {.Axis = &zwi, .Command = BrakeCommand::release}), done);
    EXPECT_TRUE(drive.channel().unit<HoldingBrake>().isReleased());
}

TEST(BrakeBlocks, TestTheirInputsBeforeTheDriveHasBooted)
{
    McMachine machine{drivesWithAxes({{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}})};
    // Starts the machine without waiting for the drives, so the blocks below meet an axis that is
    // not ready.
    machine.start();
    VRD7AXIS_typ& axis = machine.axis("Axis");
    // Before the boot even the real axis is refused as the wrong type, and the block does not wait
    // for it to come up.
    EXPECT_EQ(machine.execute(MC_QV_BrakeControl, {.Axis = &axis, .Mode = BrakeMode::status}), Error::wrongAxisType);
    EXPECT_EQ(machine.execute(MC_QV_ConfigPowerStageCheck, {.Axis = &axis}), Error::wrongState);
    // This block behaves differently: with valid inputs it stays busy until the axis is there and
    // then does its work.
    auto& operation = machine.block(MC_QV_BrakeOperation, {.Axis = &axis, .Command = BrakeCommand::release});
    EXPECT_EQ(machine.trigger(operation), busy) << "waits for the axis";
    // Allows a minute, since the boot of the drive falls into this wait.
    EXPECT_EQ(machine.await(operation, 60s), done);

    // Ready this time, so the refusals below come from the type of the axis and not from the boot.
    VRD7AXIS_typ& virtualAxis = machine.readyAxis("Virtual");
    EXPECT_EQ(machine.execute(MC_QV_BrakeOperation, {.Axis = &virtualAxis}), Error::wrongAxisType);
    EXPECT_EQ(machine.execute(MC_QV_BrakeControl, {.Axis = &virtualAxis}), Error::wrongAxisType);
    EXPECT_EQ(machine.execute(MC_QV_ConfigPowerStageCheck, {.Axis = &virtualAxis}), Error::wrongAxisType);
}

} // namespace
} // namespace vrd7::host
