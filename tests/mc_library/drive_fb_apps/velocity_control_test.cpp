// MC_QV_VelocityControl against the drive model's speed control, VAR and ARITH instances and monitor data.
#include "tests/mc_library/drive_fb_apps/fixture.h"
#include "tests/nc_manager/zwi/fixture.h"
#include "tests/support/manager_view.h"

namespace vrd7::host {
namespace {

const ParId variable[] = {firstInstance(ParId::var0F32), firstInstance(ParId::var1F32), firstInstance(ParId::var2F32)};

// The drive's own settings, which the block saves and gives back.
constexpr f64 ownGain = 0.25;
constexpr f64 ownIntegralTime = 0.004;
constexpr f64 ownPredictionTime = 0.0008;

struct VelocityControlTest : LimiterTest {
    explicit VelocityControlTest(bool inverse = false) : LimiterTest{inverse}
    {
        drive.setValue(ParId::speedGain, ownGain);
        drive.setValue(ParId::speedIntegralTime, ownIntegralTime);
        drive.setValue(ParId::predictionTime, ownPredictionTime);
        drive.setValue(ParId::actualPositionSource, Value::of(ParId::encoder1Position));
    }

    MC_QV_VelocityControl_typ& control(MC_QV_VelocityControl_typ inputs = {.Velocity = 20, .Mode = 32})
    {
        inputs.Axis = &axis;
        if (inputs.Acceleration == 0)
            inputs.Acceleration = inputs.Deceleration = 4000;
        return machine.block(MC_QV_VelocityControl, inputs);
    }

    void expectOwnSettings()
    {
        EXPECT_DOUBLE_EQ(drive.number(ParId::speedGain), ownGain);
        EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::speedIntegralTime)), static_cast<f32>(ownIntegralTime));
        EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::predictionTime)), static_cast<f32>(ownPredictionTime));
        EXPECT_EQ(drive.value(ParId::actualPositionSource).as<ParId>(), ParId::encoder1Position);
        EXPECT_EQ(drive.value(ParId::currentFilter3Type).as<u16>(), 0);
        EXPECT_THAT(monitorSources(), ElementsAre(ParId::setPosition, ParId::setSpeed));
    }

    // Active shows until the drive has its settings back.
    void end(MC_QV_VelocityControl_typ& block)
    {
        machine.release(block);
        EXPECT_EQ(machine.await(block, 2s), idle);
        EXPECT_FALSE(block.Active);
    }

    std::vector<ParId> monitorSources()
    {
        std::vector<ParId> sources;
        for (u8 index : {0, 1}) {
            drive.command(write(ParId::monitorSlot, index));
            sources.push_back(drive.value(ParId::monitorParId).as<ParId>());
        }
        return sources;
    }
};

TEST_F(VelocityControlTest, FollowsTheSetSpeedAndGivesTheDriveItsSettingsBack)
{
    auto& block = control();
    enable(block);
    EXPECT_EQ(stateOf(axis), AxisState::velocityControl);
    EXPECT_EQ(drive.value(ParId::cyclicSpeedSource).as<ParId>(), variable[0]);
    EXPECT_EQ(drive.value(ParId::additiveSpeedSource).as<ParId>(), variable[1]);
    EXPECT_EQ(drive.value(ParId::currentFilter3Type).as<u16>(), 8);
    EXPECT_EQ(drive.value(ParId::currentFilter3C0Source).as<ParId>(), variable[2]);
    EXPECT_EQ(drive.value(ParId::currentFilter3C1Source).as<ParId>(), ParId::motorPeakTorque);
    EXPECT_EQ(drive.value(ParId::actualPositionSource).as<ParId>(), ParId::setPosition);
    EXPECT_THAT(monitorSources(), ElementsAre(ParId::encoder1Position, firstInstance(ParId::arithResultF32)));
    // 3 motor revolutions for 4096 drive units: the ARITH turns the actual speed back into drive units.
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(firstInstance(ParId::arithFactor1))), 4096.0F / 3.0F);

    machine.runFor(200ms);
    EXPECT_FLOAT_EQ(driveAxis().speed(), 200); // 20 units/s, 10 drive units a unit
    block.Velocity = -5;
    machine.runFor(200ms);
    EXPECT_FLOAT_EQ(driveAxis().speed(), -50);
    EXPECT_TRUE(block.Active);

    end(block);
    EXPECT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    expectOwnSettings();
    EXPECT_EQ(recordOf(axis)->pending_state, AxisState::notInitialised);
}

