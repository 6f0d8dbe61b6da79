/*
 * Drives the MC_CamIn block on a test machine and checks what the slave does and what goes to its
 * drive. A test usually installs its cam with select, builds inputs with camIn, executes the
 * block, moves the master, and then compares outcome, axis state, position and the drive's write
 * log. Positions in monitor are drive units while offsets and moveMasterBy take axis units, ten
 * drive units each for master and slave here. The log is shared by all that a test does, so select
 * and coupled clear it, and exact comparisons hold just what came after the last clearing.
 */
#include "host/project/cam_module.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

// y = x^2 / 2000 over 1000 drive units of the master, and a line that falls by 200.
const CamDescription parabola{1000, 500, {{1000, {0, 0, 0.0005F}}}};
const CamDescription falling{1000, -200, {{1000, {0, -0.2F}}}};

// Installs the module before the table select, which finds the cam by that name, and returns the
// id the select gave out. The name is copied with strcpy, so it must fit into CamTable with its
// terminator.
u8 select(Rig& rig, const char* name, const CamDescription& cam, bool periodic)
{
    rig.machine.controller().install(buildCamModule(name, cam));
    auto& select = rig.machine.block(MC_CamTableSelect, {.Slave = &rig.slave, .Periodic = periodic});
    std::strcpy(select.CamTable, name);
    EXPECT_EQ(rig.machine.execute(select), done);
    // The writes of the select must not show up in a test that compares the log of the coupling.
    rig.drive.clearLog();
    return select.CamTableID;
}

// The values are positional: both offsets 0, both scalings 1, then mode and table, so they depend
// on the order of the members in MC_CamIn_typ. A test overrides what it needs in the returned
// copy.
MC_CamIn_typ camIn(Rig& rig, u8 camTableId, CamStartMode mode = CamStartMode::absolute)
{
    return {&rig.master, &rig.slave, 0, 0, 1, 1, mode, camTableId};
}

struct CamIn : CouplingTest {
    // Returns the block itself, still coupled, so that a test can change its inputs and execute it
    // again. The start's own writes are cleared from the log.
    MC_CamIn_typ& coupled(const MC_CamIn_typ& inputs)
    {
        auto& cam = machine.block(MC_CamIn, inputs);
        EXPECT_EQ(machine.execute(cam), done);
        drive.clearLog();
        return cam;
    }
};

TEST(CammedSlave, FollowsTheProfileWithAnyMaster)
{
    for (const auto& [masterName, slaveName] : allPairs) {
        SCOPED_TRACE(std::string{slaveName} + " follows " + masterName);
        Rig rig{0, masterName, slaveName};
        MC_CamIn_typ inputs = camIn(rig, select(rig, "Parabola", parabola, true));
        // Start at 20 units of the master and 7 of the slave, which is 70 drive units. The
        // scalings stretch a pass to 2000 master drive units and turn the slave's 500 into -1500.
        inputs.MasterOffset = 20;
        inputs.SlaveOffset = 7;
        inputs.MasterScaling = 2;
        inputs.SlaveScaling = -3;
        auto& cam = rig.machine.block(MC_CamIn, inputs);
        int passes = 0;
        // Adds up the calls in which EndOfProfile is set. The total of 2 for two passes thus also
        // shows that the output stays up for a single call per pass.
        rig.machine.controller().addProgram(rig.machine.ncTaskClass(), [&] { passes += cam.EndOfProfile; });

        // The slave already stands at its start and is cammed, but the block stays busy until the
        // master reaches its offset.
        ASSERT_EQ(rig.machine.execute(cam, 1s), busy);
        EXPECT_EQ(stateOf(rig.slave), AxisState::cammed);
        EXPECT_EQ(rig.slave.monitor.position, 70);
        rig.moveMasterBy(20 + 80);
        EXPECT_EQ(outcomeOf(cam), done);
        // 80 units past the start are 800 drive units, x = 800 / 2 = 400 in the cam, and y = 400²
        // / 2000 = 80.
        EXPECT_NEAR(rig.slave.monitor.position, 70 - 3 * 80, 1);
        rig.moveMasterBy(440);
        // Now 520 units past the start, 5200 drive units: two passes of 2000 and 1200 more, so x =
        // 600 and y = 180 on top of twice 500.
        EXPECT_NEAR(rig.slave.monitor.position, 70 - 3 * (2 * 500 + 180), 1);
        EXPECT_EQ(passes, 2);
    }
}

