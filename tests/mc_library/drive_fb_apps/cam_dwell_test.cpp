#include "host/project/cam_module.h"
#include "tests/mc_library/drive_fb_apps/dwell_fixture.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using QvCamDwell = DwellTest;

// The instances of a first switch-on: V0, A0, M0 are the last of their types, C0..C2, E0..E3, L0..L2 the last three,
// four and three.
constexpr u16 v0 = slot(0x8800, 0), a0 = slot(0x8600, 0), m0 = slot(0xA400, 0);
constexpr u16 c0 = slot(0x9200, 2), c1 = slot(0x9200, 1), c2 = slot(0x9200, 0);
constexpr u16 e0 = slot(0x8A00, 3), e1 = slot(0x8A00, 2), e2 = slot(0x8A00, 1), e3 = slot(0x8A00, 0);
constexpr u16 l0 = slot(0x8400, 2), l1 = slot(0x8400, 1), l2 = slot(0x8400, 0);

// In drive units: lead-in 100 over 50, lead-out 200 over 70 from 300 on, a dwell of 400 and a start at 1000.
MC_QV_CamDwell_typ dwellCam(Rig& rig)
{
    return {.Master = &rig.master,
            .Slave = &rig.slave,
            .LeadInMasterDistance = 10,
            .LeadInSlaveDistance = 5,
            .LeadOutMasterDistance = 20,
            .LeadOutSlaveDistance = 7,
            .LeadOutPosition = 30,
            .MasterStartPosition = 100,
            .DwellMasterDistance = 40,
            .MasterFactor = 360,
            .SlaveFactor = 90,
            .CamTableID = 253};
}

TEST_F(QvCamDwell, CreatesAndWiresItsNetworkAndProgramsTheAutomat)
{
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_TRUE(block.Busy);
    EXPECT_FALSE(block.InSync || block.InCam || block.InDwell); // the automat waits for the start
    EXPECT_EQ(stateOf(slave), AxisState::synchronizedMotion);
    // clang-format off
    EXPECT_THAT(writesBetween(777, 194), ElementsAreArray(writes({
        {777, v0},
        {777, a0}, {a0 + 0x10, 619}, {a0, 2},
        {777, c0 + 0x20}, {c0, a0 + 0x18}, {c0 + 0x20, 6},
        {777, m0}, {m0 + 0x08, 517}, {m0 + 0x10, 3}, {m0 + 0x40, 310}, {m0 + 0x50, 310}, {m0, 1},
        {777, c1 + 0x20}, {c1 + 0x08, 0}, {c1 + 0x20, 4},
        {777, e0 + 0x20}, {e0, c1 + 0x28}, {e0 + 0x08, 310}, {e0 + 0x18, v0 + 0x08},
        {777, l0}, {l0 + 0x08, v0}, {l0 + 0x10, v0 + 0x08}, {l0 + 0x20, c0 + 0x28}, {l0 + 0x28, m0 + 0x18},
        {l0, 0x0E00},
        {777, l1}, {l1 + 0x08, c0 + 0x28}, {l1 + 0x10, m0 + 0x18}, {l1 + 0x20, v0}, {l1 + 0x28, v0 + 0x08},
        {l1, 0x8880},
        {777, e1 + 0x20}, {e1, l1 + 0x18}, {e1 + 0x08, 292}, {e1 + 0x18, v0},
        {777, e2 + 0x20}, {e2, l1 + 0x18}, {e2 + 0x08, 292}, {e2 + 0x18, v0 + 0x08},
        {777, l2}, {l2 + 0x10, v0 + 0x40}, {l2, 14},
        {777, c2 + 0x20}, {c2, 517}, {c2 + 0x08, 0}, {c2 + 0x20, 4},
        {777, e3 + 0x20}, {e3, c2 + 0x28}, {e3 + 0x08, 292}, {e3 + 0x18, v0 + 0x40}, {e3 + 0x20, 2},
        // what may change: the master's source, the lead-out position, and the idle variable for both requests
        {a0 + 0x08, 542}, {c0 + 0x08, 300}, {c1, v0 + 0x10}, {l2 + 0x08, v0 + 0x10}})));
    // The slave is on another drive, so the master arrives as the first network position; the start is 1000 - 100.
    EXPECT_THAT(writesFrom(194), ElementsAreArray(writes({
        {194, 255}, {194, 0}, {194, 1}, {194, 2}, {194, 3}, {194, 4}, {920, 2},
        {503, 542}, {504, 900}, {926, 1}, {505, 1}, {506, 0.5}, {611, l2 + 0x18}, {937, l1 + 0x18}, {938, l0 + 0x18},
        {513, 15}, {528, 1}, {515, 1}, {508, 1}, {513, 10}, {508, 2}, {513, 16}, {514, 12},
        {507, 1}, {509, 0xFFFF}, {519, 360}, {520, 90}, {510, 30}, {511, 100}, {512, 50},
        {508, 0}, {513, 18}, {514, 12}, {515, 4}, {508, 1}, {513, 17}, {515, 4}, {508, 2}, {513, 12}, {514, 12},
        {515, 2},
        {507, 2}, {509, 0xFFFF}, {519, 400}, {520, 0},
        {508, 0}, {513, 12}, {514, 12}, {528, 1}, {515, 3}, {508, 1}, {513, 13}, {515, 3},
        {507, 3}, {509, 0xFFFF}, {519, 360}, {520, 90},
        {508, 0}, {513, 18}, {514, 12}, {515, 4}, {508, 1}, {513, 17}, {515, 4}, {508, 2}, {513, 12}, {514, 12},
        {515, 2}, {508, 3}, {513, 13}, {515, 2},
        {507, 4}, {509, 0xFFFE}, {520, 0}, {510, 30}, {511, 200}, {512, 70},
        {508, 0}, {513, 12}, {514, 12},
        {502, 260}})));
    // clang-format on
    EXPECT_EQ(recordOf(slave)->coupling.master, &master);
    EXPECT_EQ(recordOf(slave)->coupling.master_par_id, ParId::none);
}

