#include "tests/mc_library/drive_fb_apps/dwell_fixture.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

// A knife of one turn of 360 units (3600 drive units) on node 2, and a master on node 1, both ten drive units a unit.
struct CrossCutter : DwellTest {
    CrossCutter() : DwellTest{3600} {}

    // The instances of a first enabling: the last of their types, the two MUXes and the four EVWRs below them.
    static constexpr u16 v0 = slot(0x8800, 0), b0 = slot(0xAA00, 0), t0 = slot(0x9E00, 0);

    // In drive units: a synchronous phase of 400 master and 900 slave increments, a cut every 5000, the cut aligned at
    // 1200 of the knife's turn, the first compensation over 2500.
    MC_QV_CrossCutterControl_typ cutter()
    {
        return {.Master = &master,
                .Slave = &slave,
                .SyncMasterLength = 40,
                .SyncSlaveLength = 90,
                .CycleMasterLength = 500,
                .SlaveSyncPosition = 120,
                .StartCompensationLength = 250,
                .CamIndex = 253,
                .MasterMaxSpeed = 1000,
                .CutEnable = true};
    }

    f64 inDrive(ParId id) { return drive.number(id); }
    f64 inDrive(u16 id) { return drive.number(ParId{id}); }

    // The drive's own view of the phase: a cut runs in states 1, 2, 5 and 6 of a running automat.
    bool driveCompensates() { return inDrive(ParId::autActualCamType) != 0; }
    bool driveCuts()
    {
        const f64 state = inDrive(ParId::autActualState);
        return inDrive(ParId::autStatus) == 3 && (state == 1 || state == 2 || state == 5 || state == 6);
    }

    // Runs while the master moves, and counts the ends of the drive's phase that the block shows as InCompensation.
    int cutsWhile(int cycles)
    {
        int falls = 0;
        bool was = false;
        for (; cycles > 0; --cycles) {
            machine.runCycles(1);
            const bool shown = driveCuts() && !driveCompensates();
            falls += was && !shown ? 1 : 0;
            was = shown;
        }
        return falls;
    }

    // Until the master stands, and the block has seen it.
    void haltMaster()
    {
        EXPECT_EQ(machine.execute(MC_Halt, {.Axis = &master, .Deceleration = 100000}), done);
        machine.runCycles(10);
    }
};

TEST_F(CrossCutter, CreatesItsNetworkProgramsTheAutomatAndStartsIt)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_TRUE(block.Busy);
    EXPECT_FALSE(block.Standby);
    EXPECT_EQ(stateOf(slave), AxisState::cammed);
    const std::vector<Write> sent = drive.writes();
    const auto creates = std::ranges::count(sent, ParId::createInstance, &Write::parId);
    EXPECT_EQ(creates, 13);
    EXPECT_EQ(sent.front(), write(ParId::createInstance, b0));
    // The programme follows the first network position, resets the automat, and starts it at once.
    EXPECT_THAT(writesFrom(194),
                testing::IsSupersetOf(
                    writes({{503, 542}, {505, 1}, {506, 10000}, {518, 15}, {502, 260}, {v0 + 0x08, 2500 + 200}})));
    // The cycle length goes to the drive cyclically.
    machine.runCycles(5);
    EXPECT_EQ(inDrive(ParId{v0}), 5000);
    EXPECT_EQ(inDrive(ParId::autStatus), 3);
    EXPECT_EQ(recordOf(slave)->coupling.master, &master);
    EXPECT_EQ(recordOf(slave)->coupling.master_max_speed, 10000.0F);
}