TEST(CammedSlave, RunsASinglePassAndThenAGearWhenItsListsAreStreamed)
{
    for (const ListRoad road : {ListRoad::microsecondTask, ListRoad::ncTask}) {
        SCOPED_TRACE(testing::PrintToString(road));
        Rig rig{0, "Master", "Slave", road};
        auto& cam = rig.machine.block(MC_CamIn, camIn(rig, select(rig, "Parabola", parabola, false)));
        ASSERT_EQ(rig.machine.execute(cam), done);
        // 1500 drive units run past the single pass of 1000, so the slave stops at 500 and the
        // coupling is over, which lets the gear take the slave.
        rig.moveMasterBy(150);
        EXPECT_EQ(outcomeOf(cam), idle);
        ASSERT_EQ(rig.machine.execute(MC_GearIn, rig.gear()), done);
        rig.moveMasterBy(100);
        EXPECT_EQ(rig.slave.monitor.position, 500 + 1500);
    }
}

TEST_F(CamIn, SendsItsProgramOnceAndThenOnlyWhatChanged)
{
    MC_CamIn_typ inputs = camIn(*this, linearCamOnce);
    inputs.SlaveOffset = 5;
    // The linear cam is one drive unit long on both sides, so the scalings are the length of the
    // pass: 1000 for the master and 300 for the slave. From its start at 50 the slave therefore
    // ends at 350.
    inputs.MasterScaling = 1000;
    inputs.SlaveScaling = 300;
    auto& cam = machine.block(MC_CamIn, inputs);
    ASSERT_EQ(machine.execute(cam), done);
    // clang-format off
    EXPECT_THAT(writesFrom(115), ElementsAreArray(writes({
        {115, 50}, {194, 255}, {194, 0}, {194, 1}, {194, 2}, {194, 3}, {920, 1}, {503, 542}, {505, 1},
        {513, 10}, {515, 1},
        {507, 1}, {509, 0xFFFF}, {519, 1000}, {520, 300},
        {508, 0}, {513, 91}, {514, 12}, {515, 2},   {508, 1}, {513, 15}, {515, 3},
        {508, 2}, {513, 93}, {514, 12}, {515, 255}, {508, 3}, {513, 13}, {515, 1},
        {507, 2}, {509, 0xFFFF}, {519, 1000}, {520, 300},
        {508, 0}, {513, 91}, {514, 12}, {515, 2},   {508, 1}, {513, 15}, {515, 1},
        {508, 2}, {513, 92}, {514, 12}, {515, 1},   {508, 3}, {513, 13}, {515, 3},
        {508, 4}, {513, 12}, {514, 12}, {515, 255},
        {507, 3}, {509, 0xFFFF}, {519, 1000}, {520, 300},
        {508, 0}, {513, 92}, {514, 12}, {515, 1},   {508, 1}, {513, 91}, {514, 12}, {515, 2},
        {508, 2}, {513, 12}, {514, 12}, {515, 2},   {508, 3}, {513, 13}, {515, 255},
        {518, 15}, {516, 4}, {502, 260}})));
    // clang-format on

    // One pass, and the coupling ends by itself.
    moveMasterBy(150);
    EXPECT_EQ(outcomeOf(cam), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_EQ(slave.monitor.position, 350);

    drive.clearLog();
    // A relative start counts the offset from where the slave stands: 350 + 50 = 400. The 1500 is
    // the 150 units the master has moved. The cam program is unchanged and does not go out again.
    cam.StartMode = CamStartMode::relative;
    ASSERT_EQ(machine.execute(cam), done);
    EXPECT_THAT(drive.writes(),
                ElementsAreArray(writes({{115, 400}, {502, 261}, {504, 1500}, {518, 15}, {516, 4}, {502, 260}})));
}

TEST(PeriodicCamIn, CountsItsOffsetsWithinThePeriods)
{
    Rig rig{3600};
    ASSERT_EQ(rig.machine.execute(MC_MoveAdditive, moveBy(rig.slave, 400)), done);
    // Both axes are now in their second period of 3600, the master at 100 units within it and the
    // slave at 400.
    rig.moveMasterBy(360 + 100);
    MC_CamIn_typ inputs = camIn(rig, linearCamPeriodic);
    inputs.MasterOffset = 90;
    inputs.SlaveOffset = 10;
    auto& cam = rig.machine.block(MC_CamIn, inputs);
    ASSERT_EQ(rig.machine.execute(cam, 1s), busy);
    EXPECT_EQ(rig.drive.number(ParId::autStartInterval), 3600);
    // The master is already past 90 in this period, so the start is at 90 in the next: 720 + 90 =
    // 810 units, 350 from the present 460. The remaining 25 units move the slave by 250 from its
    // start at 3600 + 100.
    rig.moveMasterBy(350 + 25);
    EXPECT_EQ(outcomeOf(cam), done);
    EXPECT_EQ(rig.slave.monitor.position, 3600 + 100 + 250);
}

TEST_F(CamIn, StartsDirectlyWithinTheCam)
{
    MC_CamIn_typ inputs = camIn(*this, select(*this, "Parabola", parabola, true), CamStartMode::direct);
    inputs.MasterOffset = 40;
    inputs.SlaveOffset = 99;
    coupled(inputs);
    moveMasterBy(20);
    // A direct start enters the cam at the master offset, x = 400 with y = 80, without moving the
    // slave. 200 drive units later x = 600 and y = 180, so the slave has covered 100. The slave
    // offset of 99 has no effect.
    EXPECT_NEAR(slave.monitor.position, 180 - 80, 1);
}

TEST_F(CamIn, StartsRelativeToAMasterParameterOfAnyType)
{
    for (const auto& [parId, value] : {std::pair{spareParameter, -70000.0},
                                       {ParId::enableDecelPos, -12.7},
                                       {ParId::brakeMode, 65000},
                                       {ParId::motorPolePairs, 200}}) {
        drive.setValue(parId, value);
        auto& cam = machine.block(MC_CamIn,
                                  {nullptr, &slave, 30.5F, 0, 1, 1, CamStartMode::relative, linearCamPeriodic, parId});
        ASSERT_EQ(machine.execute(cam, 1s), busy);
        // Without a master axis the offset is in drive units and 30.5 is rounded to 31, while the
        // parameter's value is cut toward zero: -12.7 gives -12 + 31 = 19. The value stands still
        // and never reaches the start, hence busy above.
        EXPECT_EQ(drive.number(ParId::autStartPosition), static_cast<i32>(value) + 31);
        EXPECT_EQ(drive.number(ParId::autMasterSource), toNumber(parId));
        ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &slave}), done);
    }
}

