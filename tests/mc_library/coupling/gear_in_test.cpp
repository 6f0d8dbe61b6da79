/*
 * Couples a slave to a master at a fixed ratio and checks what reaches the drive, how fast and how
 * far the slave goes, and who owns the movement afterwards. The first start sends a whole program;
 * later edges send what differs, so many tests clear the log between two runs of one block.
 * Refused requests and competing blocks then show whether a failed start leaves the drive, the
 * state of the axis and other blocks as they should be. Speeds and positions read from the drive
 * are ten times the inputs in units.
 */
#include "mc_library/core/resources/drive_fb.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

using GearIn = CouplingTest;

// The ratio is negative to show the direction too: 100 units of the master give 1000 * -3 / 2 =
// -1500. Going back by 160 leaves the master at -60 units, and so the slave at 900.
TEST(GearedSlave, FollowsAnyMasterAtTheRatio)
{
    for (const auto& [masterName, slaveName] : allPairs) {
        SCOPED_TRACE(std::string{slaveName} + " follows " + masterName);
        Rig rig{0, masterName, slaveName};
        auto& gear = rig.machine.block(MC_GearIn, rig.gear(-3, 2));
        ASSERT_EQ(rig.machine.execute(gear), done);
        EXPECT_EQ(stateOf(rig.slave), AxisState::geared);
        rig.moveMasterBy(100);
        EXPECT_EQ(rig.slave.monitor.position, -1500);
        rig.moveMasterBy(-160);
        EXPECT_EQ(rig.slave.monitor.position, 900);
        EXPECT_TRUE(gear.InGear && gear.Busy);
    }
}

// The master's limit of 100000 covers 80 units in two cycles of 0.4 ms, so 3:2 becomes 120:80.
TEST_F(GearIn, SendsItsProgramOnceAndThenOnlyWhatChanged)
{
    // The ratio 3:2 appears in both states, as 520 over 519. Only writes from the first reset on
    // are compared, so the setup that goes before it is left open.
    auto& gear = machine.block(MC_GearIn, this->gear());
    ASSERT_EQ(machine.execute(gear), done);
    // clang-format off
    EXPECT_THAT(writesFrom(194), ElementsAreArray(writes({
        {194, 255}, {194, 0}, {194, 1}, {194, 2}, {920, 2}, {503, 542}, {506, 0.5},
        {513, 92}, {515, 2}, {508, 1}, {513, 12}, {515, 1},
        {507, 1}, {509, 0xFFFE}, {519, 80}, {520, 120}, {510, 39}, {766, 50000}, {523, 0},
        {508, 0}, {513, 12}, {514, 12}, {515, 2},
        {507, 2}, {509, 0xFFFF}, {519, 80}, {520, 120},
        {508, 0}, {513, 91}, {528, 1}, {515, 1}, {508, 1}, {513, 13}, {515, 2}, {508, 2}, {513, 92}, {528, 1}, {515, 2},
        {518, 15}, {516, 2}, {502, 260}})));
    // clang-format on

    ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &slave}), done);
    // The master moves now, so that the restarted slave has a speed to reach and InGear has
    // something to wait for.
    runMasterAt(100);
    EXPECT_EQ(outcomeOf(gear), aborted);
    drive.clearLog();
    // In the list below the new acceleration is the 7000. No reset and no ratio appear, since the
    // drive still holds the program of the first run.
    gear.Acceleration = 700;
    ASSERT_EQ(machine.execute(gear), done);
    EXPECT_THAT(drive.writes(),
                ElementsAreArray(writes(
                    {{502, 261}, {506, 1000}, {549, -1}, {495, 1}, {507, 1}, {766, 7000}, {518, 15}, {502, 260}})));
    // The slave needs 1500 / 7000, or about 0.2 s, to get up to speed. An InGear that came with
    // the start would be seen here as a speed near zero.
    EXPECT_NEAR(slaveModel.speed(), 1500, 250) << "InGear must wait for the ramp";
}

