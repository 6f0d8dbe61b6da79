#include "host/project/cam_module.h"
#include "tests/mc_library/drive_fb_apps/dwell_fixture.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using QvCamIn = DwellTest;

// The instances of a first switch-on: each the last of its type, A1 and E1 the last but one.
constexpr u16 b0 = slot(0xAA00, 0), a0 = slot(0x8600, 1), a1 = slot(0x8600, 0), c0 = slot(0x9200, 0);
constexpr u16 m0 = slot(0xA400, 0), e0 = slot(0x8A00, 1), e1 = slot(0x8A00, 0), v0 = slot(0x8800, 0);
constexpr u16 l0 = slot(0x8400, 0);

// A line of 100 drive units of the master a cycle, which the slave follows one to one.
MC_QV_CamIn_typ camIn(Rig& rig, u16 mode = 0)
{
    return {.Master = &rig.master,
            .Slave = &rig.slave,
            .CamTableID = 253,
            .MasterFactor = 100,
            .SlaveFactor = 100,
            .Mode = mode,
            .LeadInMasterDistance = 10,
            .LeadInSlaveDistance = 5,
            .LeadOutMasterDistance = 20,
            .LeadOutSlaveDistance = 7};
}

struct Seen {
    bool standby = false, inLeadIn = false, inCam = false, inLeadOut = false;
};

template <typename Instance>
void note(Seen& seen, const Instance& block)
{
    seen.standby = seen.standby || block.Standby;
    seen.inLeadIn = seen.inLeadIn || block.InLeadIn;
    seen.inCam = seen.inCam || block.InCam;
    seen.inLeadOut = seen.inLeadOut || block.InLeadOut;
}

struct CamInTest : QvCamIn {
    // Enabled and started, until the slave is in the cam.
    MC_QV_CamIn_typ& couple(const MC_QV_CamIn_typ& inputs)
    {
        auto& block = enable(MC_QV_CamIn, inputs);
        EXPECT_TRUE(block.Active) << raw(block.ErrorID);
        block.Start = true;
        EXPECT_TRUE(sees(block.InCam)) << raw(block.ErrorID);
        return block;
    }

    // A rising edge of one of the command inputs.
    void press(bool& input)
    {
        input = false;
        machine.runCycles(1);
        input = true;
        machine.runCycles(1);
    }

    bool sees(const bool& output, std::chrono::milliseconds within = 2s)
    {
        return machine.runUntil([&output] { return output; }, within);
    }
};

TEST_F(CamInTest, SwitchesOnWithoutMovingTheSlaveAndCouplesItAtTheStart)
{
    runMasterAt(1000);
    MC_QV_CamIn_typ inputs = camIn(*this);
    inputs.MasterMaxVelocity = 50;
    auto& block = enable(MC_QV_CamIn, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_TRUE(block.Busy);
    EXPECT_EQ(drive.writesOf(ParId::autMaxMasterSpeed), writes({{506, 500}}));
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 9U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Standby || block.InSync);
    const auto standing = slaveModel.position();
    machine.runCycles(20);
    EXPECT_EQ(slaveModel.position(), standing);
    // The program follows the master's position as it comes over the network.
    EXPECT_EQ(drive.writesOf(ParId::autMasterSource), writes({{503, 542}}));
    EXPECT_THAT(drive.writesOf(ParId::autCommand), IsEmpty());

    block.Start = true;
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_TRUE(block.InSync);
    EXPECT_FALSE(block.Standby);
    EXPECT_EQ(stateOf(slave), AxisState::cammed);
    EXPECT_EQ(recordOf(slave)->move_owner, FbId::qvCamIn);
    EXPECT_EQ(drive.writesOf(ParId::autCommand), writes({{502, 260}}));
    machine.runCycles(20);
    EXPECT_GT(slaveModel.position(), standing);
}

