// MC_QV_TorqueControl against the drive model's torque control, event start and BIT instances.
#include "host/drive/units/torque_control.h"
#include "tests/mc_library/drive_fb_apps/fixture.h"

namespace vrd7::host {
namespace {

// A plain drive parameter that stands for the event.
constexpr ParId eventValue = ParId::tuneOptions;

// 10 drive units a unit, 3 motor revolutions for 4096 drive units: 409.6 units/s are 3 revolutions/s.
struct QvTorqueTest : AxisTest {
    explicit QvTorqueTest(bool inverse = false) : AxisTest{motorAxis(inverse)} {}

    MC_QV_TorqueControl_typ& control(MC_QV_TorqueControl_typ inputs = {})
    {
        inputs.Axis = &axis;
        if (inputs.VelocityUpperLimit == 0 && inputs.VelocityLowerLimit == 0) {
            inputs.VelocityUpperLimit = 409.6F;
            inputs.VelocityLowerLimit = -409.6F;
        }
        if (inputs.Torque == 0)
            inputs.Torque = 2;
        return machine.block(MC_QV_TorqueControl, inputs);
    }

    TorqueControl& model() { return drive.channel().unit<TorqueControl>(); }

    void enableUntil(MC_QV_TorqueControl_typ& block, bool MC_QV_TorqueControl_typ::*output)
    {
        drive.clearLog();
        block.Enable = true;
        ASSERT_TRUE(machine.runUntil([&] { return block.*output; }, 1s)) << drive.logText();
    }

    // The list that ends torque control: the acceleration limit, by default the axis' 409600 drive units/s^2, as the
    // deceleration of the end, the start disarmed, the end, and the axis' own decelerations again.
    static std::vector<Write> stopList(f64 ramp = 409600)
    {
        return {write(ParId::enableDecelPos, ramp),     write(ParId::enableDecelNeg, ramp),
                write(ParId::eventStartMode, 0),        write(ParId::torqueControlCommand, 259),
                write(ParId::enableDecelPos, 500000.0), write(ParId::enableDecelNeg, 700000.0)};
    }

    void expectEnded()
    {
        EXPECT_FALSE(model().isActive());
        EXPECT_EQ(drive.number(ParId::eventStartStatus), 0);
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }

    std::vector<Write> torqueWrites() const
    {
        std::vector<Write> writes;
        for (const Write& written : drive.writes())
            if (!isReserved(written.parId) && written.parId != ParId::createInstance &&
                !mc::isAnyOf(written.parId, ParId::cyclicReadGroup, ParId::cyclicReadSlot, ParId::cyclicReadParId))
                writes.push_back(written);
        return writes;
    }
};

struct InverseQvTorqueTest : QvTorqueTest {
    InverseQvTorqueTest() : QvTorqueTest{true} {}
};

TEST_F(QvTorqueTest, StartsAtEnablingWithStartAndEndsWhenEnableFalls)
{
    auto& block = control({.Acceleration = 409.6F, .Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::InTorque);
    EXPECT_THAT(torqueWrites(),
                ElementsAre(write(ParId::torqueControlSource, 1382), write(ParId::torqueControlSetTorque, 2.0),
                            write(ParId::torqueControlRamp, 1e37), write(ParId::torqueControlLowerSpeed, -3.0),
                            write(ParId::torqueControlUpperSpeed, 3.0), write(ParId::torqueControlAccel, 3.0),
                            write(ParId::enableDecelPos, 500000.0), write(ParId::enableDecelNeg, 700000.0),
                            write(ParId::torqueControlCommand, 258)));
    EXPECT_TRUE(model().isActive());
    EXPECT_TRUE(block.Active && block.Busy && !block.StartReady);
    EXPECT_EQ(stateOf(axis), AxisState::torqueControl);

    drive.clearLog();
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    EXPECT_THAT(torqueWrites(), ElementsAreArray(stopList(4096)));
    expectEnded();
}

TEST_F(QvTorqueTest, ARisingStartStartsItAndStartReadyShowsBefore)
{
    auto& block = control();
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    EXPECT_THAT(drive.writesOf(ParId::torqueControlCommand), IsEmpty());
    EXPECT_FALSE(block.Active);
    EXPECT_EQ(stateOf(axis), AxisState::torqueControl);
    block.Start = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.Active && block.InTorque; }, 1s));
    EXPECT_FALSE(block.StartReady);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    expectEnded();
}

