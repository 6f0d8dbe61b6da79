/*
 * Runs a slave into sync with its master at a given pair of positions and checks the drive writes,
 * the outputs of the block and the final positions. Most tests start from syncAt200 and then move
 * the master past the start at 100 and the sync point at 200. Others hold up or refuse single
 * drive requests, so that the master or a second block gets ahead of the program. The inputs are
 * in units and the monitored positions in drive units, ten to a unit. At its end each rig also
 * checks that no lock is still held.
 */
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

using GearInPos = CouplingTest;

// 2:1, in sync when the master is at 200 and the slave at 90, and on its way from 100.
MC_GearInPos_typ syncAt200(Rig& rig)
{
    // In drive units the slave starts when the master is at 1000, and both are in sync at 2000 and
    // 900. From there the slave covers two for each one of the master.
    return {&rig.master, &rig.slave, 2, 1, 200, 90, GearSyncMode::positive, 100, 8000, 70000};
}

TEST(GearedSlave, MeetsItsSyncPositionWithAnyMaster)
{
    // A new rig for each pair puts both axes back at zero, which the absolute positions below rely
    // on.
    for (const auto& [masterName, slaveName] : allPairs) {
        SCOPED_TRACE(std::string{slaveName} + " follows " + masterName);
        Rig rig{0, masterName, slaveName};
        auto& gear = rig.machine.block(MC_GearInPos, syncAt200(rig));
        ASSERT_EQ(rig.machine.execute(gear, 500ms), busy);
        // The master stops at 99, one unit short of the start, so the slave must not have moved at
        // all.
        rig.moveMasterBy(99);
        EXPECT_FALSE(gear.StartSync);
        EXPECT_EQ(rig.slave.monitor.position, 0);
        // At 199 the slave is on its way but one unit short of sync.
        rig.moveMasterBy(100);
        EXPECT_TRUE(gear.StartSync && !gear.InSync);
        rig.moveMasterBy(51);
        EXPECT_TRUE(gear.InSync && !gear.StartSync);
        // The master is at 250, 500 drive units past the sync point, and the slave has gone twice
        // that beyond its 900.
        EXPECT_EQ(rig.slave.monitor.position, 900 + 2 * 500);
    }
}

TEST_F(GearInPos, SendsItsProgram)
{
    // The block stays busy because the master stands at 0. The first state covers 1000 of the
    // master and 900 of the slave, from the start to the sync point; the second holds the ratio
    // 160:80, which is 2:1.
    ASSERT_EQ(machine.execute(machine.block(MC_GearInPos, syncAt200(*this)), 500ms), busy);
    // clang-format off
    EXPECT_THAT(writesFrom(194), ElementsAreArray(writes({
        {194, 255}, {194, 0}, {194, 1}, {194, 2}, {920, 2}, {503, 542}, {504, 1000}, {505, 1}, {506, 0.5},
        {513, 10}, {515, 1},
        {507, 1}, {509, 0xFFFE}, {519, 80}, {520, 160}, {510, 30}, {511, 1000}, {512, 900},
        {764, 80000}, {766, 700000}, {768, 700000}, {508, 0}, {513, 12}, {514, 12}, {515, 2},
        {507, 2}, {509, 0xFFFF}, {519, 80}, {520, 160}, {508, 0}, {513, 13}, {515, 2},
        {502, 260}})));
    // clang-format on
}