// Mode 0 ends the automat with the exit: the slave stands, the block keeps it, and a later Start couples it anew.
TEST_F(CamInTest, KeepsTheSlaveAtTheEndOfTheProgramSoThatALaterStartCouplesItAgain)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamIn, camIn(*this));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam));
    drive.clearLog();
    block.Exit = true;
    ASSERT_TRUE(machine.runUntil([&block] { return !block.InSync; }, 2s));
    EXPECT_EQ(drive.writes(), writes({{518, 13}, {516, 2}}));
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(slave) == AxisState::standstill; }, 2s));
    EXPECT_TRUE(block.Active);
    EXPECT_EQ(recordOf(slave)->move_owner, FbId::qvCamIn);
    const auto stood = slaveModel.position();
    machine.runCycles(20);
    EXPECT_EQ(slaveModel.position(), stood);

    block.Exit = false;
    press(block.Start);
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_EQ(stateOf(slave), AxisState::cammed);
    EXPECT_FALSE(block.Error);
}

// The instances stay the drive's: a later switch-on, by this instance or another, sends only the wiring that changed
// and the signal number, and programs the automat without a reset.
TEST_F(CamInTest, FindsItsInstancesAgainAndSendsOnlyTheWiringThatChanged)
{
    auto& first = enable(MC_QV_CamIn, camIn(*this));
    ASSERT_TRUE(first.Active);
    // In force is only the program, which moves nothing: no halt.
    drive.clearLog();
    ASSERT_EQ(disable(first), idle);
    EXPECT_THAT(drive.writes(), IsEmpty());

    MC_QV_CamIn_typ inputs = camIn(*this);
    inputs.LeadOutPosition = 3;
    auto& second = enable(MC_QV_CamIn, inputs);
    ASSERT_TRUE(second.Active) << raw(second.ErrorID);
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId::createInstance))));
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId::autReset))));
    const std::vector<Write> sent = drive.writes();
    ASSERT_GE(sent.size(), 2U);
    EXPECT_EQ(sent[0], write(ParId{c0 + 0x08}, 30));
    EXPECT_EQ(sent[1], write(ParId{v0 + 0x60}, 4));
}

TEST_F(CamInTest, RefusesBadInputsAndSendsNothing)
{
    struct Case {
        const char* name;
        void (*spoil)(MC_QV_CamIn_typ&);
        Error error;
    };
    const Case cases[] = {
        {"no mode", [](MC_QV_CamIn_typ& in) { in.Mode = 3; }, Error::invalidInput},
        {"no cam", [](MC_QV_CamIn_typ& in) { in.CamTableID = 0; }, Error::invalidCamTableId},
        {"beyond the table", [](MC_QV_CamIn_typ& in) { in.CamTableID = 15; }, Error::invalidCamTableId},
        {"far beyond it", [](MC_QV_CamIn_typ& in) { in.CamTableID = 200; }, Error::invalidCamTableId},
        {"an empty entry", [](MC_QV_CamIn_typ& in) { in.CamTableID = 4; }, Error::invalidCamTableId},
        {"an entry cam beyond",
         [](MC_QV_CamIn_typ& in) {
             in.EntryCamTableID = 20;
             in.EntryMasterFactor = 1;
         },
         Error::invalidCamTableId},
        {"an exit cam beyond", [](MC_QV_CamIn_typ& in) { in.ExitCamTableID = 252; }, Error::invalidCamTableId},
        // The factor's check comes after the table's.
        {"a master factor of 0", [](MC_QV_CamIn_typ& in) { in.MasterFactor = 0; }, Error::invalidInput},
        {"and beyond the table",
         [](MC_QV_CamIn_typ& in) {
             in.MasterFactor = -1;
             in.CamTableID = 15;
         },
         Error::invalidInput},
        {"an entry cam without its factor",
         [](MC_QV_CamIn_typ& in) {
             in.EntryCamTableID = 253;
             in.EntryMasterFactor = 0;
         },
         Error::invalidInput},
        {"a start beyond 32 bits", [](MC_QV_CamIn_typ& in) { in.MasterStartPosition = 3e8F; }, Error::invalidInput},
        {"a distance that is no number", [](MC_QV_CamIn_typ& in) { in.LeadOutSlaveDistance = NAN; },
         Error::invalidInput},
        {"a position beyond 32 bits", [](MC_QV_CamIn_typ& in) { in.LeadInCamPosition = -3e8F; }, Error::invalidInput},
        {"a speed that is infinite in drive units", [](MC_QV_CamIn_typ& in) { in.MasterMaxVelocity = 3e38F; },
         Error::invalidInput},
        {"neither a master nor its parameter", [](MC_QV_CamIn_typ& in) { in.Master = nullptr; }, Error::invalidAxis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MC_QV_CamIn_typ inputs = camIn(*this);
        c.spoil(inputs);
        drive.clearLog();
        auto& block = enable(MC_QV_CamIn, inputs);
        EXPECT_EQ(block.ErrorID, c.error);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
        block.Enable = false;
        machine.runCycles(1);
        EXPECT_FALSE(block.Error);
    }
}

TEST_F(CamInTest, RefusesASlaveInSynchronisedMotion)
{
    runMasterAt(1000);
    auto& first = couple(camIn(*this));
    drive.clearLog();
    auto& second = enable(MC_QV_CamIn, camIn(*this));
    EXPECT_EQ(second.ErrorID, Error::wrongState);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_TRUE(first.InCam);
}

// The halt of an error comes first, and only once the slave stands does the error show.
TEST_F(CamInTest, HaltsBeforeItReportsABadUpdate)
{
    runMasterAt(1000);
    auto& block = couple(camIn(*this));
    drive.clearLog();
    block.CamTableID = 15;
    block.Update = true;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::invalidCamTableId);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Active || block.InSync || block.InCam);
}