TEST_F(VelocityControlTest, BadInputChangesNothing)
{
    for (MC_QV_VelocityControl_typ inputs : {MC_QV_VelocityControl_typ{.Velocity = 20, .Mode = 33},
                                             MC_QV_VelocityControl_typ{.Velocity = NAN, .Mode = 32},
                                             {.Velocity = 20, .Mode = 32, .Acceleration = INFINITY, .Deceleration = 9},
                                             {.Velocity = 20, .Mode = 32, .Acceleration = 9, .Deceleration = 1e38F},
                                             {.Velocity = 20,
                                             .Mode = 32,
                                             .Acceleration = 9,
                                             .Deceleration = 9,
                                             .SpeedControllerGain = NAN,
                                             .WriteSpeedController = true}}) {
        auto& block = control(inputs);
        EXPECT_EQ(machine.trigger(block), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_EQ(recordOf(axis)->pending_state, AxisState::notInitialised);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(block);
    }
}

// Either word of the scaling 0 would make the additive speed, or the factor that turns the speed back, infinite.
TEST_F(VelocityControlTest, AScalingOf0IsRefusedBeforeAnythingIsSent)
{
    const auto units = axis.encoder.units;
    const auto revolutions = axis.encoder.revolutions;
    for (const bool unitsAre0 : {true, false}) {
        axis.encoder.units = unitsAre0 ? 0 : units;
        axis.encoder.revolutions = unitsAre0 ? revolutions : 0;
        auto& block = control();
        EXPECT_EQ(machine.trigger(block), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_EQ(recordOf(axis)->pending_state, AxisState::notInitialised);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(block);
    }
}

TEST_F(VelocityControlTest, OneBlockAChannelAndTheNextOnceItHasEnded)
{
    auto& first = control();
    auto& second = control();
    enable(first);
    EXPECT_EQ(machine.trigger(second), Error::instanceAlreadyActive);
    machine.release(second);
    end(first);
    enable(second);
    end(second);
    expectOwnSettings();
}

TEST_F(VelocityControlTest, AFailedListAfterTheReadEndsThroughTheRestoreWithItsError)
{
    auto& block = control();
    drive.refuse(ParId::additiveSpeedSource);
    machine.trigger(block);
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    expectOwnSettings();
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(recordOf(axis)->pending_state, AxisState::notInitialised);
}

TEST_F(VelocityControlTest, SwitchedOffItEndsAsAbortedWithTheSettingsBack)
{
    auto& block = control();
    enable(block);
    machine.power(axis).Enable = false;
    EXPECT_EQ(machine.await(block), aborted);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    expectOwnSettings();
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
}

TEST_F(VelocityControlTest, EnableBackBeforeTheAxisStandsStartsAgainWithoutRestore)
{
    auto& block = control({.Velocity = 20, .Mode = 32, .Acceleration = 100, .Deceleration = 100});
    enable(block);
    machine.runFor(300ms);
    drive.clearLog();
    machine.release(block);
    machine.runFor(50ms);
    ASSERT_TRUE(driveAxis().isMoving());
    block.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.Active && driveAxis().speed() == 200; }, 1s));
    EXPECT_THAT(drive.writesOf(ParId::speedGain), IsEmpty());
    EXPECT_EQ(stateOf(axis), AxisState::velocityControl);
    end(block);
    expectOwnSettings();
}

// A read list that fails has saved nothing: there is nothing to restore, and the failure shows as such.
TEST_F(VelocityControlTest, AFailedReadEndsWithItsErrorAndWritesNothing)
{
    auto& block = control();
    drive.refuse(ParId::predictionTime);
    machine.trigger(block);
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_EQ(recordOf(axis)->pending_state, AxisState::notInitialised);
}

TEST_F(VelocityControlTest, TheSpeedControllerIsWrittenOnceForEachRisingEdge)
{
    auto& block =
        control({.Velocity = 20, .Mode = 32, .SpeedControllerGain = 0.5F, .SpeedControllerIntegralTime = 0.01F});
    enable(block);
    drive.clearLog();
    block.WriteSpeedController = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.SpeedControllerWritten; }, 1s));
    machine.runFor(100ms);
    EXPECT_TRUE(block.SpeedControllerWritten);
    EXPECT_THAT(drive.writesOf(ParId::speedGain), ElementsAre(write(ParId::speedGain, 0.5F)));
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::speedIntegralTime)), 0.01F);

    block.WriteSpeedController = false;
    machine.runCycles(2);
    EXPECT_FALSE(block.SpeedControllerWritten);
    end(block);
    expectOwnSettings();

    // A value that is not finite never reaches the speed controller.
    enable(block);
    block.SpeedControllerIntegralTime = INFINITY;
    block.WriteSpeedController = true;
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    expectOwnSettings();
    for (const Write& written : drive.writesOf(ParId::speedIntegralTime))
        EXPECT_TRUE(std::isfinite(written.number()));
}