// The block shows the drive's phase as the drive reports it: InSync while the cam type is 1 (the drive's compensation),
// InCompensation while it is 0; each end of the latter is a cut. The latch follows each cut.
TEST_F(CrossCutter, CountsTheCutsAndLatchesTheMasterAsTheDriveReports)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    runMasterAt(400);
    bool sawSync = false, sawCompensation = false, sawBoth = false;
    int falls = 0;
    bool was = false;
    for (int cycle = 0; cycle < 6000; ++cycle) {
        machine.runCycles(1);
        sawSync |= block.InSync;
        sawCompensation |= block.InCompensation;
        sawBoth |= block.InSync && block.InCompensation;
        const bool shown = driveCuts() && !driveCompensates();
        falls += was && !shown ? 1 : 0;
        was = shown;
    }
    haltMaster();
    EXPECT_TRUE(sawSync && sawCompensation);
    EXPECT_FALSE(sawBoth);
    EXPECT_GE(falls, 3);
    EXPECT_EQ(block.CutCount, static_cast<u32>(falls));
    EXPECT_EQ(block.InSync, driveCuts() && driveCompensates());
    EXPECT_EQ(block.InCompensation, driveCuts() && !driveCompensates());
    EXPECT_NE(inDrive(ParId{t0 + 0x60}), 0);
    EXPECT_EQ(block.LatchedMasterPosition, inDrive(ParId{t0 + 0x60}) - 200);
    EXPECT_FALSE(block.Error);
}

TEST_F(CrossCutter, HaltsWhenEnableFallsAndIsBusyUntilTheKnifeStands)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    runMasterAt(200);
    machine.runCycles(300);
    ASSERT_TRUE(slaveModel.isMoving());
    drive.clearLog();
    EXPECT_EQ(disable(block), idle);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Active || block.InSync || block.InCompensation || block.UpdateDone);
    EXPECT_EQ(block.CutCount, 0U);
}

// Enable falls in the call after the list that started the automat: the status word still says it does not run, but
// the knife is halted all the same.
TEST_F(CrossCutter, HaltsAKnifeThatItHasJustStarted)
{
    runMasterAt(200);
    auto& block = machine.block(MC_QV_CrossCutterControl, cutter());
    block.Enable = true;
    ASSERT_TRUE(machine.runUntil([&block] { return block.Active; }, 2s));
    block.Enable = false;
    machine.runUntil([&block] { return !block.Busy; }, 5s);
    EXPECT_EQ(outcomeOf(block), idle);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    machine.runCycles(50);
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// Programmed but not started; CutEnable starts it; CutEnable falling sends the signal that leads to the idle cycles.
TEST_F(CrossCutter, StandsByUntilCutEnableAndThenSwitchesToIdleCycles)
{
    MC_QV_CrossCutterControl_typ inputs = cutter();
    inputs.CutEnable = false;
    auto& block = enable(MC_QV_CrossCutterControl, inputs);
    ASSERT_TRUE(block.Active);
    machine.runCycles(10);
    EXPECT_TRUE(block.Standby);
    EXPECT_THAT(drive.writesOf(ParId::autCommand), IsEmpty());
    EXPECT_FALSE(slaveModel.isMoving());

    runMasterAt(200);
    drive.clearLog();
    block.CutEnable = true;
    machine.runCycles(20);
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{518, 15}, {502, 260}})));
    EXPECT_FALSE(block.Standby);
    EXPECT_GE(cutsWhile(1500), 1);
    EXPECT_GE(block.CutCount, 1U);

    drive.clearLog();
    block.CutEnable = false;
    ASSERT_TRUE(machine.runUntil([&] { return !drive.writes().empty(); }, 3s));
    machine.runCycles(20);
    EXPECT_THAT(drive.writesOf(ParId::autSetSignal), ElementsAre(write(ParId::autSetSignal, 8)));
    ASSERT_TRUE(machine.runUntil([&] { return inDrive(ParId::autActualState) == 4; }, 10s));
    machine.runCycles(100);
    EXPECT_NEAR(slaveModel.speed(), 0, 1e-6) << "idle cycles";
    const u32 cuts = block.CutCount;
    machine.runCycles(1000);
    EXPECT_EQ(block.CutCount, cuts);

    // And back to cutting.
    drive.clearLog();
    block.CutEnable = true;
    ASSERT_TRUE(machine.runUntil([&] { return !drive.writes().empty(); }, 3s));
    machine.runCycles(20);
    EXPECT_THAT(drive.writesOf(ParId::autSetSignal), ElementsAre(write(ParId::autSetSignal, 8)));
    EXPECT_GE(cutsWhile(3000), 1);
    EXPECT_TRUE(block.Active);
}