// Unchanged values go nowhere, and the update is done in the same call; a change goes under the automat's lock.
TEST_F(CamInTest, ChangesTheCouplingOnTheFlyAndSendsOnlyWhatChanged)
{
    runMasterAt(1000);
    auto& block = couple(camIn(*this));
    drive.clearLog();
    block.Update = true;
    machine.runCycles(1);
    EXPECT_TRUE(block.UpdateDone);
    EXPECT_THAT(drive.writes(), IsEmpty());

    block.Update = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.UpdateDone);
    block.SlaveFactor = 200;
    block.Update = true;
    ASSERT_TRUE(sees(block.UpdateDone));
    EXPECT_EQ(drive.writes(), writes({{527, 1}, {507, 1}, {520, 200}, {507, 2}, {520, 200}, {527, 0}}));
    EXPECT_TRUE(block.InCam);
    EXPECT_EQ(stateOf(slave), AxisState::cammed);
}

TEST_F(CamInTest, HaltsWhenEnableFallsAndIsBusyUntilTheSlaveStands)
{
    runMasterAt(1000);
    auto& block = couple(camIn(*this));
    drive.clearLog();
    block.Enable = false;
    machine.runCycles(1);
    EXPECT_TRUE(block.Busy);
    EXPECT_FALSE(block.Active || block.InSync);
    machine.runUntil([&block] { return !block.Busy; }, 5s);
    EXPECT_EQ(outcomeOf(block), idle);
    EXPECT_EQ(drive.writes().front().parId, ParId::halt);
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// A take-over is no error, and the block halts nothing that the other block moves.
TEST_F(CamInTest, EndsAsAbortedWhenAnotherBlockTakesTheSlave)
{
    runMasterAt(1000);
    auto& block = couple(camIn(*this));
    auto& move = machine.block(MC_MoveVelocity, moveAt(slave, 10));
    drive.clearLog();
    machine.trigger(move);
    machine.runUntil([&block] { return !block.Busy; }, 1s);
    EXPECT_TRUE(block.CommandAborted);
    EXPECT_FALSE(block.Active || block.Busy || block.Error || block.InSync);
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId::halt))));
    const std::vector<u32> aborted = tracedValues(TraceEvent::blockAborted);
    ASSERT_EQ(aborted.size(), 1U);
    EXPECT_EQ(aborted[0] & 0xFFFF, raw(FbId::qvCamIn));
    block.Enable = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.CommandAborted);
    machine.release(move);
    machine.runFor(50ms);
}

