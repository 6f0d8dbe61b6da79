// The block that commands the automat of a slave and shows its status, against the drive's automat.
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

using Input = bool MC_QV_AutCommand_typ::*;

struct CommandRig : Rig {
    using Rig::Rig;

    AutData& data = machine.controller().make(lineData(master));
    MC_QV_AutCommand_typ& command = machine.block(MC_QV_AutCommand, {.Slave = &slave, .Deceleration = 1000});

    void writeData()
    {
        ASSERT_EQ(machine.execute(MC_QV_InitAutData,
                                  {.Slave = &slave, .StateIndex = 255, .EventIndex = 255, .DataAddress = &data}),
                  done);
    }

    void enable()
    {
        command.Enable = true;
        machine.runUntil([this] { return command.Valid || command.Error; }, 2s);
        ASSERT_TRUE(command.Valid) << raw(command.ErrorID);
    }

    // Raises inputs in one call, and lets them fall a few cycles later.
    void pulse(std::initializer_list<Input> inputs)
    {
        for (const Input input : inputs)
            command.*input = true;
        machine.runCycles(3);
        for (const Input input : inputs)
            command.*input = false;
        machine.runCycles(3);
    }

    void start()
    {
        pulse({&MC_QV_AutCommand_typ::Start});
        machine.runUntil([this] { return command.AutActive || command.Error; }, 1s);
        ASSERT_TRUE(command.AutActive) << raw(command.ErrorID);
        EXPECT_EQ(stateOf(slave), AxisState::camAutomat);
    }

    void awaitStandstill()
    {
        machine.runUntil([this] { return stateOf(slave) == AxisState::standstill; }, 2s);
        machine.runCycles(5);
    }
};

struct AutCommand : testing::Test, CommandRig {};

TEST(AutCommandRuns, TheAutomatWithAnyMasterAndShowsWhatItDoes)
{
    for (const auto& [masterName, slaveName] : allPairs) {
        SCOPED_TRACE(std::string{slaveName} + " follows " + masterName);
        CommandRig rig{0, masterName, slaveName};
        rig.writeData();
        rig.enable();
        EXPECT_FALSE(rig.command.AutActive || rig.command.AutStandby || rig.command.NoCam);
        rig.start();
        EXPECT_EQ(rig.command.ActualStateIndex, 1);
        EXPECT_TRUE(rig.command.NoCam && !rig.command.CamActive) << "a straight line without a compensation";
        EXPECT_EQ(rig.command.ActualCamIndex, autLinearCam);
        const i32 before = rig.slave.monitor.position;
        rig.moveMasterBy(100);
        EXPECT_EQ(rig.slave.monitor.position - before, 2000);

        rig.pulse({&MC_QV_AutCommand_typ::SetSignal1});
        EXPECT_EQ(rig.command.ActualStateIndex, 2);
        rig.moveMasterBy(50);
        EXPECT_EQ(rig.slave.monitor.position - before, 1500);

        rig.pulse({&MC_QV_AutCommand_typ::Stop});
        rig.awaitStandstill();
        EXPECT_TRUE(rig.command.Valid && rig.command.AutStandby && !rig.command.AutActive);
        EXPECT_EQ(rig.command.ActualStateIndex, 2);
        rig.command.Enable = false;
        rig.machine.runCycles(3);
        EXPECT_EQ(outcomeOf(rig.command), idle);
    }
}

TEST_F(AutCommand, RestartsWhereTheHaltLeftItAndEndsIt)
{
    writeData();
    enable();
    start();
    pulse({&MC_QV_AutCommand_typ::SetSignal1});
    pulse({&MC_QV_AutCommand_typ::Stop});
    awaitStandstill();
    pulse({&MC_QV_AutCommand_typ::Restart});
    machine.runUntil([this] { return command.AutActive; }, 1s);
    EXPECT_EQ(command.ActualStateIndex, 2);
    const i32 before = slave.monitor.position;
    moveMasterBy(50);
    EXPECT_EQ(slave.monitor.position - before, -500);

    drive.clearLog();
    pulse({&MC_QV_AutCommand_typ::EndAutomat});
    awaitStandstill();
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{1009, 10000}, {502, 261}})));
    EXPECT_TRUE(command.Valid && !command.AutActive && !command.AutStandby);
}