// The instances stay the drive's: a later switch-on, by this instance or another, sends only the wiring that changed.
TEST_F(QvCamDwell, FindsItsInstancesAgainAndSendsOnlyTheWiringThatChanged)
{
    auto& first = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(first.Active);
    ASSERT_EQ(disable(first), idle);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);

    MC_QV_CamDwell_typ inputs = dwellCam(*this);
    inputs.ExitParID = spareParameter;
    drive.clearLog();
    auto& second = enable(MC_QV_CamDwell, inputs);
    ASSERT_TRUE(second.Active) << raw(second.ErrorID);
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId::createInstance))));
    // The automat's data are this block's, so the real slave's automat is only told to end its last run.
    EXPECT_THAT(writesBetween(c1, 502), ElementsAreArray(writes({{c1, toNumber(spareParameter)}})));
    EXPECT_EQ(writesFrom(502).front(), write(ParId::autCommand, 261));

    ASSERT_EQ(disable(second), idle);
    drive.clearLog();
    auto& third = enable(MC_QV_CamDwell, inputs);
    ASSERT_TRUE(third.Active);
    EXPECT_THAT(writesBetween(777, 502), IsEmpty());
}

TEST_F(QvCamDwell, RefusesBadInputsAndSendsNothing)
{
    struct Case {
        const char* name;
        void (*spoil)(MC_QV_CamDwell_typ&);
        Error error;
    };
    const Case cases[] = {
        {"no cam", [](MC_QV_CamDwell_typ& in) { in.CamTableID = 0; }, Error::invalidCamTableId},
        {"beyond the table", [](MC_QV_CamDwell_typ& in) { in.CamTableID = 15; }, Error::invalidCamTableId},
        {"a position that is no number", [](MC_QV_CamDwell_typ& in) { in.LeadOutPosition = NAN; }, Error::invalidInput},
        {"a distance beyond 32 bits", [](MC_QV_CamDwell_typ& in) { in.LeadInSlaveDistance = 3e8F; },
         Error::invalidInput},
        {"a factor beyond 32 bits", [](MC_QV_CamDwell_typ& in) { in.SlaveFactor = -3e9F; }, Error::invalidInput},
        {"a speed that is no number", [](MC_QV_CamDwell_typ& in) { in.MasterMaxVelocity = NAN; }, Error::invalidInput},
        {"a speed that is infinite in drive units", [](MC_QV_CamDwell_typ& in) { in.MasterMaxVelocity = 3e38F; },
         Error::invalidInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MC_QV_CamDwell_typ inputs = dwellCam(*this);
        c.spoil(inputs);
        drive.clearLog();
        auto& block = enable(MC_QV_CamDwell, inputs);
        EXPECT_EQ(block.ErrorID, c.error);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
        block.Enable = false;
        machine.runCycles(1);
        EXPECT_FALSE(block.Error);
    }
}

// Each edge goes out once, also while the other input is held; edges of one call go out in one list.
TEST_F(QvCamDwell, SendsEachStartAndExitOncePerEdge)
{
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    const auto requests = [this] {
        std::vector<Write> sent;
        for (const Write& w : drive.writes())
            if ((toNumber(w.parId) == v0 || toNumber(w.parId) == v0 + 0x40))
                sent.push_back(w);
        drive.clearLog();
        return sent;
    };
    drive.clearLog();
    block.Start = true;
    machine.runCycles(5);
    EXPECT_EQ(requests(), writes({{v0 + 0x40, 1}}));
    block.Exit = true;
    machine.runCycles(5);
    EXPECT_EQ(requests(), writes({{v0, 1}}));
    block.Start = block.Exit = false;
    machine.runCycles(2);
    EXPECT_THAT(requests(), IsEmpty());
    block.Start = block.Exit = true;
    machine.runCycles(5);
    EXPECT_EQ(requests(), writes({{v0 + 0x40, 1}, {v0, 1}}));
    // With Exit held, a new Start goes out alone.
    block.Start = false;
    machine.runCycles(2);
    block.Start = true;
    machine.runCycles(5);
    EXPECT_EQ(requests(), writes({{v0 + 0x40, 1}}));
    EXPECT_TRUE(block.Active);
}

// An Update that rises with Start goes first; the start follows in a later call.
TEST_F(QvCamDwell, ChangesTheCouplingOnTheFlyBeforeItForwardsAStart)
{
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    drive.clearLog();
    block.DwellMasterDistance = 0;
    block.Update = block.Start = true;
    machine.runUntil([&block] { return block.UpdateDone; }, 1s);
    machine.runCycles(5);
    // The dwell in force locks the change until a transition; only the next states after a cycle change.
    EXPECT_EQ(
        writesBetween(527, v0 + 0x40),
        writes({{527, 2}, {507, 1}, {508, 2}, {515, 3}, {507, 2}, {519, 1}, {507, 3}, {508, 2}, {515, 3}, {527, 0}}));
    EXPECT_EQ(drive.writes().back(), write(ParId{v0 + 0x40}, 1));
    EXPECT_TRUE(block.UpdateDone);

    // Nothing changed: nothing is sent, and the update is done at once.
    block.Update = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.UpdateDone);
    drive.clearLog();
    block.Update = true;
    machine.runCycles(1);
    EXPECT_TRUE(block.UpdateDone);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

TEST_F(QvCamDwell, HaltsBeforeItReportsABadUpdate)
{
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    drive.clearLog();
    block.CamTableID = 15;
    block.Update = true;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::invalidCamTableId);
    // The halt takes back the requests too.
    const std::vector<Write> halt = writesFrom(1009);
    ASSERT_EQ(halt.size(), 3U);
    EXPECT_EQ(halt[1], write(ParId{v0 + 0x40}, 0));
    EXPECT_EQ(halt[2], write(ParId{v0}, 0));
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Active || block.InSync);
}