// The slave's drive goes on without the master's position: the slave is halted before the loss is reported.
TEST_F(CamInTest, HaltsTheSlaveBeforeItReportsTheLossOfTheMastersDrive)
{
    runMasterAt(1000);
    auto& block = couple(camIn(*this));
    drive.clearLog();
    machine.drive(1).unplug();
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::communicationLost);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

TEST_F(CamInTest, RefusesCommandsThatTheSlavesStateDoesNotAllow)
{
    runMasterAt(1000);
    {
        auto& block = enable(MC_QV_CamIn, camIn(*this));
        drive.clearLog();
        press(block.Exit);
        EXPECT_EQ(awaitError(block), Error::wrongState);
        EXPECT_THAT(drive.writes(), IsEmpty());
        machine.release(block);
        machine.runCycles(1);
    }
    auto& block = couple(camIn(*this));
    drive.clearLog();
    block.Start = block.Restart = false;
    machine.runCycles(1);
    block.Start = block.Restart = true;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::simultaneousCommands);
    EXPECT_EQ(drive.writes().front().parId, ParId::halt);
    EXPECT_THAT(drive.writesOf(ParId::autCommand), IsEmpty());
}

// Within the cam the slave starts where the master is: the distance into the cam is that of the master parameter's
// value from the start position, which here the slave's drive has.
TEST_F(CamInTest, StartsWithinTheCamWhereTheMasterParameterIs)
{
    drive.setValue(spareParameter, 1234);
    MC_QV_CamIn_typ inputs = camIn(*this, 7);
    inputs.Master = nullptr;
    inputs.MasterParID = spareParameter;
    inputs.MasterStartPosition = 30;
    auto& block = enable(MC_QV_CamIn, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_EQ(drive.writesOf(ParId::autMasterSource), writes({{503, toNumber(spareParameter)}}));
    drive.clearLog();
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam)) << raw(block.ErrorID);
    EXPECT_EQ(drive.writes(), writes({{549, (1234 - 30) % 100}, {502, 260}}));
    EXPECT_EQ(stateOf(slave), AxisState::cammed);
}

// Each way in which master and slave can lie: the slave follows the master that the program names.
TEST(CamInPairs, CouplesMastersAndSlavesOfEveryKind)
{
    for (const auto& [masterName, slaveName] : allPairs) {
        SCOPED_TRACE(std::string{masterName} + " to " + slaveName);
        Rig rig{0, masterName, slaveName};
        rig.runMasterAt(100);
        auto& block = rig.machine.block(MC_QV_CamIn, camIn(rig));
        block.Enable = block.Start = true;
        ASSERT_TRUE(rig.machine.runUntil([&block] { return block.InCam || block.Error; }, 2s));
        ASSERT_FALSE(block.Error) << raw(block.ErrorID);
        rig.machine.runCycles(30);
        EXPECT_NEAR(rig.slaveModel.speed(), rig.masterModel.speed(), 1);
        EXPECT_EQ(stateOf(rig.slave), AxisState::cammed);
        const bool onOtherDrive = rig.master.header.node_nr != rig.slave.header.node_nr;
        EXPECT_EQ(recordOf(rig.slave)->coupling.aut_master_par_id == ParId{542}, onOtherDrive);
        block.Enable = false;
        rig.machine.runUntil([&block] { return !block.Busy; }, 5s);
    }
}