TEST_F(CamIn, ChangesTheCamAtTheEndOfThePass)
{
    // All three cams are selected before the coupling, so that no table select falls between the
    // cam changes below.
    const u8 second = select(*this, "Falling", falling, true);
    const u8 last = select(*this, "Last", parabola, false);
    auto& cam = coupled(camIn(*this, select(*this, "Parabola", parabola, true)));
    moveMasterBy(30);

    cam.CamTableID = second;
    // The master stands at 300 of 1000. The new cam waits for the end of the pass, so the block is
    // still busy after 200 ms.
    EXPECT_EQ(machine.execute(cam, 200ms), busy);
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{507, 1}, {509, second}, {516, 2}, {518, 13}})));
    moveMasterBy(120);
    EXPECT_EQ(outcomeOf(cam), done);
    // The master is at 1500: a whole parabola gives 500, and half of the falling line takes 100
    // away.
    EXPECT_NEAR(slave.monitor.position, 500 - 100, 1);

    drive.clearLog();
    auto& other = machine.block(MC_CamIn, camIn(*this, last));
    EXPECT_EQ(machine.execute(other, 200ms), busy);
    EXPECT_EQ(outcomeOf(cam), aborted);
    EXPECT_THAT(drive.writes(),
                ElementsAreArray(writes({{507, 2}, {509, last}, {507, 3}, {509, last}, {516, 1}, {518, 14}})));
    moveMasterBy(100);
    EXPECT_EQ(outcomeOf(other), done);
    moveMasterBy(100);
    EXPECT_EQ(outcomeOf(other), idle);
    // At 2000 the falling line ends at 500 - 200 = 300, and the last parabola adds its 500 by
    // 3000. The master is at 3500 by now, beyond the single pass.
    EXPECT_EQ(slave.monitor.position, 500 - 200 + 500);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