// State 1 leads the slave 100 drive units over 200 of the master into the cam of entry 5 of the drive's table,
// y = x^2 / 2000 over 1000 drive units of the master. The cam type is 1 during the compensation and 0 on the cam.
TEST_F(AutCommand, ShowsTheCompensationIntoACamOfTheTableAndMovesTheSlaveAlongIt)
{
    constexpr u16 entry = 5;
    drive.setBlock(ParId::camData, camBytes({1000, 500, {{1000, {0, 0, 0.0005F}}}}), entry);
    data.State[1].CamIndex = entry;
    data.State[1].SlaveFactor = 1;
    data.State[1].CompMode = AutCompensation::overDistances;
    data.State[1].CompMasterDistance = 20;
    data.State[1].CompSlaveDistance = 10;
    writeData();
    enable();
    start();
    EXPECT_TRUE(command.CamActive && !command.NoCam) << "compensating into the cam";
    EXPECT_EQ(command.ActualCamIndex, entry);
    EXPECT_EQ(command.ActualStateIndex, 1);
    const i32 before = slave.monitor.position;
    moveMasterBy(10);
    EXPECT_TRUE(command.CamActive && !command.NoCam) << "still compensating";
    moveMasterBy(15);
    EXPECT_TRUE(command.NoCam && !command.CamActive) << "on the cam";
    EXPECT_EQ(command.ActualCamIndex, entry);
    EXPECT_NEAR(slave.monitor.position - before, 101, 1);
    moveMasterBy(45);
    EXPECT_NEAR(slave.monitor.position - before, 225, 1);

    // Signal 1 leads on to the straight line of state 2, which has no compensation either.
    pulse({&MC_QV_AutCommand_typ::SetSignal1});
    EXPECT_EQ(command.ActualStateIndex, 2);
    EXPECT_TRUE(command.NoCam && !command.CamActive);
    EXPECT_EQ(command.ActualCamIndex, autLinearCam);
}

TEST_F(AutCommand, StartsOnceValidWhenStartIsHeldAsEnableRises)
{
    writeData();
    command.Start = true;
    enable();
    machine.runUntil([this] { return command.AutActive; }, 1s);
    EXPECT_EQ(stateOf(slave), AxisState::camAutomat);
}

TEST_F(AutCommand, StartAndStopTogetherSendNothingForThem)
{
    writeData();
    enable();
    drive.clearLog();
    pulse({&MC_QV_AutCommand_typ::Start, &MC_QV_AutCommand_typ::Stop});
    EXPECT_EQ(command.ErrorID, Error::simultaneousCommands);
    EXPECT_THAT(drive.writes(), IsEmpty());

    // While the automat runs, it is halted first.
    command.Enable = false;
    machine.runCycles(3);
    enable();
    start();
    command.Start = command.Stop = false;
    machine.runCycles(2);
    command.Restart = command.Stop = true;
    EXPECT_EQ(awaitError(command), Error::simultaneousCommands);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(slaveModel.isMoving());
}

TEST_F(AutCommand, AStopThatComesWithASignalIsNotLost)
{
    writeData();
    enable();
    start();
    drive.clearLog();
    pulse({&MC_QV_AutCommand_typ::SetSignal1, &MC_QV_AutCommand_typ::Stop});
    awaitStandstill();
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{516, 1}, {1009, 10000}})));
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_FALSE(command.Error);
}

TEST_F(AutCommand, WritesTheLockOfAtMostTwo)
{
    writeData();
    enable();
    command.ParLock = 2;
    drive.clearLog();
    command.SetParLock = true;
    machine.runCycles(5);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::autParLock, 2)));
    EXPECT_TRUE(command.ParLockDone);
    command.SetParLock = false;
    machine.runCycles(2);
    EXPECT_FALSE(command.ParLockDone);

    command.ParLock = 3;
    pulse({&MC_QV_AutCommand_typ::SetParLock});
    EXPECT_EQ(command.ErrorID, Error::invalidInput);
}

// A state written while the automat runs reaches it when the automat enters that state, but under the lock only once
// the lock is open again: as long as it is closed the automat runs on the data it had.
TEST(AutCommandLock, KeepsWhatTheAutomatRunsOnUntilItIsOpened)
{
    struct Case {
        u8 lock;
        bool openedBeforeTheState;
        i32 slaveFactor; // that the automat follows in state 2
    };
    for (const Case& given : {Case{0, false, 3}, Case{1, false, -1}, Case{2, false, -1}, Case{1, true, 3}}) {
        SCOPED_TRACE(testing::Message() << "lock " << int{given.lock}
                                        << (given.openedBeforeTheState ? ", opened" : ""));
        CommandRig rig;
        rig.writeData();
        rig.enable();
        rig.start();
        rig.command.ParLock = given.lock;
        rig.pulse({&MC_QV_AutCommand_typ::SetParLock});
        EXPECT_FALSE(rig.command.Error) << raw(rig.command.ErrorID);
        MC_QV_InitAutState_typ state{.Master = &rig.master,
                                     .Slave = &rig.slave,
                                     .StateIndex = 2,
                                     .CamIndex = autLinearCam,
                                     .MasterFactor = 1,
                                     .SlaveFactor = 3};
        ASSERT_EQ(rig.machine.execute(MC_QV_InitAutState, state), done);
        if (given.openedBeforeTheState) {
            rig.command.ParLock = 0;
            rig.pulse({&MC_QV_AutCommand_typ::SetParLock});
        }
        rig.pulse({&MC_QV_AutCommand_typ::SetSignal1});
        EXPECT_EQ(rig.command.ActualStateIndex, 2);
        const i32 before = rig.slave.monitor.position;
        rig.moveMasterBy(50);
        EXPECT_EQ(rig.slave.monitor.position - before, given.slaveFactor * 500);
    }
}