TEST_F(QvCamDwell, HaltsWhenEnableFallsAndIsBusyUntilTheSlaveStands)
{
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    drive.clearLog();
    EXPECT_EQ(disable(block), idle);
    const std::vector<Write> sent = drive.writes();
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(sent[0].parId, ParId::halt);
    EXPECT_EQ(sent[1], write(ParId{v0 + 0x40}, 0));
    EXPECT_EQ(sent[2], write(ParId{v0}, 0));
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// A take-over is no error, and the block halts nothing that the other block moves.
TEST_F(QvCamDwell, EndsAsAbortedWhenAnotherBlockTakesTheSlave)
{
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    auto& move = machine.block(MC_MoveVelocity, moveAt(slave, 10));
    machine.trigger(move);
    drive.clearLog();
    block.Start = true;
    machine.runUntil([&block] { return !block.Busy; }, 1s);
    EXPECT_TRUE(block.CommandAborted);
    EXPECT_FALSE(block.Active || block.Busy || block.Error);
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId::halt))));
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId{v0 + 0x40}))));
    block.Enable = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.CommandAborted);
    machine.release(move);
}

// A restart of the slave's drive loses its instances: the next switch-on claims, creates and wires them anew.
TEST_F(QvCamDwell, CreatesItsNetworkAnewAfterARestartOfTheDrive)
{
    auto& first = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(first.Active);
    ASSERT_EQ(disable(first), idle);
    drive.powerCycle();
    machine.runUntil([this] { return slave.network.init == 0; }, 1s);
    machine.runUntil([this] { return slave.network.init != 0; }, 120s);
    machine.power(slave).Enable = false;
    machine.runCycles(2);
    ASSERT_EQ(machine.reset(slave), done);
    machine.readyAxis("Slave");
    drive.clearLog();
    enable(first);
    ASSERT_TRUE(first.Active) << raw(first.ErrorID);
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 13U);
    EXPECT_THAT(writesBetween(a0 + 0x08, 194), ElementsAreArray(writes({
                                                   {a0 + 0x08, 542},
                                                   {c0 + 0x08, 300},
                                                   {c1, v0 + 0x10},
                                                   {l2 + 0x08, v0 + 0x10},
                                               })));
}