// The block gives the set-current filter 3 and the controllers their settings back first, and only then the monitor
// data their standard sources, however it ends; the channel's set-up after a lost drive has its own order.
struct InverseVelocityControlTest : VelocityControlTest {
    InverseVelocityControlTest() : VelocityControlTest{true} {}
};

TEST_F(InverseVelocityControlTest, RestoresTheControllerBeforeTheMonitorData)
{
    const std::vector<Write> restore = {write(ParId::currentFilter3Type, 0),
                                        write(ParId::currentFilter3C0Source, Value::of(ParId::none)),
                                        write(ParId::currentFilter3C1Source, Value::of(ParId::none)),
                                        write(ParId::speedGain, ownGain),
                                        write(ParId::speedIntegralTime, ownIntegralTime),
                                        write(ParId::predictionTime, ownPredictionTime),
                                        write(ParId::actualPositionSource, Value::of(ParId::encoder1Position)),
                                        write(ParId::monitorSlot, 0),
                                        write(ParId::monitorParId, Value::of(ParId::setPosition)),
                                        write(ParId::monitorSlot, 1),
                                        write(ParId::monitorParId, Value::of(ParId::setSpeed))};
    struct Case {
        const char* what;
        void (*end)(MC_QV_VelocityControl_typ&);
        Outcome outcome;
    };
    const Case cases[] = {
        {"Enable FALSE", [](MC_QV_VelocityControl_typ& block) { block.Enable = false; }, idle},
        {"Mode changed", [](MC_QV_VelocityControl_typ& block) { block.Mode = 32; }, Error::inputChangedWhileEnabled}};
    for (const Case& given : cases) {
        SCOPED_TRACE(given.what);
        auto& block = control({.Velocity = 20, .TorqueLimit = 2, .Mode = 40});
        enable(block);
        machine.runFor(100ms);
        drive.clearLog();
        given.end(block);
        EXPECT_EQ(machine.await(block, 2s), given.outcome);
        EXPECT_FALSE(driveAxis().isMoving());
        std::vector<Write> restored;
        for (const Write& written : drive.writes())
            if (std::ranges::find(restore, written.parId, &Write::parId) != restore.end())
                restored.push_back(written);
        EXPECT_EQ(restored, restore);
        machine.release(block);
        EXPECT_EQ(machine.await(block), idle);
    }
}