TEST_F(AutCommand, RefusesToStartTheDataOfACoupling)
{
    auto& gear = machine.block(MC_GearIn, this->gear());
    ASSERT_EQ(machine.execute(gear), done);
    ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &slave}), done);
    machine.release(gear);
    enable();
    command.Start = true;
    EXPECT_EQ(awaitError(command), Error::automatNotInitialized);
    EXPECT_NE(stateOf(slave), AxisState::camAutomat);
}

TEST_F(AutCommand, HaltsTheRunningAutomatWhenEnableFalls)
{
    writeData();
    enable();
    start();
    runMasterAt(20);
    drive.clearLog();
    command.Enable = false;
    machine.runUntil([this] { return outcomeOf(command) == idle; }, 2s);
    EXPECT_EQ(outcomeOf(command), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_THAT(drive.writes(), Contains(write(ParId::halt, 10000)));
}

// The automat runs on when the drive refuses the halt: without Enable the block halts it anew, and stays busy only
// until the halt is done or a fault has ended the movement.
TEST_F(AutCommand, HaltsAgainWhenTheDriveRefusesTheHalt)
{
    writeData();
    enable();
    start();
    runMasterAt(20);
    drive.refuse(Requests{ParId::halt}.once());
    command.Enable = false;
    machine.runUntil([this] { return outcomeOf(command) == idle; }, 2s);
    EXPECT_EQ(outcomeOf(command), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(slaveModel.isMoving());

    enable();
    start();
    drive.refuse(Requests{ParId::halt});
    command.Enable = false;
    machine.runCycles(20);
    EXPECT_TRUE(command.Busy || command.Error);
    EXPECT_EQ(stateOf(slave), AxisState::camAutomat);
    slaveModel.raiseFault();
    machine.runUntil([this] { return outcomeOf(command) == idle; }, 2s);
    EXPECT_EQ(outcomeOf(command), idle);
    EXPECT_EQ(stateOf(slave), AxisState::errorStop);
}

// A Stop that the drive refuses shows the error while the automat runs on; Enable that falls then halts it.
TEST_F(AutCommand, HaltsWhenEnableFallsAfterARefusedStop)
{
    writeData();
    enable();
    start();
    runMasterAt(20);
    drive.refuse(Requests{ParId::halt}.once());
    pulse({&MC_QV_AutCommand_typ::Stop});
    EXPECT_EQ(command.ErrorID, Error::driveError);
    EXPECT_EQ(stateOf(slave), AxisState::camAutomat);
    command.Enable = false;
    machine.runUntil([this] { return outcomeOf(command) == idle; }, 2s);
    EXPECT_EQ(outcomeOf(command), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(slaveModel.isMoving());
}

// Enable that rises again while the block halts the automat finds it valid once the slave stands.
TEST_F(AutCommand, IsValidAgainWhenEnableReturnsDuringTheHalt)
{
    writeData();
    enable();
    start();
    runMasterAt(20);
    command.Enable = false;
    machine.runCycles(1);
    command.Enable = true;
    awaitStandstill();
    EXPECT_TRUE(command.Valid);
    start();
}

// Switched off and on again while it halts, the block starts the automat anew with Start held, as at any switch-on.
TEST_F(AutCommand, StartsAgainWhenEnableReturnsDuringTheHaltWithStartHeld)
{
    writeData();
    command.Start = true;
    enable();
    ASSERT_TRUE(machine.runUntil([this] { return command.AutActive; }, 1s));
    runMasterAt(20);
    command.Enable = false;
    machine.runCycles(1);
    command.Enable = true;
    awaitStandstill();
    EXPECT_TRUE(machine.runUntil([this] { return command.AutActive; }, 2s));
    EXPECT_EQ(stateOf(slave), AxisState::camAutomat);
}

// The answer to the start is seen, so that the slave is halted before the error shows.
TEST_F(AutCommand, AChangedSlaveWaitsUntilNoListIsUnderWay)
{
    writeData();
    enable();
    runMasterAt(20);
    command.Start = true;
    constexpr u8 awaitCommand = 12;
    machine.runUntil([this] { return command.step == awaitCommand; }, 1s);
    command.Slave = &master;
    EXPECT_EQ(awaitError(command), Error::axisChanged);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(slaveModel.isMoving());
}

TEST_F(AutCommand, AnotherMovementAbortsIt)
{
    writeData();
    enable();
    start();
    ASSERT_EQ(machine.execute(MC_MoveAdditive, moveBy(slave, 10)), done);
    EXPECT_EQ(outcomeOf(command), aborted);
    command.Enable = false;
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(command), idle);
}

TEST(AutCommandOnVirtual, EndsAnAutomatThatDoesNotRunWithoutAList)
{
    CommandRig rig{0, "Master", "Virtual"};
    rig.writeData();
    rig.enable();
    Drive& drive = rig.machine.drive(1);
    drive.clearLog();
    rig.pulse({&MC_QV_AutCommand_typ::EndAutomat});
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_TRUE(rig.command.Valid);
}

} // namespace
} // namespace vrd7::host