// Slave values round half away from zero; master values add half an increment and are cut toward zero, whatever
// their sign. The lead-in is the first compensation of the program, the lead-out the second.
TEST_F(QvCamDwell, RoundsSlaveValuesAndCutsMasterValues)
{
    struct Case {
        f32 leadInMaster, leadInSlave;
        f64 masterIncrements, slaveIncrements;
    };
    for (const Case& c : {Case{-0.16F, -0.16F, -1, -2}, Case{-0.14F, -0.14F, -0, -1}, Case{0.16F, 0.14F, 2, 1}}) {
        SCOPED_TRACE(c.leadInMaster);
        MC_QV_CamDwell_typ inputs = dwellCam(*this);
        inputs.LeadInMasterDistance = c.leadInMaster;
        inputs.LeadInSlaveDistance = c.leadInSlave;
        drive.clearLog();
        auto& block = enable(MC_QV_CamDwell, inputs);
        ASSERT_TRUE(block.Active) << raw(block.ErrorID);
        EXPECT_EQ(drive.writesOf(ParId::autCompMasterDistance).front(), write(ParId{511}, c.masterIncrements));
        EXPECT_EQ(drive.writesOf(ParId::autCompSlaveDistance).front(), write(ParId{512}, c.slaveIncrements));
        ASSERT_EQ(disable(block), idle);
    }
}

// A refused switch-on leaves the record of the coupling in force as it is, which the shift blocks read.
TEST_F(QvCamDwell, RefusesASlaveThatIsCoupledAlreadyAndLeavesItsCouplingAlone)
{
    auto& first = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(first.Active);
    const f32 speed = recordOf(slave)->coupling.master_max_speed;
    MC_QV_CamDwell_typ inputs = dwellCam(*this);
    inputs.Master = nullptr;
    inputs.MasterParID = spareParameter;
    inputs.MasterMaxVelocity = 777;
    drive.clearLog();
    auto& second = enable(MC_QV_CamDwell, inputs);
    EXPECT_EQ(second.ErrorID, Error::movementNotAllowed);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_EQ(recordOf(slave)->coupling.master_par_id, ParId::none);
    EXPECT_EQ(recordOf(slave)->coupling.master_max_speed, speed);
    EXPECT_TRUE(first.Active);
}

// The drive's network and automat lead the slave: a start runs the lead-in and the cam, the dwell follows each cycle,
// and an exit leads out at the lead-out position, after which the automat waits for the next start.
TEST_F(QvCamDwell, RunsLeadInCamDwellAndLeadOutAsTheDriveLeadsIt)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    const auto standing = slaveModel.position();
    machine.runCycles(20);
    EXPECT_FALSE(block.InSync);
    EXPECT_EQ(slaveModel.position(), standing);

    block.Start = true;
    const auto sees = [this](const bool& output) { return machine.runUntil([&output] { return output; }, 2s); };
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_TRUE(sees(block.InDwell));
    EXPECT_FALSE(block.InCam);
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_GT(slaveModel.position(), standing);
    block.Exit = true;
    EXPECT_TRUE(machine.runUntil([&block] { return !block.InSync; }, 2s));
    machine.runCycles(50);
    EXPECT_FALSE(block.InSync);
    EXPECT_TRUE(block.Active);
    EXPECT_EQ(stateOf(slave), AxisState::synchronizedMotion);
}

