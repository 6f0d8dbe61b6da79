// The block that writes a slave's automat, runs it and shows what it does, against the drive's automat.
#include "host/project/cam_module.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::Not;

// State 1 doubles the master's moves, and signal 1 leads on to state 2, which reverses them.
AutData lineData(VRD7AXIS_typ& master)
{
    AutData data{.Master = &master, .StartInterval = 1, .MaxMasterSpeed = 100};
    data.State[0].Event[0] = {AutEventType::startPosition, AutEventAttribute::atOnce, 0, 1};
    data.State[1] = {.CamIndex = autLinearCam, .MasterFactor = 1, .SlaveFactor = 2};
    data.State[1].Event[0] = {AutEventType::signal1, AutEventAttribute::atOnce, 0, 2};
    data.State[2] = {.CamIndex = autLinearCam, .MasterFactor = 1, .SlaveFactor = -1};
    return data;
}

struct ControlRig : Rig {
    using Rig::Rig;

    AutData& data = machine.controller().make(lineData(master));
    MC_QV_AutControl_typ& control =
        machine.block(MC_QV_AutControl, {.Slave = &slave, .Deceleration = 1000, .DataAddress = &data});

    void enable()
    {
        control.Enable = true;
        machine.runUntil([this] { return control.Valid || control.Error; }, 2s);
        ASSERT_TRUE(control.Valid);
    }

    void initData()
    {
        control.InitData = true;
        machine.runUntil([this] { return control.DataInitialized || control.Error; }, 2s);
        ASSERT_TRUE(control.DataInitialized) << raw(control.ErrorID);
        // A held InitData would make a Start one of two commands at once.
        control.InitData = false;
        machine.runCycles(2);
        EXPECT_FALSE(control.DataInitialized);
    }

    // Sets an input for one cycle.
    void pulse(bool MC_QV_AutControl_typ::*input)
    {
        control.*input = true;
        machine.runCycles(3);
        control.*input = false;
        machine.runCycles(3);
    }

    void start()
    {
        pulse(&MC_QV_AutControl_typ::Start);
        machine.runUntil([this] { return stateOf(slave) == AxisState::camAutomat || control.Error; }, 1s);
        ASSERT_EQ(stateOf(slave), AxisState::camAutomat) << raw(control.ErrorID);
        machine.runCycles(5);
    }

    void awaitStandstill()
    {
        machine.runUntil([this] { return stateOf(slave) == AxisState::standstill; }, 2s);
    }
};

struct AutControl : testing::Test, ControlRig {};

TEST(AutControlRuns, TheAutomatThatItHasWrittenWithAnyMaster)
{
    for (const auto& [masterName, slaveName] : allPairs) {
        SCOPED_TRACE(std::string{slaveName} + " follows " + masterName);
        ControlRig rig{0, masterName, slaveName};
        rig.enable();
        rig.initData();
        EXPECT_EQ(recordOf(rig.slave)->coupling.aut_data_owner, FbId::qvAutControl);
        rig.start();
        EXPECT_EQ(rig.control.ActualStateIndex, 1);
        const i32 before = rig.slave.monitor.position;
        rig.moveMasterBy(100);
        EXPECT_EQ(rig.slave.monitor.position - before, 2000);

        rig.pulse(&MC_QV_AutControl_typ::Signal1);
        EXPECT_EQ(rig.control.ActualStateIndex, 2);
        rig.moveMasterBy(50);
        EXPECT_EQ(rig.slave.monitor.position - before, 1500);
        EXPECT_TRUE(rig.control.Valid && rig.control.Busy);

        rig.pulse(&MC_QV_AutControl_typ::Stop);
        rig.awaitStandstill();
        EXPECT_EQ(stateOf(rig.slave), AxisState::standstill);
        EXPECT_TRUE(rig.control.Valid);
        rig.control.Enable = false;
        rig.machine.runCycles(3);
        EXPECT_EQ(outcomeOf(rig.control), idle);
    }
}

TEST_F(AutControl, WritesTheCommonPartStatesAndEventsAndNotesTheMasterOnAcceptance)
{
    runMasterAt(20);
    enable();
    drive.clearLog();
    initData();
    const std::vector<Write> sent = drive.writes();
    // Only states 0 to 2 are in use.
    EXPECT_THAT(sent, Contains(write(ParId::autStateIndex, 2)));
    EXPECT_THAT(sent, Not(Contains(write(ParId::autStateIndex, 3))));
    EXPECT_THAT(sent, testing::IsSupersetOf(writes({{505, 10}, {506, 1000}, {519, 1}, {520, 2}, {520, -1}})));
    // The master runs, so the start position lies ahead of it.
    const mc::AxisView axis = recordOf(slave);
    EXPECT_EQ(axis->coupling.master, &master);
    EXPECT_EQ(axis->coupling.master_par_id, ParId::none);
    EXPECT_EQ(axis->coupling.master_max_speed, 1000.0F);

    // Written again, everything goes out again.
    drive.clearLog();
    initData();
    EXPECT_THAT(drive.writes(), Contains(write(ParId::autMaxMasterSpeed, 1000)));
}