// A stop comes and goes between two calls of the block, in every one of the calls of its set-up: the stop has ended
// what the drive was doing, and torque control must not start after it.
TEST_F(QvTorqueTest, AStopBetweenTwoCallsOfItsSetUpLeavesNoTorqueControl)
{
    for (u32 stopAfter = 1; stopAfter < 8; ++stopAfter) {
        SCOPED_TRACE(stopAfter);
        auto& block = machine.controller().make<MC_QV_TorqueControl_typ>();
        block = {.Axis = &axis, .Torque = 2, .VelocityUpperLimit = 409.6F, .VelocityLowerLimit = -409.6F};
        block.Enable = block.Start = true;
        const auto call = [&] {
            machine.controller().callAs(machine.ncTaskClass(), [&] { MC_QV_TorqueControl(&block); });
            machine.runFor(20ms);
        };
        for (u32 calls = 0; calls < stopAfter; ++calls)
            call();
        auto& stop = machine.block(MC_Stop, {.Axis = &axis});
        ASSERT_EQ(machine.execute(stop), done);
        machine.release(stop);
        for (u32 calls = 0; calls < 20 && block.Busy; ++calls)
            call();
        EXPECT_FALSE(block.Busy);
        EXPECT_FALSE(model().isActive());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        block.Enable = false;
        call();
        ASSERT_EQ(outcomeOf(block), idle);
    }
}

// The drive starts torque control by itself when the event value changes; the block disarms the start at its end.
TEST_F(QvTorqueTest, TheEventStartsItAndEnablingFalseDisarmsIt)
{
    auto& block = control({.StartEventParID = eventValue});
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    EXPECT_THAT(drive.writesOf(ParId::eventStartCommand), ElementsAre(write(ParId::eventStartCommand, 1380)));
    EXPECT_EQ(drive.number(ParId::eventStartStatus), 1);
    EXPECT_FALSE(model().isActive());

    drive.setValue(eventValue, 1);
    ASSERT_TRUE(machine.runUntil([&] { return block.Active; }, 1s));
    EXPECT_TRUE(model().isActive());
    EXPECT_EQ(drive.number(ParId::eventStartStatus), 0);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    expectEnded();

    // Armed again, and disarmed by Enable falling before any event: the event then starts nothing.
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    EXPECT_THAT(drive.writesOf(ParId::eventStartMode),
                ElementsAre(write(ParId::eventStartMode, 1), write(ParId::eventStartMode, 0)));
    drive.setValue(eventValue, 2);
    machine.runFor(100ms);
    expectEnded();
}

// Once the start is armed, an error ends by the stop list, so that no event can start torque control without a block.
TEST_F(QvTorqueTest, AnErrorOfAnArmedBlockDisarmsTheStartFirst)
{
    auto& block = control({.StartEventParID = eventValue});
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    drive.clearLog();
    block.TorqueRamp = -1;
    block.Update = true;
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    EXPECT_THAT(torqueWrites(), ElementsAreArray(stopList()));
    drive.setValue(eventValue, 1);
    machine.runFor(100ms);
    expectEnded();
}

// An update whose torque or limit is not finite ends active torque control with the stop list before the error shows.
TEST_F(QvTorqueTest, AnUpdateThatIsNotFiniteEndsTorqueControlFirst)
{
    for (const auto spoil : {+[](MC_QV_TorqueControl_typ& block) { block.Torque = NAN; },
                             +[](MC_QV_TorqueControl_typ& block) { block.VelocityUpperLimit = INFINITY; }}) {
        auto& block = control({.Start = true});
        enableUntil(block, &MC_QV_TorqueControl_typ::InTorque);
        drive.clearLog();
        spoil(block);
        block.Update = true;
        EXPECT_EQ(machine.await(block), Error::invalidInput);
        EXPECT_THAT(torqueWrites(), ElementsAreArray(stopList()));
        expectEnded();
        machine.release(block);
    }
}