TEST(PeriodicGearInPos, StartsInTheMastersNextPeriodEvenIfItsListHadToWait)
{
    // A period of 3600 drive units is 360 units, so both the master and the slave cross into later
    // periods during the test.
    Rig rig{3600};
    ASSERT_EQ(rig.machine.execute(MC_MoveAbsolute, moveTo(rig.slave, 350)), done);
    rig.moveMasterBy(400);
    rig.runMasterAt(200);
    ASSERT_EQ(rig.machine.execute(MC_QV_InitMasterParIDTransfer, {.Master = &rig.master, .Slave = &rig.slave}), done);

    // The reads are set up by a first coupling, so that the second has nothing to wait for but its list.
    auto& gear = rig.machine.block(MC_GearInPos, syncAt200(rig));
    ASSERT_EQ(rig.machine.execute(gear, 150ms), busy);
    ASSERT_EQ(rig.machine.execute(MC_Halt, {.Axis = &rig.slave}), done);
    // This is 1500 into the master's second period, whose start at 3600 + 1000 has gone by. The
    // next start is at 7200 + 1000 and the next sync point at 7200 + 2000.
    rig.machine.runUntil([&] { return rig.master.monitor.position > 3600 + 1500; });
    rig.machine.trigger(gear);
    Ticket setupRun{};
    // While the test holds this semaphore the list of the block cannot go out. In the 200 ms the
    // master travels about 400 drive units.
    ASSERT_TRUE(recordOf(rig.slave)->setup_sema.take(setupRun));
    rig.machine.runFor(200ms);
    recordOf(rig.slave)->setup_sema.release(setupRun);

    ASSERT_EQ(rig.machine.await(gear), done);
    ASSERT_EQ(rig.machine.execute(MC_Halt, {.Axis = &rig.master}), done);
    rig.machine.runCycles(30);
    EXPECT_EQ(rig.drive.number(ParId::autStartInterval), 3600);
    // The slave set out from 3500, so the next place where it is at 900 in its period is 3600 +
    // 900. Every unit of the master past 9200 adds two to that.
    EXPECT_EQ(rig.slave.monitor.position, 3600 + 900 + 2 * (rig.master.monitor.position - (2 * 3600 + 2000)));
}

TEST(PeriodicGearInPos, RefusesInputsOutOfRange)
{
    Rig rig{3600};
    // Each entry spoils one input of an otherwise valid block. 361 units are 3610 drive units,
    // just over the period.
    const std::function<void(MC_GearInPos_typ&)> spoilers[] = {
        [](auto& gear) { gear.RatioDenominator = 0; },     [](auto& gear) { gear.Velocity = 0; },
        [](auto& gear) { gear.Acceleration = 0; },         [](auto& gear) { gear.MasterStartDistance = -1; },
        [](auto& gear) { gear.MasterSyncPosition = 361; }, [](auto& gear) { gear.SlaveSyncPosition = 361; },
        [](auto& gear) { gear.SlaveSyncPosition = NAN; },  [](auto& gear) { gear.SyncMode = GearSyncMode{2}; },
    };
    for (const auto& spoil : spoilers) {
        MC_GearInPos_typ inputs = syncAt200(rig);
        spoil(inputs);
        // The difference of the pointers prints the index of the entry that failed.
        EXPECT_EQ(rig.machine.execute(MC_GearInPos, inputs), Error::invalidInput) << &spoil - spoilers;
    }
    EXPECT_THAT(rig.drive.writes(), IsEmpty());

    // The inputs are valid here; it is the movement of the slave that rules the coupling out.
    ASSERT_EQ(rig.machine.execute(MC_MoveVelocity, moveAt(rig.slave, 10)), done);
    EXPECT_EQ(rig.machine.execute(MC_GearInPos, syncAt200(rig)), Error::movementNotAllowed);
}

// A second instance claims the slave while the drive is still taking the first one's program; the drive turns the
// second's down. The second leaves the first its coupling, which the drive goes on with.
TEST_F(GearInPos, AStartThatFailsLeavesTheCouplingOfAnotherInstance)
{
    auto& first = machine.block(MC_GearInPos, syncAt200(*this));
    auto& second = machine.block(MC_GearInPos, syncAt200(*this));
    // The first start is answered late, which leaves time for the second block to claim the slave.
    // The refusal skips that first start and meets the second.
    drive.delay(Requests{ParId::autCommand}.once(), 14ms);
    drive.refuse(Requests{ParId::autCommand}.after(1).once());
    machine.trigger(first);
    ASSERT_TRUE(machine.runUntil([&] { return !drive.writesOf(ParId::autCommand).empty(); }));
    // The start is on its way, but the axis does not show it yet, so the second block finds a
    // slave at rest.
    ASSERT_EQ(stateOf(slave), AxisState::standstill);
    machine.trigger(second);
    EXPECT_EQ(machine.await(second), Error::invalidInput);
    machine.runCycles(20);
    EXPECT_EQ(outcomeOf(first), busy);
    EXPECT_TRUE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::geared);
    moveMasterBy(250);
    EXPECT_TRUE(first.InSync);
}