TEST_F(CamIn, FailsWhenAPeriodicCamComesTooLateForASinglePass)
{
    MC_CamIn_typ inputs = camIn(*this, linearCamOnce, CamStartMode::direct);
    inputs.MasterScaling = inputs.SlaveScaling = 1000;
    auto& cam = coupled(inputs);
    runMasterAt(1000);
    machine.runUntil([&] { return slave.monitor.position > 900; });
    // The master runs at 10000 drive units/s, so less than 100 of the pass's 1000 are over within
    // 10 ms. A delay of 14 ms brings the change in after the pass has ended.
    drive.delay(Requests{ParId::autSlaveFactor}.once(), 14ms);
    cam.CamTableID = linearCamPeriodic;
    cam.SlaveScaling = 500;
    EXPECT_EQ(machine.execute(cam, 1s), Error::syncMoveNotPossible);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// A second instance that fails in its link, before any list for the slave has gone out, has taken nothing from the
// first: that one ends its positioning and couples the slave.
TEST_F(CamIn, AnInstanceThatFailsBeforeItsFirstListLeavesTheSlaveToTheOneThatPositionsIt)
{
    auto& first = machine.block(MC_CamIn, camIn(*this, linearCamPeriodic));
    first.SlaveOffset = 500;
    machine.trigger(first);
    ASSERT_TRUE(machine.runUntil([&] { return stateOf(slave) == AxisState::camPositioning; }));
    machine.drive(3).refuse(ParId{484});
    MC_CamIn_typ inputs = camIn(*this, linearCamPeriodic);
    inputs.Master = &machine.initialisedAxis("Other");
    EXPECT_EQ(machine.execute(MC_CamIn, inputs), Error::driveError);
    EXPECT_EQ(machine.await(first), done);
    machine.runCycles(2);
    EXPECT_EQ(stateOf(slave), AxisState::cammed);
}

// A new edge while the slave moves to its start claims the slave anew, and so does a second one while that start waits
// for the master's list to link it; the master is then lost. The block fails, and the slave that its first start has
// moved is left in Standstill. The block's task is so slow that the slave stands between two of its calls.
TEST_F(CamIn, LeavesTheSlaveInStandstillWhenItFailsAfterNewEdgesDuringItsPositioning)
{
    auto& cam = machine.controller().make<MC_CamIn_typ>();
    cam = camIn(*this, linearCamPeriodic);
    cam.SlaveOffset = 50;
    // The block is called by hand and not by a cyclic program, which sets how far apart its calls
    // are.
    const auto call = [&] {
        machine.controller().callAs(machine.ncTaskClass(), [&] { MC_CamIn(&cam); });
        machine.runCycles(1);
    };
    // An edge needs a call that sees Execute low before the one that sees it high.
    const auto newEdge = [&] {
        cam.Execute = false;
        call();
        cam.Execute = true;
        call();
    };
    cam.Execute = true;
    for (u32 calls = 0; calls < 100 && stateOf(slave) != AxisState::camPositioning; ++calls)
        call();
    ASSERT_TRUE(slaveModel.isMoving());
    Ticket masterList{};
    // While the test holds the master's list lock, the new start cannot send the list that links
    // the master, so it is still waiting when that drive is unplugged.
    ASSERT_TRUE(recordOf(master)->lockMcObjParArray.take(masterList));
    newEdge();
    ASSERT_TRUE(machine.runUntil([&] { return !slaveModel.isMoving(); }));
    machine.drive(1).unplug();
    newEdge();
    for (u32 calls = 0; calls < 100 && !cam.Error; ++calls)
        call();
    EXPECT_EQ(cam.ErrorID, Error::communicationLost);
    machine.runCycles(2);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    recordOf(master)->lockMcObjParArray.release(masterList);
    cam.Execute = false;
    call();
    machine.drive(1).plugIn();
    machine.runFor(1s);
}

TEST_F(CamIn, LeavesTorqueControlWithItsFirstList)
{
    for (const auto& [mode, start] : {std::pair{CamStartMode::relative, 115}, {CamStartMode::direct, 502}}) {
        startTorqueControl();
        ASSERT_EQ(machine.execute(MC_CamIn, camIn(*this, linearCamPeriodic, mode)), done);
        EXPECT_EQ(drive.writesOf(ParId::torqueControlCommand), writes({{1380, 259}}));
        // Entry 0 is the write that leaves torque control, entry 1 what follows it. A relative
        // start goes on with the positioning at 115, a direct one has none and begins with 502.
        EXPECT_EQ(toNumber(writesFrom(1380).at(1).parId), start);
        ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &slave}), done);
    }
}

TEST_F(CamIn, EndsWithCamOutOrStopButNotWithExecute)
{
    runMasterAt(1000);
    auto& cam = coupled(camIn(*this, linearCamPeriodic, CamStartMode::direct));
    EXPECT_EQ(machine.release(cam), busy);
    machine.runCycles(30);
    ASSERT_EQ(machine.execute(MC_CamOut, {.Slave = &slave}), done);
    runMasterAt(500);
    // The master has slowed to 5000 drive units/s, but after MC_CamOut the slave keeps the 10000
    // it had when it was released.
    EXPECT_NEAR(slaveModel.speed(), 10000, 400);
    EXPECT_EQ(outcomeOf(cam), idle);

    ASSERT_EQ(machine.execute(cam), done);
    EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &slave}), done);
    EXPECT_EQ(outcomeOf(cam), aborted);
    EXPECT_FALSE(slaveModel.isMoving());
}