// Waiting for its start, the block holds the axis in its torque control state: an error gives the axis back, too.
TEST_F(QvTorqueTest, AnErrorBeforeTheStartGivesTheAxisBack)
{
    auto& block = control();
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    EXPECT_EQ(stateOf(axis), AxisState::torqueControl);
    block.TorqueRamp = -1;
    block.Update = true;
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    expectEnded();
    machine.release(block);

    // So does Enable falling while an update waits for the list.
    block.TorqueRamp = 0;
    block.Update = false;
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    Ticket held{};
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(held));
    block.Update = true;
    machine.runCycles(3);
    block.Enable = false;
    machine.runCycles(3);
    recordOf(axis)->lockMcObjParArray.release(held);
    EXPECT_EQ(machine.await(block), idle);
    expectEnded();
}

TEST_F(QvTorqueTest, BadInputChangesNothing)
{
    const MC_QV_TorqueControl_typ cases[] = {
        {.TorqueRamp = -1},
        {.Mode = 6},
        {.Mode = 16},
        {.MaxTime = 3601},
        {.MaxTime = -1},
        {.Torque = NAN},
        {.VelocityUpperLimit = 1, .VelocityLowerLimit = 1},
        {.VelocityUpperLimit = INFINITY, .VelocityLowerLimit = 1},
    };
    for (const MC_QV_TorqueControl_typ& inputs : cases) {
        auto& block = control(inputs);
        EXPECT_EQ(machine.trigger(block), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(block);
    }
    // The axis' limits stand for the two inputs, which may then be equal.
    auto& block = control({.VelocityUpperLimit = 1, .VelocityLowerLimit = 1, .Mode = 2, .Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::Active);
    EXPECT_EQ(drive.number(ParId::torqueControlUpperSpeed), 30);  // 40960 drive units/s
    EXPECT_EQ(drive.number(ParId::torqueControlLowerSpeed), -60); // 81920
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
}

// A motor factor of 0, or a torque constant of 0, would make the narrowing infinite; a scaling of 0 the limits.
TEST_F(QvTorqueTest, ZeroFactorsAreRefusedBeforeAnythingIsSent)
{
    auto& block = control({.Mode = 4});
    EXPECT_EQ(machine.trigger(block), Error::internalError);
    machine.release(block);

    axis.limits.motor_factor = 1;
    drive.setValue(ParId::motorTorqueConstant, 0);
    EXPECT_EQ(machine.execute(block), Error::internalError);
    machine.release(block);

    axis.encoder.revolutions = 0;
    drive.clearLog();
    EXPECT_EQ(machine.trigger(block), Error::invalidInput);
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(block);
    EXPECT_THAT(drive.writesOf(ParId::torqueControlCommand), IsEmpty());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// The set torque calls for 1 revolution/s: each limit moves by that once, however long the list waits.
TEST_F(QvTorqueTest, TheSpeedLimitCalculationNarrowsTheLimitsOnce)
{
    axis.limits.motor_factor = 2;
    drive.setValue(ParId::motorTorqueConstant, 1.4142135F);
    auto& block = control({.Mode = 4 | 1, .Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::Active);
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::torqueControlUpperSpeed)), 2.0F);
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::torqueControlLowerSpeed)), -2.0F);

    // An update that waits for the list.
    Ticket held{};
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(held));
    drive.clearLog();
    block.Update = true;
    machine.runCycles(20);
    recordOf(axis)->lockMcObjParArray.release(held);
    ASSERT_TRUE(machine.runUntil([&] { return block.UpdateDone; }, 1s));
    EXPECT_THAT(torqueWrites(), IsEmpty());
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::torqueControlUpperSpeed)), 2.0F);

    block.Update = false;
    block.Mode = 1;
    machine.runCycles(1);
    block.Update = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.UpdateDone; }, 1s));
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::torqueControlUpperSpeed)), 3.0F);
    // Switching the calculation on again is a change that the block refuses; it ends torque control first.
    block.Update = false;
    block.Mode = 5;
    machine.runCycles(1);
    block.Update = true;
    EXPECT_EQ(machine.await(block), Error::inputChangedWhileEnabled);
    expectEnded();
}