// EndOfProfile is TRUE for one call at each new cycle of the cam, as the drive's cam offset of the master changes.
TEST_F(CamInTest, ShowsEachNewCycleOfTheCamForOneCall)
{
    runMasterAt(1000); // 10000 drive units a second: a cycle of the line each 0.1 s
    MC_QV_CamIn_typ inputs = camIn(*this);
    inputs.MasterFactor = inputs.SlaveFactor = 1000;
    auto& block = couple(inputs);
    int pulses = 0, offsets = 0;
    bool last = false;
    f64 offset = drive.number(ParId::autMasterCamOffset);
    for (int cycle = 0; cycle < 1000; ++cycle) {
        machine.runCycles(1);
        EXPECT_FALSE(last && block.EndOfProfile);
        pulses += block.EndOfProfile ? 1 : 0;
        last = block.EndOfProfile;
        offsets += std::exchange(offset, drive.number(ParId::autMasterCamOffset)) != offset ? 1 : 0;
    }
    EXPECT_GE(pulses, 5);
    EXPECT_NEAR(pulses, offsets, 1);
    EXPECT_TRUE(block.InCam);
}

// With a lead-out and an exit position, the network leads the slave out at that place within the cam, not at the end
// of the cycle; the automat then ends, and the slave stands.
TEST_F(CamInTest, LeadsOutAtTheExitPositionWithinTheCam)
{
    runMasterAt(1000);
    MC_QV_CamIn_typ inputs = camIn(*this, 4);
    inputs.MasterFactor = inputs.SlaveFactor = 5000;
    inputs.LeadOutPosition = 200; // 2000 drive units into the cycle of 5000
    auto& block = couple(inputs);
    constexpr u8 camState = 2, leadOutState = 3;
    const auto autState = [this] { return drive.value(ParId::autActualState).as<u8>(); };
    // At the beginning of a cycle.
    f64 cycleStart = drive.number(ParId::autMasterCamOffset);
    ASSERT_TRUE(machine.runUntil(
        [&] {
            const f64 now = drive.number(ParId::autMasterCamOffset);
            const bool begun = now != cycleStart;
            cycleStart = now;
            return begun;
        },
        2s));
    drive.clearLog();
    press(block.Exit);
    ASSERT_TRUE(machine.runUntil([this] { return !drive.writesOf(ParId::autSetSignal).empty(); }));
    EXPECT_EQ(drive.writes(), writes({{v0, 1}, {518, 13}, {516, 2}}));
    ASSERT_TRUE(machine.runUntil([&] { return autState() != camState; }, 2s));
    EXPECT_EQ(autState(), leadOutState);
    EXPECT_NEAR(drive.number(ParId::autMasterCamOffset) - cycleStart, 2000, 50);
    EXPECT_TRUE(sees(block.InLeadOut));
    EXPECT_FALSE(block.InCam);
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(slave) == AxisState::standstill; }, 2s));
    EXPECT_FALSE(block.InSync);
    EXPECT_TRUE(block.Active);
    machine.runCycles(20);
    EXPECT_FALSE(slaveModel.isMoving());
}

// After the end of the program a Restart runs it again from its waiting state, which couples the slave; the next
// Start then needs no start of the automat.
TEST_F(CamInTest, RestartsTheProgramThatHasEnded)
{
    runMasterAt(1000);
    auto& block = couple(camIn(*this));
    press(block.Exit);
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(slave) == AxisState::standstill; }, 2s));
    drive.clearLog();
    press(block.Restart);
    ASSERT_TRUE(machine.runUntil([this] { return stateOf(slave) == AxisState::cammed; }, 2s));
    EXPECT_EQ(drive.writes(), writes({{502, 273}}));
    EXPECT_EQ(drive.number(ParId::autActualState), 0);
    drive.clearLog();
    press(block.Start);
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_THAT(drive.writesOf(ParId::autCommand), IsEmpty());
    EXPECT_FALSE(block.Error);
}

// An Update held at the switch-on is done with the first program.
TEST_F(CamInTest, TakesAnUpdateHeldAtTheSwitchOnWithTheProgram)
{
    MC_QV_CamIn_typ inputs = camIn(*this);
    inputs.Update = true;
    auto& block = enable(MC_QV_CamIn, inputs);
    ASSERT_TRUE(block.Active);
    EXPECT_TRUE(block.UpdateDone);
    EXPECT_THAT(drive.writesOf(ParId::autParLock), IsEmpty());
}