// A change goes into the running coupling: the slave is never uncoupled, and no start command is
// written.
TEST_F(GearIn, ChangesTheRatioOnTheFly)
{
    runMasterAt(1000);
    MC_GearIn_typ inputs = gear();
    inputs.MasterMaxVelocity = 2000;
    auto& first = machine.block(MC_GearIn, inputs);
    ASSERT_EQ(machine.execute(first), done);

    drive.clearLog();
    // Dropping Execute does not end the coupling, and an edge with the same inputs has nothing to
    // send.
    EXPECT_EQ(machine.release(first), busy);
    EXPECT_EQ(machine.execute(first), done);
    EXPECT_THAT(drive.writes(), IsEmpty());

    first.RatioNumerator = 1;
    ASSERT_EQ(machine.execute(first), done);
    // The master's factor stays 80, so only the slave's goes from 120 to 40, in both states that
    // carry the ratio. 40:80 is the new 1:2.
    EXPECT_THAT(drive.writes(),
                ElementsAreArray(writes({{527, 2}, {507, 1}, {520, 40}, {507, 2}, {520, 40}, {527, 0}, {516, 1}})));
    EXPECT_NEAR(slaveModel.speed(), 5000, 200);
}

TEST_F(GearIn, RepeatsAChangeThatTheDriveGotOnlyInPart)
{
    runMasterAt(1000);
    auto& gear = machine.block(MC_GearIn, this->gear());
    ASSERT_EQ(machine.execute(gear), done);
    gear.RatioNumerator = 1;
    // The drive turns down one request of the change, so the block cannot know from its last
    // inputs what the drive holds.
    drive.refuse(Requests{ParId::autSetSignal}.once());
    ASSERT_EQ(machine.execute(gear), Error::invalidInput);
    // The inputs are the same as at the failed edge. If the block took them as sent, it would
    // write nothing and the slave could stay near its old 15000.
    ASSERT_EQ(machine.execute(gear), done);
    EXPECT_NEAR(slaveModel.speed(), 5000, 200);
}

TEST_F(GearIn, ASecondInstanceTakesOverWithTheChannelsOfTheCoupling)
{
    // The coupling gets neither the first send channel nor the first place among the cyclic values.
    ASSERT_EQ(machine.execute(MC_QV_InitSendParID, {.Axis = &master, .ParID = ParId::actualPosition}), done);
    // With these two calls in place first, the coupling has to work with channels other than the
    // first ones, and the second instance has to find them.
    ASSERT_EQ(machine.execute(MC_ReadActualTorque, {.Axis = &slave}), done);
    runMasterAt(1000);
    auto& first = machine.block(MC_GearIn, gear());
    ASSERT_EQ(machine.execute(first), done);

    drive.clearLog();
    auto& second = machine.block(MC_GearIn, gear(-1, 1));
    ASSERT_EQ(machine.execute(second), done);
    EXPECT_EQ(outcomeOf(first), aborted);
    // The second block changes the coupling of the first rather than starting its own, so no
    // command is written while the slave goes from 15000 to -10000.
    EXPECT_THAT(drive.writesOf(ParId::autCommand), IsEmpty());
    EXPECT_NEAR(slaveModel.speed(), -10000, 400);

    // The message is for channel 2, because the first channel was taken above. It reaches the
    // second block only if that block has taken over the channel along with the coupling.
    masterModel.queueMessage(Error{1008}, 2);
    EXPECT_EQ(awaitError(second), Error::positionTransferAborted);
}