// An update of the set torque: InTorque waits for status data newer than the change.
TEST_F(QvTorqueTest, AnUpdatedTorqueIsReachedOnlyByNewStatus)
{
    auto& block = control({.Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::InTorque);
    drive.clearLog();
    block.Torque = 3;
    block.Update = true;
    machine.runCycles(1);
    EXPECT_FALSE(block.InTorque);
    bool reachedBeforeNews = false;
    ASSERT_TRUE(machine.runUntil(
        [&] {
            reachedBeforeNews = reachedBeforeNews || (block.InTorque && drive.number(ParId::actualTorque) != 3);
            return block.UpdateDone && block.InTorque;
        },
        1s));
    EXPECT_FALSE(reachedBeforeNews);
    EXPECT_THAT(torqueWrites(), ElementsAre(write(ParId::torqueControlSetTorque, 3.0)));
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
}

TEST_F(QvTorqueTest, ASpeedLimitInForceTooLongEndsItWithItsError)
{
    auto& block = control({.Mode = 8, .MaxTime = 0, .Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::Active);
    model().speedLimited = true;
    EXPECT_EQ(machine.await(block), Error::maximumTimeExceeded);
    expectEnded();
}

// The stop list goes out again until the drive takes it; only then does the block end, with the kept error.
TEST_F(QvTorqueTest, ARefusedStopListIsSentAgainUntilItIsDone)
{
    auto& block = control({.Mode = 8, .MaxTime = 0, .Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::Active);
    drive.refuse(Requests{ParId::torqueControlCommand}.times(3));
    model().speedLimited = true;
    EXPECT_EQ(machine.await(block), Error::maximumTimeExceeded);
    EXPECT_EQ(drive.writesOf(ParId::torqueControlCommand).size(), 1U + 4U); // the start, and four ends
    expectEnded();
}

// Enabled without Start, the block ends the torque control of another block first, and waits for its start.
TEST_F(QvTorqueTest, EnabledInTorqueControlItEndsThatFirst)
{
    auto& earlier = machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 1, .Velocity = 409.6F});
    machine.trigger(earlier);
    ASSERT_TRUE(machine.runUntil([&] { return earlier.Active; }, 1s));
    auto& block = control();
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    const std::vector<Write> writes = torqueWrites();
    ASSERT_GE(writes.size(), 3U);
    EXPECT_THAT(std::vector(writes.begin(), writes.begin() + 3),
                ElementsAre(write(ParId::enableDecelPos, 409600.0), write(ParId::enableDecelNeg, 409600.0),
                            write(ParId::torqueControlCommand, 259)));
    EXPECT_THAT(drive.writesOf(ParId::enableDecelPos),
                ElementsAre(write(ParId::enableDecelPos, 409600.0), write(ParId::enableDecelPos, 500000.0)));
    EXPECT_THAT(drive.writesOf(ParId::torqueControlCommand), ElementsAre(write(ParId::torqueControlCommand, 259)));
    EXPECT_FALSE(model().isActive());
    EXPECT_EQ(machine.await(earlier), aborted);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    expectEnded();
}

// The status that the cyclic data carry until they are newer than the list speaks of the earlier torque control.
TEST_F(QvTorqueTest, TheEndedTorqueControlOfAnotherBlockDoesNotShowAsActive)
{
    auto& earlier = machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 1, .Velocity = 409.6F});
    machine.trigger(earlier);
    ASSERT_TRUE(machine.runUntil([&] { return earlier.Active; }, 1s));
    auto& block = control();
    block.Enable = true;
    bool shownActive = false;
    ASSERT_TRUE(machine.runUntil(
        [&] {
            shownActive = shownActive || block.Active;
            return block.StartReady;
        },
        1s));
    for (int cycle = 0; cycle < 20; ++cycle) {
        machine.runCycles(1);
        shownActive = shownActive || block.Active || !block.StartReady;
    }
    EXPECT_FALSE(shownActive);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
}

// The movement that takes the axis ends torque control: the block sends nothing more.
TEST_F(QvTorqueTest, TakenOverItEndsWithoutAList)
{
    auto& block = control({.Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::Active);
    drive.clearLog();
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 10)), done);
    EXPECT_EQ(machine.await(block), aborted);
    // The move's own list has ended torque control.
    EXPECT_THAT(drive.writesOf(ParId::torqueControlCommand), ElementsAre(write(ParId::torqueControlCommand, 259)));
    EXPECT_THAT(drive.writesOf(ParId::eventStartMode), IsEmpty());
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
}