TEST_F(CamIn, RefusesWrongInputsAndLeavesTheRunningCouplingAlone)
{
    auto& running = coupled(camIn(*this, linearCamPeriodic));
    VRD7AXIS_typ unbound{};
    const std::pair<std::function<void(MC_CamIn_typ&)>, Error> cases[] = {
        {[](auto& cam) { cam.CamTableID = 0; }, Error::invalidCamTableId},
        {[](auto& cam) { cam.CamTableID = 15; }, Error::invalidCamTableId},
        {[](auto& cam) { cam.StartMode = CamStartMode{2}; }, Error::invalidInput},
        {[](auto& cam) { cam.MasterScaling = 0.05F; }, Error::invalidInput},
        {[](auto& cam) { cam.SlaveScaling = 3e9F; }, Error::invalidInput},
        {[](auto& cam) { cam.MasterParID = ParId::actualPosition; }, Error::movementNotAllowed},
        {[&](auto& cam) { cam.Master = &unbound; }, Error::axisStructureInvalid},
        {[&](auto& cam) {
             // The assignment replaces the whole block, so MasterParID has to be set after it.
             // With that parameter the same unbound master gives invalidAxis, not
             // axisStructureInvalid as in the case before.
             cam = {&unbound, &slave}, cam.MasterParID = ParId::actualPosition;
         },
         Error::invalidAxis},
    };
    for (const auto& [spoil, error] : cases) {
        MC_CamIn_typ inputs = camIn(*this, linearCamPeriodic);
        spoil(inputs);
        EXPECT_EQ(machine.execute(MC_CamIn, inputs), error);
    }
    EXPECT_EQ(machine.execute(MC_GearIn, gear()), Error::movementNotAllowed);
    EXPECT_EQ(outcomeOf(running), done);
    // None of the refused starts has written to the slave's drive, and the master parameter they
    // asked for has not entered the slave's coupling record.
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_EQ(recordOf(slave)->coupling.master_par_id, ParId::none);
}

TEST_F(CamIn, LeavesTheSlaveInStandstillWhenTheDriveRefusesAList)
{
    drive.refuse(Requests{ParId::startAbsolute}.once());
    EXPECT_EQ(machine.execute(MC_CamIn, camIn(*this, linearCamPeriodic)), Error::syncMoveNotPossible);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);

    // The id 9 passes the check that refuses 0 and 15 as invalidCamTableId, so this start fails
    // with another error.
    const u8 emptyEntry = 9;
    EXPECT_EQ(machine.execute(MC_CamIn, camIn(*this, emptyEntry, CamStartMode::direct)), Error::invalidInput);
    drive.refuse(Requests{ParId::autCommand}.once());
    EXPECT_EQ(machine.execute(MC_CamIn, camIn(*this, linearCamPeriodic)), Error::invalidInput);
    machine.runCycles(5);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

TEST_F(CamIn, ANewEdgeWaitsForTheListThatIsUnderWay)
{
    auto& cam = machine.block(MC_CamIn, camIn(*this, linearCamPeriodic));
    cam.SlaveOffset = 500;
    drive.delay(Requests{ParId::startAbsolute}.once(), 14ms);
    machine.trigger(cam);
    machine.runUntil([&] { return !drive.writesOf(ParId::startAbsolute).empty(); });
    // Changed while the first start's list is still delayed. The new edge must wait for that
    // list's lock, and then its own start holds: -20 units, so the slave ends at -200 and not at
    // 5000.
    cam.SlaveOffset = -20;
    machine.trigger(cam);
    EXPECT_TRUE(recordOf(slave)->lockMcObjParArray.isHeld());
    EXPECT_EQ(machine.await(cam), done);
    EXPECT_EQ(slave.monitor.position, -200);
}

TEST_F(CamIn, EndsAPassThatIsOverBeforeItWasSeen)
{
    // At 50000 drive units/s a pass of one drive unit lasts 20 µs, so it is over before a call of
    // the block can see it running. The block must still end idle and not stay busy.
    runMasterAt(5000);
    auto& cam = machine.block(MC_CamIn, camIn(*this, linearCamOnce, CamStartMode::direct));
    machine.trigger(cam);
    EXPECT_TRUE(machine.runUntil([&] { return !cam.Busy; }, 1s));
    EXPECT_EQ(outcomeOf(cam), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

} // namespace
} // namespace vrd7::host