TEST_F(GearIn, ARefusedCallLeavesTheRunningCouplingAlone)
{
    MC_GearIn_typ inputs = gear();
    // The limit is given so that the record has a value of its own, 200 * 10 = 2000, which none of
    // the refused calls would leave there.
    inputs.MasterMaxVelocity = 200;
    auto& running = machine.block(MC_GearIn, inputs);
    ASSERT_EQ(machine.execute(running), done);
    drive.clearLog();

    // A running coupling can change its ratio but not its master, be it another parameter or
    // another axis.
    inputs.MasterParID = ParId::actualPosition;
    EXPECT_EQ(machine.execute(MC_GearIn, inputs), Error::movementNotAllowed);
    inputs = gear();
    inputs.Master = &machine.readyAxis("Other");
    EXPECT_EQ(machine.execute(MC_GearIn, inputs), Error::movementNotAllowed);
    EXPECT_EQ(machine.execute(MC_GearIn, gear(1, 0)), Error::invalidInput);
    // There is no master parameter either, so nothing is left to follow.
    inputs.Master = nullptr;
    EXPECT_EQ(machine.execute(MC_GearIn, inputs), Error::invalidAxis);
    // The master runs backwards and gear() names no MasterMaxVelocity; with a positive speed the
    // same inputs are accepted in other tests.
    runMasterAt(10, MoveDirection::negative);
    EXPECT_EQ(machine.execute(MC_GearIn, gear()), Error::invalidMasterSpeed);

    EXPECT_EQ(outcomeOf(running), done);
    // None of the refused calls has written to the drive, and the record below still describes the
    // first coupling.
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_EQ(recordOf(slave)->coupling.master_par_id, ParId::none);
    EXPECT_EQ(recordOf(slave)->coupling.master_max_speed, 2000);
}

TEST_F(GearIn, EndsWithGearOutOrStopButNotWithExecute)
{
    runMasterAt(1000);
    auto& gear = machine.block(MC_GearIn, this->gear());
    ASSERT_EQ(machine.execute(gear), done);
    machine.release(gear);
    // The slave must follow this new speed although Execute is off: 20000 * 3 / 2 = 30000.
    runMasterAt(2000);
    machine.runCycles(30);
    EXPECT_EQ(outcomeOf(gear), busy);
    EXPECT_NEAR(slaveModel.speed(), 30000, 400);

    ASSERT_EQ(machine.execute(gear), done);
    // GearOut ends the coupling but not the movement. The master is halted next to prove it: the
    // slave goes on at 30000 by itself.
    ASSERT_EQ(machine.execute(MC_GearOut, {.Slave = &slave}), done);
    ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &master}), done);
    EXPECT_EQ(outcomeOf(gear), aborted);
    EXPECT_EQ(stateOf(slave), AxisState::continuousMotion);
    EXPECT_NEAR(slaveModel.speed(), 30000, 400);

    // The slave is still moving from the last part, and the same block couples it again before the
    // stop.
    runMasterAt(1000);
    ASSERT_EQ(machine.execute(gear), done);
    EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &slave}), done);
    EXPECT_EQ(outcomeOf(gear), aborted);
    EXPECT_FALSE(slaveModel.isMoving());
}

TEST_F(GearIn, FollowsAParameterOfItsOwnDrive)
{
    // There is no master axis here, so the parameter is read in the slave's own drive and is not
    // scaled: 300 gives 600 at 2:1. The speed limit goes out as 1e6 for the same reason.
    MC_GearIn_typ inputs{.Slave = &slave,
                         .RatioNumerator = 2,
                         .RatioDenominator = 1,
                         .Acceleration = 5000,
                         .MasterParID = spareParameter,
                         .MasterMaxVelocity = 1e6};
    ASSERT_EQ(machine.execute(MC_GearIn, inputs), done);
    drive.setValue(spareParameter, 300);
    machine.runCycles(30);
    EXPECT_EQ(slave.monitor.position, 600);
    EXPECT_THAT(drive.writes(), Contains(write(ParId::autMaxMasterSpeed, 1e6)));
}