TEST_F(CrossCutter, RefusesBadInputsBeforeItClaimsTheKnife)
{
    struct Case {
        const char* name;
        void (*spoil)(MC_QV_CrossCutterControl_typ&);
    };
    const Case cases[] = {
        {"no synchronous slave length", [](MC_QV_CrossCutterControl_typ& in) { in.SyncSlaveLength = 0; }},
        {"a synchronous slave length of a turn", [](MC_QV_CrossCutterControl_typ& in) { in.SyncSlaveLength = 360; }},
        {"a cycle not longer than the synchronous phase",
         [](MC_QV_CrossCutterControl_typ& in) { in.CycleMasterLength = 40; }},
        {"a cycle below half an increment",
         [](MC_QV_CrossCutterControl_typ& in) {
             in.SyncMasterLength = 0.01F;
             in.CycleMasterLength = 0.02F;
         }},
        {"a start mode that is none", [](MC_QV_CrossCutterControl_typ& in) { in.StartMode = 0x0112; }},
        {"a cam beyond the table", [](MC_QV_CrossCutterControl_typ& in) { in.CamIndex = 15; }},
        {"a sync position beyond a turn", [](MC_QV_CrossCutterControl_typ& in) { in.SlaveSyncPosition = -361; }},
        {"a slower sync speed than half", [](MC_QV_CrossCutterControl_typ& in) { in.SyncSpeedCorrection = -51; }},
        {"a radius without divisions",
         [](MC_QV_CrossCutterControl_typ& in) {
             in.SyncMasterLength = 0;
             in.SyncRadius = 100;
         }},
        {"a length that is no number", [](MC_QV_CrossCutterControl_typ& in) { in.CycleMasterLength = NAN; }},
        {"a start interval beyond 32 bits", [](MC_QV_CrossCutterControl_typ& in) { in.MasterStartInterval = 3e8F; }},
        {"a synchronous master factor of 0",
         [](MC_QV_CrossCutterControl_typ& in) {
             in.SyncMasterLength = 0;
             in.SyncRadius = 0.01F;
             in.SyncDivisions = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MC_QV_CrossCutterControl_typ inputs = cutter();
        c.spoil(inputs);
        drive.clearLog();
        auto& block = enable(MC_QV_CrossCutterControl, inputs);
        EXPECT_EQ(block.ErrorID, Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
        EXPECT_NE(recordOf(slave)->move_owner2, FbId::qvCrossCutterControl);
        block.Enable = false;
        machine.runCycles(1);
        EXPECT_FALSE(block.Error);
    }
}

TEST_F(CrossCutter, AcceptsEveryStartModeAndACamFromTheRadius)
{
    for (const u16 mode : {0, 256, 273, 0x8000, 0x8100, 0x8111}) {
        SCOPED_TRACE(mode);
        MC_QV_CrossCutterControl_typ inputs = cutter();
        inputs.StartMode = mode;
        inputs.SyncMasterLength = 0;
        inputs.SyncRadius = 1000;
        inputs.SyncDivisions = 2;
        inputs.CamIndex = 0;
        auto& block = enable(MC_QV_CrossCutterControl, inputs);
        EXPECT_TRUE(block.Active) << raw(block.ErrorID);
        // 2 pi 1000 * 900 / (2 * 3600), and half of it behind the start compensation.
        EXPECT_EQ(recordOf(slave)->aut_shadow.states[1].master_factor, 785);
        EXPECT_EQ(recordOf(slave)->aut_shadow.states[2].cam_index, autLinearCam);
        EXPECT_EQ(disable(block), idle);
    }
}

// Another instance record on the same knife finds the instances and the programme: it sends the start only.
TEST_F(CrossCutter, ASecondEnablingSendsNoNetworkAndOnlyTheStart)
{
    auto& first = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(first.Active);
    ASSERT_EQ(disable(first), idle);
    drive.clearLog();
    auto& second = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(second.Active);
    EXPECT_EQ(std::ranges::count(drive.writes(), ParId::createInstance, &Write::parId), 0);
    EXPECT_THAT(writesFrom(518), ElementsAreArray(writes({{518, 15}, {502, 260}})));
    EXPECT_THAT(drive.writesOf(ParId::autReset), IsEmpty());
}

// A restart of the knife's drive loses its instances: the next enabling claims, creates and wires them anew.
TEST_F(CrossCutter, CreatesItsNetworkAnewAfterARestartOfTheDrive)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    ASSERT_EQ(disable(block), idle);
    drive.powerCycle();
    machine.runUntil([this] { return slave.network.init == 0; }, 1s);
    machine.runUntil([this] { return slave.network.init != 0; }, 120s);
    machine.power(slave).Enable = false;
    machine.runCycles(2);
    ASSERT_EQ(machine.reset(slave), done);
    machine.readyAxis("Slave");
    drive.clearLog();
    enable(block);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 13U);
    EXPECT_THAT(drive.writesOf(ParId::autReset), Not(IsEmpty()));
    EXPECT_THAT(drive.writesOf(ParId{v0 + 0x08}), ElementsAre(write(ParId{v0 + 0x08}, 2700)));
}

// StartMode 256: the first compensation ends at MasterStartPosition, the next time the master comes there.
TEST_F(CrossCutter, StartsWhereTheMasterNextComesToItsStartPosition)
{
    MC_QV_CrossCutterControl_typ inputs = cutter();
    inputs.StartMode = 256;
    inputs.MasterStartPosition = 100;
    auto& block = enable(MC_QV_CrossCutterControl, inputs);
    ASSERT_TRUE(block.Active);
    // 1000 less the compensation of 2500, one period on: the master stands at 0.
    EXPECT_THAT(drive.writesOf(ParId::autStartPosition), ElementsAre(write(ParId::autStartPosition, 2100)));
    EXPECT_THAT(drive.writesOf(ParId::autStartInterval), ElementsAre(write(ParId::autStartInterval, 5000)));
    EXPECT_EQ(recordOf(slave)->aut_shadow.states[0].events[0].type, 10);
}

// A new SlaveSyncPosition while the knife cuts: the shift of the cut goes into state 5, by the third signal.
TEST_F(CrossCutter, ShiftsTheCutOnAnUpdate)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    runMasterAt(200);
    machine.runCycles(200);
    drive.clearLog();
    block.SlaveSyncPosition = 130;
    block.Update = true;
    ASSERT_TRUE(machine.runUntil([&block] { return block.UpdateDone; }, 2s));
    EXPECT_EQ(recordOf(slave)->aut_shadow.states[5].comp_slave_distance, 3600 + 100);
    EXPECT_THAT(drive.writesOf(ParId::autSetSignal), ElementsAre(write(ParId::autSetSignal, 4)));
    EXPECT_THAT(drive.writesOf(ParId::autParLock),
                ElementsAre(write(ParId::autParLock, 1), write(ParId::autParLock, 0)));
    EXPECT_THAT(drive.writesOf(ParId::autCommand), IsEmpty());
    EXPECT_TRUE(block.Active);
}