TEST_F(GearInPos, StopsASlaveThatWasStartedTooLate)
{
    // The master is now between the start and the sync point. The block then fails only after it
    // has written to the drive, and so it has to stop the slave.
    moveMasterBy(150);
    auto& gear = machine.block(MC_GearInPos, syncAt200(*this));
    EXPECT_EQ(machine.execute(gear), Error::masterSyncPositionPassed);
    machine.release(gear);
    machine.runCycles(50);
    EXPECT_EQ(outcomeOf(gear), idle);
    // The stop uses the acceleration of the inputs, 70000 units, in drive units.
    EXPECT_EQ(drive.writes().back(), write(ParId::stopWithDecel, 700000));
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::standstill);

    // At 200 the sync point itself is reached. The block sees this at the edge and sends nothing.
    moveMasterBy(50);
    drive.clearLog();
    EXPECT_EQ(machine.trigger(gear), Error::masterSyncPositionPassed);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

TEST_F(GearInPos, NoticesAMasterThatPassesItsStartWhileTheProgramIsSent)
{
    // Every reset is held up, not just the first, so the program takes long enough for the master
    // to pass 100 units.
    drive.delay(ParId::autReset, 14ms);
    auto& gear = machine.block(MC_GearInPos, syncAt200(*this));
    machine.trigger(gear);
    machine.runUntil([&] { return !drive.writesOf(ParId::autReset).empty(); });
    runMasterAt(2000);
    EXPECT_EQ(machine.await(gear), Error::masterSyncPositionPassed);
    machine.runCycles(50);
    EXPECT_FALSE(slaveModel.isMoving());
}

TEST_F(GearInPos, ReadsAMasterParameterBeforeItStarts)
{
    MC_GearInPos_typ inputs = syncAt200(*this);
    inputs.MasterParID = spareParameter;
    Drive& masterDrive = machine.drive(1);

    // A parameter is not scaled, so 200 is already the sync position and the start comes too late.
    masterDrive.setValue(spareParameter, 200);
    EXPECT_EQ(machine.execute(MC_GearInPos, inputs), Error::masterSyncPositionPassed);
    masterDrive.refuse(Requests{spareParameter}.once());
    EXPECT_EQ(machine.execute(MC_GearInPos, inputs), Error::invalidInput);

    // No other block may ask the master's drive until the answer is in.
    masterDrive.setValue(spareParameter, -5);
    masterDrive.delay(spareParameter, 14ms);
    auto& gear = machine.block(MC_GearInPos, inputs);
    masterDrive.clearLog();
    machine.trigger(gear);
    machine.runUntil([&] { return !masterDrive.reads().empty(); });
    EXPECT_TRUE(recordOf(master)->lockMcObjParArray.isHeld());
    machine.runFor(500ms);
    // The value jumps from -5 over the start and the sync position at once.
    masterDrive.setValue(spareParameter, 230);
    EXPECT_EQ(machine.await(gear), done);
    // The master leapt; the slave follows within its speed limit.
    machine.runCycles(30);
    // The parameter is 30 past its sync position of 200, without the factor of ten that a master
    // axis would have.
    EXPECT_EQ(slave.monitor.position, 900 + 2 * 30);

    ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &slave}), done);
    inputs.Master = nullptr;
    inputs.MasterParID = ParId{31000};
    EXPECT_EQ(machine.execute(MC_GearInPos, inputs), Error::invalidInput);
}

} // namespace
} // namespace vrd7::host