TEST_F(GearIn, TakesTheAutomatOverAgainAfterAListThatFailed)
{
    auto& gear = machine.block(MC_GearIn, this->gear());
    // The first reset succeeds and the second fails, so part of the old program is gone from the
    // drive.
    drive.refuse(Requests{ParId::autReset}.after(1).once());
    EXPECT_EQ(machine.execute(gear), Error::syncMoveNotPossible);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);

    drive.clearLog();
    ASSERT_EQ(machine.execute(gear), done);
    // All four resets are sent again, the first included, instead of going on from the one that
    // failed.
    EXPECT_EQ(drive.writesOf(ParId::autReset).size(), 4U);
    moveMasterBy(100);
    EXPECT_EQ(slave.monitor.position, 1500);
}

TEST_F(GearIn, LeavesTorqueControlBeforeItStarts)
{
    startTorqueControl();
    MC_GearIn_typ inputs = gear();
    // The 300 units become the 3000 that both limits get before torque control is left. They are
    // set to 1e6 before the last write starts the coupling.
    inputs.Deceleration = 300;
    ASSERT_EQ(machine.execute(MC_GearIn, inputs), done);
    EXPECT_THAT(
        writesFrom(1180),
        ElementsAreArray(writes({{1180, 3000}, {1181, 3000}, {1380, 259}, {1180, 1e6}, {1181, 1e6}, {502, 260}})));
}