// State 1 leads the slave 100 drive units over 200 of the master into the cam of entry 5 of the drive's table,
// y = x^2 / 2000 over 1000 drive units of the master. The cam type is 1 during the compensation and 0 on the cam.
TEST_F(AutControl, ShowsTheCamTypeOfTheCompensationIntoACamOfTheTableAndMovesTheSlaveAlongIt)
{
    constexpr u16 entry = 5;
    drive.setBlock(ParId::camData, camBytes({1000, 500, {{1000, {0, 0, 0.0005F}}}}), entry);
    data.State[1].CamIndex = entry;
    data.State[1].SlaveFactor = 1;
    data.State[1].CompMode = AutCompensation::overDistances;
    data.State[1].CompMasterDistance = 20;
    data.State[1].CompSlaveDistance = 10;
    enable();
    EXPECT_EQ(control.ActualCamType, 0);
    initData();
    start();
    EXPECT_EQ(control.ActualStateIndex, 1);
    EXPECT_EQ(control.ActualCamType, 1) << "compensating into the cam";
    const i32 before = slave.monitor.position;
    moveMasterBy(25);
    EXPECT_EQ(control.ActualCamType, 0) << "on the cam";
    EXPECT_NEAR(slave.monitor.position - before, 101, 1);
    moveMasterBy(45);
    EXPECT_NEAR(slave.monitor.position - before, 225, 1);

    pulse(&MC_QV_AutControl_typ::Signal1);
    EXPECT_EQ(control.ActualStateIndex, 2);
    EXPECT_EQ(control.ActualCamType, 0);
}

// The master is on another drive: Enable that falls while the transfer of its position is set up ends the block with
// no lock held, the master's and the position transfer's included.
TEST_F(AutControl, EndsWithNoLockHeldWhenEnableFallsDuringTheLink)
{
    enable();
    control.InitData = true;
    constexpr u8 firstLinkStep = 2;
    constexpr u8 lastLinkStep = 5;
    machine.runUntil([this] { return control.step >= firstLinkStep && control.step <= lastLinkStep; }, 1s);
    ASSERT_GE(control.step, firstLinkStep);
    control.Enable = control.InitData = false;
    machine.runUntil([this] { return outcomeOf(control) == idle; }, 2s);
    EXPECT_EQ(outcomeOf(control), idle);
    EXPECT_FALSE(control.Error);
}

TEST_F(AutControl, RestartsWhereTheHaltLeftIt)
{
    enable();
    initData();
    start();
    pulse(&MC_QV_AutControl_typ::Signal1);
    pulse(&MC_QV_AutControl_typ::Stop);
    awaitStandstill();
    pulse(&MC_QV_AutControl_typ::Restart);
    machine.runUntil([this] { return stateOf(slave) == AxisState::camAutomat; }, 1s);
    machine.runCycles(5);
    EXPECT_EQ(control.ActualStateIndex, 2);
    const i32 before = slave.monitor.position;
    moveMasterBy(50);
    EXPECT_EQ(slave.monitor.position - before, -500);
}

// Unlike a data set that MC_QV_InitAutData writes, the start position lies ahead of a master of a period.
TEST(AutControlOfPeriodicMaster, PutsTheStartPositionAheadOfIt)
{
    ControlRig rig{3600};
    rig.moveMasterBy(100);
    rig.data.StartPosition = 50;
    rig.enable();
    rig.drive.clearLog();
    rig.initData();
    const mc::ModuloRec& units = recordOf(rig.master)->modulo;
    ASSERT_GT(units.period, 0U);
    const i64 present = rig.master.monitor.position;
    i64 expected = units.period_offset + 500;
    while (expected < present)
        expected += units.period;
    EXPECT_THAT(rig.drive.writes(), Contains(write(ParId::autStartPosition, static_cast<f64>(expected))));
}

TEST_F(AutControl, SignalsAndTheLockGoOutOnTheirEdges)
{
    enable();
    drive.clearLog();
    control.Signal2 = true;
    machine.runCycles(3);
    control.Signal2 = false;
    machine.runCycles(3);
    control.ParLock = 2;
    machine.runCycles(3);
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{516, 2}, {518, 2}, {527, 2}})));
}