// Enable falls as another block takes the knife: its movement is left alone, and the block ends.
TEST_F(CrossCutter, LeavesAMovementThatTakesTheKnifeAsEnableFalls)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    auto& move = machine.block(MC_MoveVelocity, moveAt(slave, 10));
    drive.clearLog();
    move.Execute = true;
    block.Enable = false;
    machine.runUntil([&block] { return !block.Busy; }, 2s);
    EXPECT_FALSE(block.Busy || block.Error || block.Active);
    EXPECT_THAT(drive.writesOf(ParId::halt), IsEmpty());
    machine.runCycles(50);
    EXPECT_TRUE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::continuousMotion);
    machine.release(move);
}

// A correction through the cycle length lasts one cut; the drive's compensations then have the plain length again.
TEST_F(CrossCutter, TakesACycleCorrectionForOneCut)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    runMasterAt(200);
    machine.runCycles(200);
    block.CycleCorrection = 10;
    block.Update = true;
    ASSERT_TRUE(machine.runUntil([&block] { return block.UpdateDone; }, 2s));
    EXPECT_TRUE(block.Active);
    EXPECT_EQ(inDrive(ParId{v0}), 5100);
    const u32 cuts = block.CutCount;
    ASSERT_TRUE(machine.runUntil([&] { return block.CutCount > cuts; }, 20s));
    machine.runCycles(20);
    EXPECT_EQ(inDrive(ParId{v0}), 5000);
    block.Update = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.UpdateDone);
}