// The cam of entry 5 of the drive's table, y = x^2 / 2000 over 1000 drive units of the master: the automat shows its
// cam type 0 on it, as on a line, so that the block is in its cam while the slave follows the profile.
TEST_F(QvCamDwell, IsInItsCamOnACamOfTheTable)
{
    constexpr u8 entry = 5;
    drive.setBlock(ParId::camData, camBytes({1000, 500, {{1000, {0, 0, 0.0005F}}}}), entry);
    runMasterAt(1000);
    MC_QV_CamDwell_typ inputs = dwellCam(*this);
    inputs.CamTableID = entry;
    inputs.MasterFactor = 1;
    inputs.SlaveFactor = 1;
    auto& block = enable(MC_QV_CamDwell, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    block.Start = true;
    const auto sees = [this](const bool& output) { return machine.runUntil([&output] { return output; }, 2s); };
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_TRUE(sees(block.InDwell));
    EXPECT_TRUE(sees(block.InCam));
}

// Both request parameters lead the slave as Start and Exit do: the start when the first turns positive, the exit when
// the second does, at the lead-out position of the cam.
TEST_F(QvCamDwell, TakesStartAndExitFromTheirParameters)
{
    runMasterAt(1000);
    MC_QV_CamDwell_typ inputs = dwellCam(*this);
    inputs.StartParID = spareParameter;
    inputs.ExitParID = ParId::encoder2Position;
    auto& block = enable(MC_QV_CamDwell, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    const auto standing = slaveModel.position();
    machine.runCycles(20);
    EXPECT_FALSE(block.InSync);

    drive.setValue(spareParameter, 1);
    EXPECT_TRUE(machine.runUntil([&block] { return block.InCam; }, 2s));
    EXPECT_GT(slaveModel.position(), standing);
    EXPECT_TRUE(machine.runUntil([&block] { return block.InDwell; }, 2s));
    drive.setValue(spareParameter, 0);
    drive.setValue(ParId::encoder2Position, 1);
    const auto inState = [this](u8 state) {
        return machine.runUntil([this, state] { return drive.value(ParId::autActualState).as<u8>() == state; }, 2s);
    };
    EXPECT_TRUE(inState(4)); // the lead-out
    EXPECT_TRUE(inState(0));
    const auto ledOut = slaveModel.position();
    machine.runCycles(50);
    EXPECT_FALSE(block.InSync);
    EXPECT_EQ(slaveModel.position(), ledOut);
    EXPECT_TRUE(block.Active);
    // The block itself has sent no request.
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId{v0 + 0x40}))));
}

// The slave's drive goes on without the master's position: the slave is halted before the loss is reported.
TEST_F(QvCamDwell, HaltsTheSlaveBeforeItReportsTheLossOfTheMastersDrive)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(machine.runUntil([&block] { return block.InCam; }, 2s));
    drive.clearLog();
    machine.drive(1).unplug();
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::communicationLost);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// A halt that the drive refuses goes out again, as the slave would run on; the refusal is reported once it stands.
TEST_F(QvCamDwell, HaltsAgainWhenTheDriveRefusesTheHaltAndReportsIt)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamDwell, dwellCam(*this));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(machine.runUntil([&block] { return block.InCam; }, 2s));
    drive.clearLog();
    drive.refuse(Requests{ParId::halt}.once());
    EXPECT_EQ(disable(block), Error::driveError);
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(block), idle);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 2U);
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_THAT(tracedValues(TraceEvent::blockError),
                ElementsAre(u32{raw(FbId::qvCamDwell)} | u32{raw(Error::driveError)} << 16));
}

// A check that fails while the program is on its way waits for the drive's answer, and then stops what it started.
TEST_F(QvCamDwell, StopsWhatTheProgramStartedWhenAnInputChangedMeanwhile)
{
    runMasterAt(1000);
    auto& block = machine.block(MC_QV_CamDwell, dwellCam(*this));
    block.Enable = true;
    const auto programmed = [this] { return !drive.writesOf(ParId::autCommand).empty(); };
    ASSERT_TRUE(machine.runUntil([&] { return programmed() && !block.Active; }, 2s));
    block.MasterParID = spareParameter;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::masterParIdChanged);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Active || block.InSync);
}