TEST_F(GearIn, LeavesTheStateToTheDriveWhenItFailsAfterTheEndOfTorqueControl)
{
    startTorqueControl();
    MC_GearIn_typ inputs = gear();
    inputs.Deceleration = 300;
    // Both limits are written twice in that sequence, so the second write comes after the slave
    // has left torque control. The block then fails in between, with no coupling started.
    drive.refuse(Requests{ParId::enableDecelNeg}.after(1).once());
    EXPECT_EQ(machine.execute(MC_GearIn, inputs).kind, Outcome::failed);
    machine.runFor(200ms);
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// A jog in a slow task halts its slave while the gear claims it. The drive refuses the gear's start when the slave has
// come to rest, before or after the jog has seen that: the jog keeps its movement and ends it, and jogs again.
TEST_F(GearIn, LeavesTheMovementToItsOwnerWhenTheDriveRefusesTheStart)
{
    constexpr u32 slowClass = 4;
    auto& jog = machine.block(MC_QV_JogVelocity, {.Axis = &slave, .Velocity = 100, .Acceleration = 2000}, slowClass);
    // The deceleration and the delay together move the refusal across the end of the halt. From
    // 100 units a second the halt takes about 100, 63 and 40 ms.
    for (const f32 deceleration : {1000.0F, 1600.0F, 2500.0F}) {
        for (u32 cycles = 0; cycles < 60; cycles += 4) {
            SCOPED_TRACE(testing::Message() << deceleration << " after " << cycles);
            jog.Deceleration = deceleration;
            machine.trigger(jog);
            jog.JogPositive = true;
            ASSERT_TRUE(machine.runUntil([&jog] { return jog.Jogging; }, 1s));
            machine.runFor(20ms);
            jog.JogPositive = false;
            drive.clearLog();
            // The halt must have reached the drive before the gear is tried, so that the jog is
            // ending its movement when the claim comes.
            ASSERT_TRUE(machine.runUntil([this] { return !drive.writesOf(ParId::halt).empty(); }, 1s));
            machine.runCycles(cycles);
            drive.refuse(Requests{ParId::autFunctionMode}.once());
            EXPECT_EQ(machine.execute(MC_GearIn, gear()).kind, Outcome::failed);
            machine.runFor(200ms);
            ASSERT_FALSE(slaveModel.isMoving());
            EXPECT_EQ(stateOf(slave), AxisState::standstill);
            // The gear failed, so the jog must not believe that another block has taken its axis.
            EXPECT_FALSE(jog.CommandAborted);
            machine.release(jog);
            // The jog gets time to see Execute drop, so that the next round begins with a clean
            // edge.
            machine.runFor(50ms);
        }
    }
}

TEST_F(GearIn, ResetsTheShiftsBeforeItStarts)
{
    const mc::AxisView axis = recordOf(slave);
    // Slots are given out from the top, 7 first and then 6, and the loops below use both.
    ASSERT_EQ(ZknAlloc(axis, {FbId::qvOffset}, mc::ZknType::mpgen).first, 7);
    ASSERT_EQ(ZknAlloc(axis, {FbId::qvPhasing}, mc::ZknType::mpgen).first, 6);
    Ticket ticket = Ticket::none;
    // The two function blocks are created by a list, as the shift blocks would do it, and are
    // marked as created only when the drive has taken that list.
    machine.controller().callAs(machine.ncTaskClass(), [&] {
        mc::ListTransaction list{axis, ticket};
        for (const u8 slot : {6, 7})
            mc::DriveFb{axis, mc::ZknType::mpgen, slot}.create(list, ParId::mpgenMode);
        list.send(FbId::qvOffset, {.reserved = true});
    });
    ASSERT_TRUE(machine.runUntil([&] { return pollList(axis, ticket) == mc::ListOutcome::done; }));
    for (const u8 slot : {6, 7})
        mc::DriveFb{axis, mc::ZknType::mpgen, slot}.markCreated();

    ASSERT_EQ(machine.execute(MC_GearIn, gear()), done);
    const std::vector<Write> sent = writesFrom(0x8C0E);
    // first(3) on a shorter span would be undefined, so the test ends here if too little was sent.
    ASSERT_GT(sent.size(), 3U);
    // Both shifts are set to zero ahead of the first reset, before any of the new program is in
    // the drive.
    EXPECT_THAT(std::span{sent}.first(3), ElementsAreArray(writes({{0x8C0E, 0}, {0x8C0F, 0}, {194, 255}})));
    EXPECT_TRUE(axis->phase_shift.reset && axis->offset_shift.reset);
}

TEST_F(GearIn, WorksFromASlowTask)
{
    runMasterAt(1000);
    auto& gear = machine.block(MC_GearIn, this->gear(), 4);
    // Execute is set directly and the machine simply runs, since the block is called less often in
    // this task class.
    gear.Execute = true;
    ASSERT_TRUE(machine.runUntil([&] { return gear.InGear; }, 3s));
    EXPECT_NEAR(slaveModel.speed(), 15000, 400);
}

TEST_F(GearIn, TwoDrivesCoupleToEachOtherInTheSameCycle)
{
    VRD7AXIS_typ& virtualAxis = machine.readyAxis("Virtual");
    auto& there = machine.block(MC_GearIn, {&master, &slave, 2, 1, 5000});
    auto& back = machine.block(MC_GearIn, {&slave, &virtualAxis, 3, 1, 5000});
    // Both edges are set between two cycles, so the two starts are prepared side by side. The
    // drives of nodes 1 and 2 are then each the source for one coupling and the target of the
    // other.
    there.Execute = back.Execute = true;
    ASSERT_TRUE(machine.runUntil([&] { return there.InGear && back.InGear; }, 2s));
    moveMasterBy(10);
    // The ratios multiply along the chain: 10 units are 100 drive units, times 2 for the slave and
    // times 3 for the virtual axis.
    EXPECT_EQ(virtualAxis.monitor.position, 600);
}

// Here each axis is the master of the other, so neither block may wait for the other to finish its
// start. Only InGear is checked.
TEST_F(GearIn, TwoAxesCoupleToEachOtherInTheSameCycle)
{
    auto& there = machine.block(MC_GearIn, {&master, &slave, 1, 1, 5000});
    auto& back = machine.block(MC_GearIn, {&slave, &master, 1, 1, 5000});
    there.Execute = back.Execute = true;
    EXPECT_TRUE(machine.runUntil([&] { return there.InGear && back.InGear; }, 2s));
}

} // namespace
} // namespace vrd7::host