// Until the axis learns that its drive has restarted, the shadows say that the drive has the block's values, and the
// set-up list is empty: the block shows the axis in its torque control at once. The drive is off or in its boot loader
// meanwhile, so neither that nor the start that follows reaches it; the axis learns when the network initialisation
// begins, and once the drive is back it has forgotten the shadows: the next enabling writes every value anew.
TEST_F(QvTorqueTest, EnabledWhileItsDriveRestartsItStartsNothingAndLaterWritesEveryValue)
{
    auto& block = control({.Acceleration = 409.6F});
    const std::vector<Write> setUp = {
        write(ParId::torqueControlSource, 1382),    write(ParId::torqueControlSetTorque, 2.0),
        write(ParId::torqueControlRamp, 1e37),      write(ParId::torqueControlLowerSpeed, -3.0),
        write(ParId::torqueControlUpperSpeed, 3.0), write(ParId::torqueControlAccel, 3.0),
        write(ParId::enableDecelPos, 500000.0),     write(ParId::enableDecelNeg, 700000.0)};
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    EXPECT_THAT(torqueWrites(), ElementsAreArray(setUp));
    machine.release(block);
    ASSERT_EQ(machine.await(block), idle);

    drive.powerCycle();
    drive.clearLog();
    block.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.StartReady; }, 1s));
    EXPECT_NE(axis.network.init, 0) << "the axis has not learnt of the restart";
    EXPECT_EQ(stateOf(axis), AxisState::torqueControl);
    block.Start = true;
    EXPECT_EQ(machine.await(block), Error::communicationLost);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
    machine.release(block);
    ASSERT_TRUE(machine.runUntil([this] { return axis.network.init != 0; }, 120s));
    machine.power(axis).Enable = false;
    machine.runCycles(2);
    ASSERT_EQ(machine.reset(axis), done);
    machine.readyAxis();
    EXPECT_THAT(drive.writesOf(ParId::torqueControlCommand), IsEmpty());
    EXPECT_FALSE(model().isActive());

    drive.clearLog();
    block.Start = false;
    enableUntil(block, &MC_QV_TorqueControl_typ::StartReady);
    EXPECT_THAT(torqueWrites(), ElementsAreArray(setUp));
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    expectEnded();
}

TEST_F(InverseQvTorqueTest, TurnsTheTorqueAndSwapsTheLimits)
{
    auto& block = control({.VelocityUpperLimit = 409.6F, .VelocityLowerLimit = -136.533F, .Start = true});
    enableUntil(block, &MC_QV_TorqueControl_typ::Active);
    EXPECT_EQ(drive.number(ParId::torqueControlSetTorque), -2);
    EXPECT_NEAR(drive.number(ParId::torqueControlUpperSpeed), 1.0, 1e-4);
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::torqueControlLowerSpeed)), -3.0);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
}

// A periodic real axis has torque control as a linear one; a virtual axis has none.
struct QvTorqueOnOtherAxes : AxisTest, testing::WithParamInterface<NcObjectType> {
    QvTorqueOnOtherAxes()
        : AxisTest{drivesWithAxes({{.name = "Axis",
                                    .type = GetParam(),
                                    .period = 3600,
                                    .units = 10,
                                    .parameters = [](VRD7AXIS_typ& parameters) {
                                        parameters.encoder = {.units = 4096, .revolutions = 3};
                                    }}})}
    {
    }
};

TEST_P(QvTorqueOnOtherAxes, StartsOnARealAxisAlone)
{
    auto& block = machine.block(
        MC_QV_TorqueControl,
        {.Axis = &axis, .Torque = 2, .VelocityUpperLimit = 409.6F, .VelocityLowerLimit = -409.6F, .Start = true});
    drive.clearLog();
    TorqueControl& model = drive.channel().unit<TorqueControl>();
    if (GetParam() == ncV_AXIS) {
        EXPECT_EQ(machine.trigger(block), Error::wrongAxisType);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        return;
    }
    block.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.InTorque; }, 1s)) << drive.logText();
    EXPECT_TRUE(model.isActive());
    EXPECT_EQ(stateOf(axis), AxisState::torqueControl);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
    EXPECT_FALSE(model.isActive());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

INSTANTIATE_TEST_SUITE_P(Axes, QvTorqueOnOtherAxes, testing::Values(ncAXIS, ncV_AXIS));

} // namespace
} // namespace vrd7::host