// Where the program starts: a lead-in begins before the start position by its master distance; with a period, the
// start comes at the first point of the grid above the master.
TEST(CamInStart, StartsTheProgramWhereItsModeAndTheMastersPeriodSay)
{
    struct Case {
        const char* name;
        u32 period;
        f32 masterAt;
        u16 mode;
        f32 start;
        std::vector<Write> expected; // none for the drive's 0
    };
    const Case cases[] = {
        {"in the cam", 0, 25, 0, 4, writes({{504, 40}})},
        {"before the lead-in", 0, 25, 2, 4, writes({{504, 40 - 100}})},
        {"ahead of a periodic master", 3600, 25, 0, 0, writes({{504, 300}})},
        {"with a periodic master there", 3600, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig{c.period};
        if (c.masterAt != 0)
            rig.moveMasterBy(c.masterAt);
        MC_QV_CamIn_typ inputs = camIn(rig, c.mode);
        inputs.MasterStartPosition = c.start;
        auto& block = rig.machine.block(MC_QV_CamIn, inputs);
        block.Enable = true;
        ASSERT_TRUE(rig.machine.runUntil([&block] { return block.Active || block.Error; }, 2s));
        ASSERT_TRUE(block.Active) << raw(block.ErrorID);
        EXPECT_EQ(rig.drive.writesOf(ParId::autStartPosition), c.expected);
        EXPECT_EQ(rig.drive.writesOf(ParId::autStartInterval), writes({{505, 100}}));
        block.Enable = false;
        rig.machine.runUntil([&block] { return !block.Busy; }, 5s);
    }
}

// The cam's master length, its master period times the master factor, is the start interval of the automat: it must
// be a length that a drive position can hold.
TEST_F(CamInTest, RefusesACamWhoseMasterLengthIsNoneOrBeyond31Bits)
{
    for (const auto& [name, period, factor, error] :
         {std::tuple{"Flat", 0U, 1, Error::invalidInput}, std::tuple{"Long", 1000U, 3'000'000, Error::invalidInput},
          std::tuple{"Fine", 1000U, 2'000'000, Error::none}}) {
        SCOPED_TRACE(name);
        machine.controller().install(buildCamModule(name, {period, 500, {{static_cast<f32>(period), {0, 0.5F}}}}));
        auto& select = machine.block(MC_CamTableSelect, {.Slave = &slave, .Periodic = true});
        std::strcpy(select.CamTable, name);
        ASSERT_EQ(machine.execute(select), done);
        MC_QV_CamIn_typ inputs = camIn(*this);
        inputs.CamTableID = select.CamTableID;
        inputs.MasterFactor = factor;
        drive.clearLog();
        auto& block = enable(MC_QV_CamIn, inputs);
        EXPECT_EQ(block.ErrorID, error);
        EXPECT_EQ(drive.writes().empty(), error != Error::none);
        disable(block);
        machine.runCycles(1);
        EXPECT_EQ(outcomeOf(block), idle);
    }
}

// In mode 2 the compensation leads into the cam: the slave is in its lead-in, and then in the cam, in sync throughout.
TEST_F(CamInTest, LeadsIntoTheCamByItsCompensation)
{
    runMasterAt(1000);
    MC_QV_CamIn_typ inputs = camIn(*this, 2);
    inputs.MasterFactor = inputs.SlaveFactor = 5000;
    inputs.LeadInMasterDistance = 100;
    inputs.LeadInSlaveDistance = 50;
    auto& block = enable(MC_QV_CamIn, inputs);
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InLeadIn));
    EXPECT_TRUE(block.InSync);
    EXPECT_FALSE(block.InCam);
    bool lostSync = false;
    machine.runUntil(
        [&] {
            lostSync = lostSync || !block.InSync;
            return block.InCam;
        },
        2s);
    EXPECT_TRUE(block.InCam);
    EXPECT_FALSE(lostSync || block.InLeadIn);
}

} // namespace
} // namespace vrd7::host