TEST_F(VelocityControlTest, AModeChangedWhileActiveEndsThroughTheRestore)
{
    auto& block = control();
    enable(block);
    block.Mode = 40;
    EXPECT_EQ(machine.await(block), Error::inputChangedWhileEnabled);
    EXPECT_FALSE(driveAxis().isMoving());
    expectOwnSettings();
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// The speed controller's additive set value stays linked to the VAR instance after the end: the block's additive speed
// must be 0 there, from the start of the stop on, on every way out.
TEST_F(VelocityControlTest, TheAdditiveSpeedIsZeroOnceTheBlockLeaves)
{
    for (const bool byError : {false, true}) {
        auto& block = control({.Velocity = 20, .AdditiveVelocity = 3, .Mode = 32});
        enable(block);
        machine.runFor(50ms);
        ASSERT_FLOAT_EQ(static_cast<f32>(drive.number(variable[1])), 30.0F * 3.0F / 4096.0F) << byError;
        if (byError) {
            block.Mode = 40;
            EXPECT_EQ(machine.await(block), Error::inputChangedWhileEnabled);
            machine.release(block);
        } else {
            end(block);
        }
        machine.runFor(50ms);
        EXPECT_EQ(drive.number(variable[1]), 0) << byError;
        EXPECT_EQ(drive.value(ParId::additiveSpeedSource).as<ParId>(), variable[1]);
    }
}

// The Axis input changes while the start list is under way: the block waits for the list's end, then stops the axis it
// has started and gives the drive its settings back.
TEST_F(VelocityControlTest, AnAxisChangedDuringTheStartListEndsOnlyAfterTheList)
{
    auto& block = control();
    drive.delay(Requests{ParId::startCyclicSpeed}.once(), 10ms);
    machine.trigger(block);
    // The start list is under way once it has switched the filter on.
    ASSERT_TRUE(machine.runUntil([&] { return drive.value(ParId::currentFilter3Type).as<u16>() == 8; }, 1s));
    VRD7AXIS_typ other{};
    block.Axis = &other;
    EXPECT_EQ(machine.await(block, 2s), Error::axisChanged);
    block.Axis = &axis;
    EXPECT_FALSE(driveAxis().isMoving());
    expectOwnSettings();
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    machine.release(block);
}

// The drive answers the start too late, and the list fails although the drive has started: the block stops the axis.
TEST_F(VelocityControlTest, AStartListThatFailsLateEndsWithTheAxisStanding)
{
    auto& block = control();
    drive.delay(Requests{ParId::startCyclicSpeed}.once(), 50ms);
    machine.trigger(block);
    EXPECT_EQ(machine.await(block, 2s), Error::invalidInput);
    machine.runFor(200ms);
    EXPECT_FALSE(driveAxis().isMoving());
    expectOwnSettings();
    machine.release(block);
}

// A simulated drive has the speed control only as the complete simulation.
TEST(VelocityControlOnASimulatedDrive, NeedsTheCompleteSimulation)
{
    McMachine machine{mixedMachine()};
    VRD7AXIS_typ& simulated = machine.readyAxis("Simulated");
    const MC_QV_VelocityControl_typ inputs{.Axis = &simulated, .Mode = 32, .Acceleration = 9, .Deceleration = 9};
    simulated.simulation.mode = 1;
    auto& block = machine.block(MC_QV_VelocityControl, inputs);
    EXPECT_EQ(machine.trigger(block), Error::wrongAxisType);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    EXPECT_EQ(recordOf(simulated)->pending_state, AxisState::notInitialised);
}

// The drive that comes back gets its own settings from the channel's set-up.
TEST_F(VelocityControlTest, ALostDriveGetsItsSettingsBackWhenItReturns)
{
    auto& block = control();
    enable(block);
    drive.unplug();
    EXPECT_EQ(machine.await(block), Error::communicationLost);
    EXPECT_TRUE(recordOf(axis).channel().telegram.vc_request);
    drive.plugIn();
    ASSERT_TRUE(machine.runUntil([&] { return !recordOf(axis).channel().telegram.vc_request; }, 10s));
    expectOwnSettings();
    machine.release(block);
}

// The lists go as the manager's parameter-list actions that admit the library's own ParIDs. The instance and the
// configuration lists change what the movement runs on: they hold the axis' movement slot while they run.
TEST_F(VelocityControlTest, TheSetUpListsGoAsTheirActionsAndTheWriteListsAsMovements)
{
    struct Case {
        ParId delayed;
        u16 action;
        bool movement;
    };
    for (const Case& list : {Case{ParId::predictionTime, ncGET_PAR | ncRESERVED_PAR_IDS, false},
                             Case{ParId::createInstance, ncINIT | ncRESERVED_PAR_IDS, true},
                             Case{ParId::cyclicSpeedSource, ncINIT | ncRESERVED_PAR_IDS, true}}) {
        drive.delay(Requests{list.delayed}.once(), 20ms);
        auto& block = control();
        machine.trigger(block);
        ASSERT_TRUE(machine.runUntil([&] { return objectOf(axis).cmd.value == list.action; }, 1s)) << raw(list.delayed);
        machine.runFor(10ms);
        EXPECT_EQ(objectOf(axis).cmd.value, list.action) << raw(list.delayed);
        const AxisMove shown = list.movement ? AxisMove{MoveMode::list, list.action} : AxisMove{MoveMode::none, 0};
        EXPECT_EQ(axis.move, shown) << raw(list.delayed);
        ASSERT_TRUE(machine.runUntil([&] { return block.Active; }, 1s)) << raw(list.delayed);
        end(block);
        expectOwnSettings();
        drive.behave();
    }
}

// The controller is switched off while the instance list runs: the list never ends the set-up, and the block ends as
// aborted with the drive's settings back.
TEST_F(VelocityControlTest, SwitchedOffDuringTheInstanceListItEndsAsAborted)
{
    drive.delay(Requests{ParId::createInstance}.once(), 20ms);
    auto& block = control();
    machine.trigger(block);
    ASSERT_TRUE(machine.runUntil([&] { return axis.move.move_mode == MoveMode::list; }, 1s));
    machine.power(axis).Enable = false;
    EXPECT_EQ(machine.await(block, 2s), aborted);
    EXPECT_THAT(drive.writesOf(ParId::startCyclicSpeed), IsEmpty());
    expectOwnSettings();
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    EXPECT_NE(recordOf(axis)->pending_state, AxisState::velocityControl);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    machine.release(block);
}

// Ramps of 0.1 or less take the limits that the axis' limit source names; without one they are bad input, whatever
// stop configuration the axis has.
TEST_F(VelocityControlTest, RampsNotGivenTakeTheLimitsOfTheLimitSource)
{
    axis.basis_move.dynamics = {40960, 81920, 111000, 222000, 333000, 444000};
    recordOf(axis)->plcopen.stop_index = 0;
    auto& refused = control({.Velocity = 20, .Mode = 32, .Acceleration = 0.05F, .Deceleration = 300});
    EXPECT_EQ(machine.trigger(refused), Error::invalidInput);
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(refused);

    struct Case {
        mc::DynOption source;
        f32 acceleration, deceleration;
        std::array<f64, 4> ramps; // acceleration and deceleration positive, then negative
    };
    for (const Case& run : {Case{mc::DynOption::limits, 0.05F, 300, {409600, 3000, 600000, 3000}},
                            Case{mc::DynOption::basisMove, 0.1F, 0, {111000, 222000, 333000, 444000}},
                            Case{mc::DynOption::basisMove, 200, 0.05F, {2000, 222000, 2000, 444000}}}) {
        recordOf(axis)->plcopen.dyn_option = run.source;
        auto& block =
            control({.Velocity = 20, .Mode = 32, .Acceleration = run.acceleration, .Deceleration = run.deceleration});
        enable(block);
        EXPECT_THAT((std::array{drive.number(ParId::moveAccelPos), drive.number(ParId::moveDecelPos),
                                drive.number(ParId::moveAccelNeg), drive.number(ParId::moveDecelNeg)}),
                    ElementsAreArray(run.ramps))
            << raw(run.source) << " " << run.acceleration;
        end(block);
    }
}

// Enable falls with a new deceleration: the stop takes it. One that is not finite is bad input, and the block still
// stops the axis and gives the drive its settings back.
TEST_F(VelocityControlTest, TheStopTakesTheDecelerationGivenWithEnableFalling)
{
    for (const f32 deceleration : {100.0F, NAN}) {
        auto& block = control();
        enable(block);
        machine.runFor(100ms);
        drive.clearLog();
        block.Deceleration = deceleration;
        machine.release(block);
        const Outcome expected = std::isfinite(deceleration) ? idle : Error::invalidInput;
        EXPECT_EQ(machine.await(block, 2s), expected) << deceleration;
        // 4000 units/s² from the start, 10 drive units a unit.
        const f32 taken = std::isfinite(deceleration) ? deceleration * 10 : 40000.0F;
        EXPECT_THAT(drive.writesOf(ParId::stopWithDecel), ElementsAre(write(ParId::stopWithDecel, taken)));
        EXPECT_FALSE(driveAxis().isMoving());
        expectOwnSettings();
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        machine.release(block);
        EXPECT_EQ(machine.await(block), idle);
    }
}

// The controller is switched off while the axis runs fast: the position controller keeps its source until the
// quickstop has brought the axis to rest.
TEST_F(VelocityControlTest, SwitchedOffTheRestoreWaitsForTheQuickstop)
{
    auto& block = control({.Velocity = 4000, .Mode = 32, .Acceleration = 40000, .Deceleration = 40000});
    enable(block);
    ASSERT_TRUE(machine.runUntil([&] { return driveAxis().speed() == 40000; }, 2s));
    drive.clearLog();
    machine.power(axis).Enable = false;
    bool movingAtRestore = false;
    ASSERT_TRUE(machine.runUntil(
        [&] {
            movingAtRestore = driveAxis().isMoving();
            return !drive.writesOf(ParId::actualPositionSource).empty();
        },
        2s));
    EXPECT_FALSE(movingAtRestore);
    EXPECT_EQ(machine.await(block), aborted);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    expectOwnSettings();
    machine.release(block);
}

} // namespace
} // namespace vrd7::host