// With bit 15 of StartMode the correction goes through state 6, by the second signal.
TEST_F(CrossCutter, TakesACorrectionThroughItsOwnState)
{
    MC_QV_CrossCutterControl_typ inputs = cutter();
    inputs.StartMode = 0x8000;
    auto& block = enable(MC_QV_CrossCutterControl, inputs);
    ASSERT_TRUE(block.Active);
    runMasterAt(200);
    machine.runCycles(200);
    drive.clearLog();
    block.CycleCorrection = 10;
    block.Update = true;
    ASSERT_TRUE(machine.runUntil([&block] { return block.UpdateDone; }, 2s));
    EXPECT_THAT(drive.writesOf(ParId::autSetSignal), ElementsAre(write(ParId::autSetSignal, 2)));
    EXPECT_EQ(recordOf(slave)->aut_shadow.states[6].comp_master_distance, 100);
    EXPECT_EQ(inDrive(ParId{v0}), 5000);
    // The same position of the cut: no slave shift, also before the first cut.
    EXPECT_EQ(recordOf(slave)->aut_shadow.states[5].comp_slave_distance, 3600);
    const u32 cuts = block.CutCount;
    ASSERT_TRUE(machine.runUntil([&] { return block.CutCount > cuts + 1; }, 20s));
    EXPECT_TRUE(block.Active);
}

// The programme has an entry behind its start: when the drive refuses it, the knife runs all the same, and is halted
// before the refusal is reported.
TEST_F(CrossCutter, HaltsAKnifeThatAFailedProgrammeHasStarted)
{
    runMasterAt(200);
    drive.refuse(Requests{ParId{v0 + 0x08}}.once());
    auto& block = machine.block(MC_QV_CrossCutterControl, cutter());
    block.Enable = true;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::listTransferFailed);
    EXPECT_THAT(drive.writesOf(ParId::autCommand), ElementsAre(write(ParId::autCommand, 260)));
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Active);
}

TEST_F(CrossCutter, HaltsBeforeItReportsABadUpdate)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    runMasterAt(200);
    machine.runCycles(300);
    drive.clearLog();
    block.CamIndex = 15;
    block.Update = true;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::invalidInput);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Active || block.InSync || block.CommandAborted);
    EXPECT_THAT(tracedValues(TraceEvent::blockError),
                ElementsAre(u32{raw(FbId::qvCrossCutterControl)} | u32{raw(Error::invalidInput)} << 16));
}

// A take-over is no error, and the block halts nothing that the other block moves.
TEST_F(CrossCutter, EndsAsAbortedWhenAnotherBlockTakesTheKnife)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    auto& move = machine.block(MC_MoveVelocity, moveAt(slave, 10));
    machine.trigger(move);
    drive.clearLog();
    machine.runUntil([&block] { return !block.Busy; }, 1s);
    EXPECT_TRUE(block.CommandAborted);
    EXPECT_FALSE(block.Active || block.Busy || block.Error);
    block.Enable = false;
    machine.runCycles(5);
    EXPECT_FALSE(block.CommandAborted);
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId::halt))));
    EXPECT_TRUE(slaveModel.isMoving());
    machine.release(move);
}

TEST_F(CrossCutter, HaltsTheKnifeBeforeItReportsTheLossOfTheMastersDrive)
{
    auto& block = enable(MC_QV_CrossCutterControl, cutter());
    ASSERT_TRUE(block.Active);
    runMasterAt(200);
    machine.runCycles(300);
    machine.drive(1).unplug();
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::communicationLost);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// A master parameter of the knife's own drive, without a Master.
TEST_F(CrossCutter, FollowsAParameterOfItsOwnDrive)
{
    MC_QV_CrossCutterControl_typ inputs = cutter();
    inputs.Master = nullptr;
    inputs.MasterParID = spareParameter;
    auto& block = enable(MC_QV_CrossCutterControl, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_EQ(recordOf(slave)->aut_shadow.master_source, spareParameter);
    EXPECT_EQ(disable(block), idle);
}

} // namespace
} // namespace vrd7::host