// With a profile of the slave's cam table: the slave follows the profile in each cam cycle, stands in the dwell, and is
// in the cam only while the drive shows its state as a cam, not as the compensation that leads into it.
TEST_F(QvCamDwell, RunsACamOfTheTable)
{
    machine.controller().install(buildCamModule("Rise", {1000, 500, {{1000, {0, 0, 0.0005F}}}}));
    auto& select = machine.block(MC_CamTableSelect, {.Slave = &slave, .Periodic = true});
    std::strcpy(select.CamTable, "Rise");
    ASSERT_EQ(machine.execute(select), done);
    runMasterAt(1000);
    MC_QV_CamDwell_typ inputs = dwellCam(*this);
    inputs.CamTableID = select.CamTableID;
    inputs.MasterFactor = inputs.SlaveFactor = 1;
    auto& block = enable(MC_QV_CamDwell, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_THAT(writesFrom(507), Contains(write(ParId::autCamIndex, select.CamTableID)));

    const auto camType = [this] { return drive.value(ParId::autActualCamType).as<u8>(); };
    bool leadInOutOfCam = true;
    block.Start = true;
    machine.runUntil(
        [&] {
            if (drive.value(ParId::autActualState).as<u8>() == 1 && camType() != 0)
                leadInOutOfCam = leadInOutOfCam && !block.InCam;
            return block.InCam;
        },
        2s);
    ASSERT_TRUE(block.InCam);
    EXPECT_TRUE(leadInOutOfCam);
    ASSERT_TRUE(machine.runUntil([&block] { return block.InDwell; }, 2s));
    const auto dwelling = slaveModel.position();
    machine.runCycles(5);
    EXPECT_TRUE(block.InDwell);
    EXPECT_EQ(slaveModel.position(), dwelling);
    ASSERT_TRUE(machine.runUntil([&block] { return block.InCam; }, 2s));
    // One cycle of the profile rises by 500.
    ASSERT_TRUE(machine.runUntil([&block] { return block.InDwell; }, 2s));
    EXPECT_NEAR(slaveModel.position() - dwelling, 500, 1);
}

// With a periodic master the program starts at the next point of the start grid ahead of the master, a period on.
TEST(QvCamDwellGrid, StartsAtTheNextPointOfThePeriodAheadOfTheMaster)
{
    Rig rig{3600};
    rig.moveMasterBy(250); // 2500 of the 3600 drive units
    MC_QV_CamDwell_typ inputs = dwellCam(rig);
    auto& block = rig.machine.block(MC_QV_CamDwell, inputs);
    block.Enable = true;
    rig.machine.runUntil([&block] { return block.Active || block.Error; }, 2s);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    // The grid point 1000 - 100 is behind the master, so the start comes a period later.
    EXPECT_EQ(rig.drive.writesOf(ParId::autStartPosition), writes({{504, 4500}}));
    EXPECT_EQ(rig.drive.writesOf(ParId::autStartInterval), writes({{505, 3600}}));
    block.Enable = false;
    rig.machine.runUntil([&block] { return !block.Busy; }, 5s);
}

// A stop that comes while the halt is on its way has the drive refuse the halt: the stop has taken the slave, and the
// block ends as aborted, with its event. Each delay is tried on a new machine; some of them meet the halt list.
TEST(QvCamDwellHalt, EndsAsAbortedWhenAStopRefusesItsHalt)
{
    int refusals = 0;
    for (u32 delay = 0; delay < 6; ++delay) {
        SCOPED_TRACE(delay);
        Rig rig;
        rig.runMasterAt(1000);
        auto& block = rig.machine.block(MC_QV_CamDwell, dwellCam(rig));
        block.Enable = true;
        ASSERT_TRUE(rig.machine.runUntil([&block] { return block.Active; }, 2s));
        block.Start = true;
        ASSERT_TRUE(rig.machine.runUntil([&block] { return block.InCam; }, 2s));
        block.Enable = false;
        rig.machine.runCycles(delay);
        auto& stop = rig.machine.block(MC_Stop, {.Axis = &rig.slave});
        rig.machine.trigger(stop);
        bool aborted = false;
        rig.machine.runUntil(
            [&] {
                aborted = aborted || block.CommandAborted;
                return !block.Busy && !stop.Busy;
            },
            5s);
        const std::vector<u32> events = tracedValues(TraceEvent::blockAborted);
        const bool traced =
            std::ranges::any_of(events, [](u32 event) { return (event & 0xFFFF) == raw(FbId::qvCamDwell); });
        EXPECT_EQ(traced, aborted);
        EXPECT_FALSE(block.Error);
        refusals += aborted ? 1 : 0;
        rig.machine.release(stop);
        rig.machine.runCycles(2);
    }
    EXPECT_GT(refusals, 0);
}

} // namespace
} // namespace vrd7::host