TEST_F(AutControl, HaltsTheRunningAutomatWhenEnableFalls)
{
    enable();
    initData();
    start();
    runMasterAt(20);
    machine.runCycles(10);
    EXPECT_TRUE(slaveModel.speed() != 0);
    drive.clearLog();
    control.Enable = false;
    machine.runUntil([this] { return outcomeOf(control) == idle; }, 2s);
    EXPECT_EQ(outcomeOf(control), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_THAT(drive.writes(), Contains(write(ParId::halt, 10000)));
}

// The drive ends the run as its stop after the fault begins, before the axis is in ErrorStop.
TEST(AutControlFault, IsReportedOnceTheSlaveIsInErrorStop)
{
    for (const char* slaveName : {"Slave", "Virtual"}) {
        SCOPED_TRACE(slaveName);
        ControlRig rig{0, "Master", slaveName};
        rig.enable();
        rig.initData();
        rig.start();
        rig.runMasterAt(20);
        rig.machine.runCycles(10);
        ASSERT_NE(rig.slaveModel.speed(), 0);
        rig.slaveModel.raiseFault();
        EXPECT_EQ(rig.awaitError(rig.control), Error::driveError);
        EXPECT_EQ(stateOf(rig.slave), AxisState::errorStop);
        EXPECT_EQ(rig.machine.release(rig.control), idle);
        EXPECT_EQ(rig.machine.reset(rig.slave), done);
        EXPECT_NE(stateOf(rig.slave), AxisState::errorStop);
    }
}

// The automat runs on when the drive refuses the halt: the block halts it anew rather than wait for ever.
TEST_F(AutControl, TriesAgainWhenTheDriveRefusesTheHalt)
{
    enable();
    initData();
    start();
    runMasterAt(20);
    drive.refuse(Requests{ParId::halt}.once());
    control.Enable = false;
    machine.runUntil([this] { return outcomeOf(control) == idle; }, 2s);
    EXPECT_EQ(outcomeOf(control), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(slaveModel.isMoving());
}

// The drive has the start already: the slave is halted once the answer has come, and the list lock is free.
TEST_F(AutControl, AChangedSlaveWaitsForTheAnswerToTheStartAndThenHalts)
{
    enable();
    initData();
    runMasterAt(20);
    control.Start = true;
    constexpr u8 awaitCommand = 202;
    machine.runUntil([this] { return control.step == awaitCommand; }, 1s);
    control.Slave = &master;
    EXPECT_EQ(awaitError(control), Error::axisChanged);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(slaveModel.isMoving());
}

// The slave becomes the block's only when the drive has the start: a stop that comes between keeps it.
TEST_F(AutControl, AStopDuringTheStartKeepsTheSlave)
{
    enable();
    initData();
    // It is called after the block, in the same cycle.
    auto& stop = machine.block(MC_Stop, {.Axis = &slave, .Deceleration = 1000});
    control.Start = stop.Execute = true;
    EXPECT_EQ(awaitError(control), Error::abortedByOtherBlock);
    EXPECT_EQ(stateOf(slave), AxisState::stopping);
    EXPECT_EQ(recordOf(slave)->move_owner, FbId::stop);
    drive.clearLog();
    control.Enable = false;
    machine.runCycles(5);
    EXPECT_EQ(outcomeOf(control), idle);
    EXPECT_THAT(drive.writes(), Not(Contains(write(ParId::halt, 10000))));
    machine.release(stop);
}

TEST_F(AutControl, StartAndStopTogetherHaltTheAutomatAndThenFail)
{
    enable();
    initData();
    start();
    runMasterAt(20);
    control.Start = control.Stop = true;
    EXPECT_EQ(awaitError(control), Error::simultaneousCommands);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(slaveModel.isMoving());
}

TEST_F(AutControl, RefusesToStartTheDataOfACoupling)
{
    auto& gear = machine.block(MC_GearIn, this->gear());
    ASSERT_EQ(machine.execute(gear), done);
    ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &slave}), done);
    machine.release(gear);
    enable();
    control.Start = true;
    EXPECT_EQ(awaitError(control), Error::automatNotInitialized);
    EXPECT_NE(stateOf(slave), AxisState::camAutomat);
}

// A signal in the same call goes out no more.
TEST(AutControlOnVirtual, RefusesARestartAtOnce)
{
    ControlRig rig{0, "Master", "Virtual"};
    rig.enable();
    Drive& drive = rig.machine.drive(1);
    drive.clearLog();
    rig.control.Restart = rig.control.Signal1 = true;
    EXPECT_EQ(rig.awaitError(rig.control), Error::movementNotAllowed);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

} // namespace
} // namespace vrd7::host
