#include "tests/mc_library/drive_fb_apps/dwell_fixture.h"

namespace vrd7::host {
namespace {

using testing::ElementsAre;

using QvCamTransition = DwellTest;

// The instances of a first switch-on: V0, A0, M0 and P0 are the last of their types, C0..C2, E0..E3 and L0..L3 the
// last three, four and four.
constexpr u16 v0 = slot(0x8800, 0), a0 = slot(0x8600, 0), p0 = slot(0x9600, 0);
constexpr u16 c0 = slot(0x9200, 2), c1 = slot(0x9200, 1);
constexpr u16 l0 = slot(0x8400, 3), l1 = slot(0x8400, 2), l2 = slot(0x8400, 1), l3 = slot(0x8400, 0);

constexpr u16 startRequest = v0 + 0x40;
constexpr u16 exitRequest = v0;

// In drive units: a lead-in of 100 over 50, a lead-out of 200 over 70 from 300 on, a cycle of 1000 over 300 with a
// line of 360 over 90, so that the compensation between cycles covers 640 over 210; the first cycle starts at 1000.
MC_QV_CamTransition_typ transition(Rig& rig, u16 options = 7)
{
    return {.Master = &rig.master,
            .Slave = &rig.slave,
            .LeadInMasterDistance = 10,
            .LeadInSlaveDistance = 5,
            .LeadOutMasterDistance = 20,
            .LeadOutSlaveDistance = 7,
            .LeadOutPosition = 30,
            .MasterInterval = 100,
            .SlaveInterval = 30,
            .MasterStartPosition = 100,
            .MasterFactor = 360,
            .SlaveFactor = 90,
            .CamTableID = 253,
            .Options = options};
}

std::vector<u16> parIdsOf(const std::vector<Write>& sent)
{
    std::vector<u16> parIds;
    for (const Write& w : sent)
        parIds.push_back(toNumber(w.parId));
    return parIds;
}

struct Transition : QvCamTransition {
    // The requests that the block wrote since the last look.
    std::vector<Write> requests()
    {
        std::vector<Write> sent;
        for (const Write& w : drive.writes())
            if (toNumber(w.parId) == startRequest || toNumber(w.parId) == exitRequest)
                sent.push_back(w);
        drive.clearLog();
        return sent;
    }

    // A cam of 1000 over 500 in an entry of the slave's table.
    void loadCam(u8 entry)
    {
        CamProfileData& cam = machine.controller().make(CamProfileData{1000, 500, 1, {{{0, 0.5F}, 1000}}});
        ASSERT_EQ(
            machine.execute(MC_QV_DownloadCamProfileData, {.Axis = &slave, .DataAddress = &cam, .CamTableID = entry}),
            done);
        drive.clearLog();
    }

    bool sees(const bool& output)
    {
        return machine.runUntil([&output] { return output; }, 3s);
    }
};

// The network goes out first, then the reads are set up, then the program: the reads take what the network has made.
TEST_F(Transition, BuildsItsNetworkThenProgramsTheAutomat)
{
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_TRUE(block.Busy);
    EXPECT_FALSE(block.InSync || block.InLeadIn || block.InCam || block.InCompensation || block.InLeadOut ||
                 block.Reserved);
    EXPECT_EQ(stateOf(slave), AxisState::synchronizedMotion);
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 14U); // no PID without mode 1
    // What may change: the master's source, the lead-out position, and the idle variable for both requests; then the
    // reads of the automat's state and cam type.
    EXPECT_THAT(
        writesBetween(a0 + 0x08, 234),
        ElementsAreArray(writes({{a0 + 0x08, 542}, {c0 + 0x08, 300}, {c1, v0 + 0x10}, {l3 + 0x08, v0 + 0x10}})));
    EXPECT_EQ(writesBetween(236, 194), writes({{236, 517}, {234, 0}, {235, 1}, {236, 529}}));
    // The common part: the master from the network, the start 1000 - 100, the interval, and the network's events.
    EXPECT_THAT(writesBetween(503, 507), ElementsAreArray(writes({{503, 542},
                                                                  {504, 900},
                                                                  {926, 1},
                                                                  {505, 1000},
                                                                  {506, 0.5},
                                                                  {611, l3 + 0x18},
                                                                  {937, l2 + 0x18},
                                                                  {938, l1 + 0x18}})));
    // State 1 leads in over one increment less of the master; state 2 compensates 640 over 210 between cycles.
    const std::vector<Write> program = writesFrom(507);
    EXPECT_THAT(program, Contains(write(ParId::autCompMasterDistance, 99)));
    EXPECT_THAT(program, Contains(write(ParId::autCompMasterDistance, 640)));
    EXPECT_THAT(program, Contains(write(ParId::autCompSlaveDistance, 210)));
    EXPECT_EQ(program.back(), write(ParId::autCommand, 260));
    EXPECT_EQ(recordOf(slave)->coupling.master, &master);
    EXPECT_EQ(recordOf(slave)->coupling.master_par_id, ParId::none);
}

// The drive leads the slave: a start leads in and runs the cam, the compensation follows each cycle, and an exit
// leads out at the lead-out position, after which the automat waits for the next start.
TEST_F(Transition, LeadsInRunsCycleAfterCycleAndLeadsOutAsTheDriveLeadsIt)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    const auto standing = slaveModel.position();
    machine.runCycles(20);
    EXPECT_FALSE(block.InSync || block.InLeadIn);
    EXPECT_EQ(slaveModel.position(), standing);

    block.Start = true;
    EXPECT_TRUE(sees(block.InLeadIn));
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_FALSE(block.InLeadIn);
    EXPECT_TRUE(sees(block.InCompensation));
    EXPECT_FALSE(block.InCam);
    EXPECT_TRUE(block.InSync);
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_GT(slaveModel.position(), standing);

    block.Exit = true;
    EXPECT_TRUE(sees(block.InLeadOut));
    EXPECT_FALSE(block.InSync);
    EXPECT_TRUE(machine.runUntil([this] { return drive.value(ParId::autActualState).as<u8>() == 0; }, 3s));
    const auto ledOut = slaveModel.position();
    machine.runCycles(50);
    EXPECT_FALSE(block.InSync || block.InLeadOut);
    EXPECT_EQ(slaveModel.position(), ledOut);
    EXPECT_TRUE(block.Active);
    EXPECT_EQ(stateOf(slave), AxisState::synchronizedMotion);
}

// Without options the automat runs states 0, 6, 1 and 2 alone: no lead-in, no lead-out, no compensation.
TEST_F(Transition, WithoutOptionsRunsTheCamAlone)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this, 0));
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    const std::vector<Write> states = drive.writesOf(ParId::autStateIndex);
    EXPECT_EQ(states, writes({{507, 0}, {507, 6}, {507, 1}, {507, 2}}));
    bool leadsInOrOut = false;
    block.Start = true;
    machine.runUntil(
        [&] {
            leadsInOrOut = leadsInOrOut || block.InLeadIn || block.InLeadOut || block.InCompensation;
            return block.InCam;
        },
        3s);
    EXPECT_TRUE(block.InCam);
    machine.runCycles(100);
    EXPECT_FALSE(leadsInOrOut || block.InLeadIn || block.InLeadOut || block.InCompensation);
}

// Each edge goes out once, also while the other input is held. An exit that goes out while Start is held is marked
// as sent: an update later does not lead the slave out again.
TEST_F(Transition, SendsEachStartAndExitOncePerEdge)
{
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    drive.clearLog();
    block.Start = true;
    machine.runCycles(5);
    EXPECT_EQ(requests(), writes({{startRequest, 1}}));
    block.Exit = true;
    machine.runCycles(5);
    EXPECT_EQ(requests(), writes({{exitRequest, 1}}));
    block.SlaveFactor = 80;
    block.Update = true;
    ASSERT_TRUE(sees(block.UpdateDone));
    machine.runCycles(5);
    EXPECT_THAT(requests(), IsEmpty());
    block.Start = block.Exit = block.Update = false;
    machine.runCycles(2);
    block.Start = block.Exit = true;
    machine.runCycles(5);
    EXPECT_EQ(requests(), writes({{startRequest, 1}, {exitRequest, 1}}));
    EXPECT_TRUE(block.Active);
}

// An update changes the running program under the automat's parameter lock. With the compensation between cycles the
// change takes effect by the automat's signal, which goes out once the slave runs its cam; UpdateDone follows it.
TEST_F(Transition, ChangesTheRunningCouplingAndSignalsTheAutomat)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this, 1));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam));
    drive.clearLog();
    block.SlaveInterval = 40;
    block.Update = true;
    ASSERT_TRUE(sees(block.UpdateDone));
    // The new compensation of state 2 (400 - 90), and state 5 with the one in force, behind the lock of a transition.
    // States 3 and 4 take their values also without a lead-out.
    EXPECT_EQ(
        writesBetween(527, 516),
        writes(
            {{527, 2}, {507, 2}, {512, 310}, {507, 3}, {511, 0}, {508, 0}, {515, 4}, {507, 4}, {519, 1000}, {527, 0}}));
    EXPECT_EQ(drive.writesOf(ParId::autSetSignal), writes({{516, 1}}));
    EXPECT_TRUE(block.Active);

    // Update held: nothing more. The next update gives state 5 the compensation that is in force now, and the one
    // after it changes nothing, and is done at once.
    drive.clearLog();
    machine.runCycles(20);
    EXPECT_THAT(drive.writes(), IsEmpty());
    block.Update = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.UpdateDone);
    block.Update = true;
    ASSERT_TRUE(sees(block.UpdateDone));
    EXPECT_EQ(writesBetween(527, 516), writes({{527, 2}, {507, 5}, {512, 310}, {527, 0}}));
    block.Update = false;
    machine.runCycles(1);
    drive.clearLog();
    block.Update = true;
    machine.runCycles(1);
    EXPECT_TRUE(block.UpdateDone);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

// A start that rises with an update goes out after it, and before the signal that the update asks for.
TEST_F(Transition, SendsAStartThatRisesWithAnUpdateBeforeTheSignal)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this, 1));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam));
    block.Start = false;
    machine.runCycles(2);
    drive.clearLog();
    block.SlaveInterval = 40;
    block.Update = block.Start = true;
    ASSERT_TRUE(sees(block.UpdateDone));
    const std::vector<u16> sent = parIdsOf(drive.writes());
    const auto start = std::ranges::find(sent, startRequest);
    ASSERT_NE(start, sent.end());
    EXPECT_LT(std::ranges::find(sent, u16{527}), start);
    EXPECT_LT(start, std::ranges::find(sent, u16{516}));
    EXPECT_EQ(drive.writesOf(ParId::autSetSignal), writes({{516, 1}}));
}

// A start of one call that rises with an update is not lost.
TEST_F(Transition, SendsAStartOfOneCallThatRisesWithAnUpdate)
{
    auto& block = enable(MC_QV_CamTransition, transition(*this, 0));
    ASSERT_TRUE(block.Active);
    drive.clearLog();
    block.SlaveInterval = 40;
    block.Update = block.Start = true;
    machine.runCycles(1);
    block.Start = false;
    ASSERT_TRUE(sees(block.UpdateDone));
    machine.runCycles(10);
    EXPECT_EQ(requests(), writes({{startRequest, 1}}));
}

// Mode 1 with a master parameter: the PID measures its speed. Until the reads are set up the speed counts as 0, so
// the program starts with the factor 1; then the factor follows the speed, so that a cam cycle lasts CamCycleTime.
// The slave is the real axis of node 1, and its master the position of the virtual axis there.
struct TransitionOnOneDrive : testing::Test, Rig {
    TransitionOnOneDrive() : Rig{0, "Virtual", "Master"} {}
};

TEST_F(TransitionOnOneDrive, InModeOneTheMasterFactorFollowsTheSpeedOfAMasterParameter)
{
    MC_QV_CamTransition_typ inputs = transition(*this, 0);
    inputs.Master = nullptr;
    inputs.MasterParID = ParId::positionVirtual;
    inputs.Mode = 1;
    inputs.CamCycleTime = 0.5F;
    auto& block = machine.block(MC_QV_CamTransition, inputs);
    block.Enable = true;
    machine.runUntil([&block] { return block.Active || block.Error; }, 2s);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 15U);
    EXPECT_THAT(writesFrom(p0 + 0x38), Contains(write(ParId{p0}, toNumber(ParId::positionVirtual))));
    EXPECT_THAT(writesFrom(236), Contains(write(ParId{236}, p0 + 0x50))); // the PID's speed is read too
    EXPECT_THAT(drive.writesOf(ParId::autMasterFactor), IsEmpty());       // 1, as the reset left it
    EXPECT_EQ(recordOf(slave)->coupling.master_par_id, ParId::positionVirtual);

    // 10000 increments a second are 5000 lines of one increment in half a second.
    drive.clearLog();
    runMasterAt(1000);
    const auto factorIs = [this](f64 factor) {
        const std::vector<Write> sent = drive.writesOf(ParId::autMasterFactor);
        return !sent.empty() && sent.back() == write(ParId::autMasterFactor, factor);
    };
    EXPECT_TRUE(machine.runUntil([&] { return factorIs(5000); }, 3s));
    machine.runCycles(50);
    EXPECT_TRUE(factorIs(5000));
    EXPECT_EQ(drive.writesOf(ParId::autMasterFactor).size() % 2, 0U); // states 1 and 2, each time
    EXPECT_TRUE(block.Active);
    block.Enable = false;
    EXPECT_TRUE(machine.runUntil([&block] { return !block.Busy; }, 2s));
}

// Mode 1 with a master axis: the factor is 1 while it stands, and then follows its speed.
TEST_F(Transition, InModeOneTheMasterFactorFollowsTheSpeedOfAMasterAxis)
{
    MC_QV_CamTransition_typ inputs = transition(*this, 0);
    inputs.Mode = 1;
    inputs.CamCycleTime = 1;
    auto& block = enable(MC_QV_CamTransition, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 14U);
    EXPECT_THAT(drive.writesOf(ParId::autMasterFactor), IsEmpty()); // 1, as the reset left it
    machine.runCycles(50);
    EXPECT_THAT(drive.writesOf(ParId::autMasterFactor), IsEmpty());
    runMasterAt(1000);
    EXPECT_TRUE(machine.runUntil(
        [this] {
            const std::vector<Write> sent = drive.writesOf(ParId::autMasterFactor);
            return !sent.empty() && sent.back() == write(ParId::autMasterFactor, 10000);
        },
        3s));
    // Without a lead-out an exit takes effect at the cam's end, which moves with the factor.
    machine.runCycles(20);
    EXPECT_EQ(drive.writesOf(ParId{c0 + 0x08}).back(), write(ParId{c0 + 0x08}, 10000));
    EXPECT_EQ(disable(block), idle);
}

TEST_F(Transition, RefusesBadInputsAndSendsNothing)
{
    loadCam(5);
    struct Case {
        const char* name;
        void (*spoil)(MC_QV_CamTransition_typ&);
        Error error;
    };
    const Case cases[] = {
        {"no cam", [](MC_QV_CamTransition_typ& in) { in.CamTableID = 0; }, Error::invalidCamTableId},
        {"beyond the table", [](MC_QV_CamTransition_typ& in) { in.CamTableID = 15; }, Error::invalidCamTableId},
        {"an entry without a cam", [](MC_QV_CamTransition_typ& in) { in.CamTableID = 6; }, Error::invalidCamTableId},
        {"options beyond three bits", [](MC_QV_CamTransition_typ& in) { in.Options = 8; }, Error::invalidInput},
        {"no such mode", [](MC_QV_CamTransition_typ& in) { in.Mode = 2; }, Error::invalidInput},
        {"an interval below one increment", [](MC_QV_CamTransition_typ& in) { in.MasterInterval = 0.09F; },
         Error::invalidInput},
        {"a parameter's interval that rounds to 0",
         [](MC_QV_CamTransition_typ& in) {
             in.Master = nullptr;
             in.MasterParID = spareParameter;
             in.MasterInterval = 0.4F;
         },
         Error::invalidInput},
        {"a cam cycle of fewer than five drive cycles",
         [](MC_QV_CamTransition_typ& in) {
             in.Mode = 1;
             in.CamCycleTime = 0.0019F;
         },
         Error::invalidInput},
        {"a cam end beyond 32 bits",
         [](MC_QV_CamTransition_typ& in) {
             in.Options = 0;
             in.MasterFactor = 3e6F;
         },
         Error::invalidInput},
        {"a compensation beyond 32 bits", [](MC_QV_CamTransition_typ& in) { in.SlaveFactor = 1e7F; },
         Error::invalidInput},
        {"a position that is no number", [](MC_QV_CamTransition_typ& in) { in.LeadOutPosition = NAN; },
         Error::invalidInput},
        {"a master speed beyond f32 in drive units", [](MC_QV_CamTransition_typ& in) { in.MasterMaxVelocity = 3e38F; },
         Error::invalidInput},
    };
    const f32 speed = recordOf(slave)->coupling.master_max_speed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MC_QV_CamTransition_typ inputs = transition(*this);
        inputs.CamTableID = 5;
        inputs.MasterFactor = 1;
        inputs.SlaveFactor = 1;
        inputs.MasterMaxVelocity = 777;
        c.spoil(inputs);
        drive.clearLog();
        auto& block = enable(MC_QV_CamTransition, inputs);
        EXPECT_EQ(block.ErrorID, c.error);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
        EXPECT_EQ(recordOf(slave)->coupling.master_max_speed, speed);
        EXPECT_EQ(recordOf(slave)->coupling.master_par_id, ParId::none);
        block.Enable = false;
        machine.runCycles(1);
        EXPECT_FALSE(block.Error);
    }
}

// The same inputs from an entry of the table: its periods make the cam's end and the compensation between cycles.
TEST_F(Transition, TakesThePeriodsOfItsCamFromTheTable)
{
    loadCam(5);
    runMasterAt(1000);
    MC_QV_CamTransition_typ inputs = transition(*this, 1);
    inputs.CamTableID = 5;
    inputs.MasterFactor = 1;
    inputs.SlaveFactor = 1;
    inputs.MasterInterval = 150;
    auto& block = enable(MC_QV_CamTransition, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    // 1500 - 1000 over 300 - 500; without a lead-out an exit takes effect at the cam's end, 1000.
    EXPECT_THAT(drive.writes(), Contains(write(ParId::autCompMasterDistance, 500)));
    EXPECT_THAT(drive.writes(), Contains(write(ParId::autCompSlaveDistance, -200)));
    EXPECT_THAT(drive.writes(), Contains(write(ParId{c0 + 0x08}, 1000)));
    block.Start = true;
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_TRUE(sees(block.InCompensation));
    EXPECT_TRUE(sees(block.InCam));
}

TEST_F(Transition, HaltsBeforeItReportsABadUpdate)
{
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    drive.clearLog();
    block.CamTableID = 15;
    block.Update = true;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::invalidCamTableId);
    EXPECT_EQ(writesFrom(1009), (std::vector<Write>{write(ParId::halt, writesFrom(1009).front().number()),
                                                    write(ParId{startRequest}, 0), write(ParId{exitRequest}, 0)}));
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
    EXPECT_FALSE(block.Active || block.InSync || block.UpdateDone);
}

TEST_F(Transition, HaltsWhenEnableFallsAndIsBusyUntilTheSlaveStands)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam));
    drive.clearLog();
    block.Enable = false;
    machine.runCycles(1);
    EXPECT_TRUE(block.Busy);
    EXPECT_FALSE(block.Active || block.InSync);
    EXPECT_EQ(disable(block), idle);
    EXPECT_THAT(parIdsOf(drive.writes()), ElementsAre(u16{1009}, startRequest, exitRequest));
    EXPECT_FALSE(slaveModel.isMoving());
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// Enable that falls in any call of the start (some 180 calls here: the link, the network, the reads and the program),
// ends the block without an error, leaves the slave standing and free, and holds no lock that keeps the next start from
// running.
TEST_F(Transition, EndsCleanlyWhenEnableFallsInAnyCallOfTheStart)
{
    runMasterAt(1000);
    for (u32 calls = 1; calls <= 200; ++calls) {
        SCOPED_TRACE(calls);
        auto& block = machine.block(MC_QV_CamTransition, transition(*this));
        block.Enable = true;
        machine.runCycles(calls);
        block.Enable = false;
        EXPECT_TRUE(machine.runUntil([&block] { return !block.Busy; }, 3s));
        EXPECT_FALSE(block.Error || block.Active || block.InSync) << raw(block.ErrorID);
        machine.runCycles(2);
        EXPECT_FALSE(slaveModel.isMoving());
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
        enable(block);
        EXPECT_TRUE(block.Active) << raw(block.ErrorID);
        EXPECT_EQ(disable(block), idle);
        machine.release(block);
    }
}

// A take-over is no error, and the block halts nothing that the other block moves, also when Enable falls with it.
void expectTakeOverWithout(Transition& t, bool enableFalls)
{
    auto& block = t.enable(MC_QV_CamTransition, transition(t));
    ASSERT_TRUE(block.Active);
    auto& move = t.machine.block(MC_MoveVelocity, moveAt(t.slave, 10));
    t.machine.trigger(move);
    t.drive.clearLog();
    block.Enable = !enableFalls;
    t.machine.runUntil([&block] { return !block.Busy; }, 1s);
    EXPECT_EQ(block.CommandAborted, !enableFalls);
    EXPECT_FALSE(block.Active || block.Busy || block.Error);
    EXPECT_THAT(parIdsOf(t.drive.writes()), Not(Contains(u16{1009})));
    EXPECT_EQ(stateOf(t.slave), AxisState::continuousMotion);
    block.Enable = false;
    t.machine.runCycles(1);
    EXPECT_FALSE(block.CommandAborted);
    t.machine.release(move);
}

TEST_F(Transition, EndsAsAbortedWhenAnotherBlockTakesTheSlave)
{
    expectTakeOverWithout(*this, false);
}

TEST_F(Transition, HaltsNothingWhenEnableFallsAsAnotherBlockTakesTheSlave)
{
    expectTakeOverWithout(*this, true);
}

// The slave's drive goes on without the master's position: the slave is halted before the loss is reported.
TEST_F(Transition, HaltsTheSlaveBeforeItReportsTheLossOfTheMastersDrive)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam));
    drive.clearLog();
    machine.drive(1).unplug();
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::communicationLost);
    EXPECT_THAT(parIdsOf(drive.writes()), Contains(u16{1009}));
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// Also while an Exit waits for the slave's list lock, which another holds: the halt waits for the lock too.
TEST_F(Transition, HaltsTheSlaveAfterTheLossOfTheMastersDriveWhileAnExitWaitsForTheList)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam));
    Ticket other = Ticket::none;
    ASSERT_TRUE(recordOf(slave)->lockMcObjParArray.take(other));
    block.Exit = true;
    machine.runCycles(1);
    drive.clearLog();
    machine.drive(1).unplug();
    machine.runCycles(50);
    EXPECT_FALSE(block.Error) << raw(block.ErrorID);
    recordOf(slave)->lockMcObjParArray.release(other);
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::communicationLost);
    EXPECT_THAT(parIdsOf(drive.writes()), Contains(u16{1009}));
}

// An update that was done does not outlast the coupling: while the slave is halted after the loss, UpdateDone is FALSE
// with Active.
TEST_F(Transition, ShowsNoUpdateDoneWhileItHaltsTheSlave)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    block.Start = true;
    ASSERT_TRUE(sees(block.InCam));
    block.SlaveFactor = 80;
    block.Update = true;
    ASSERT_TRUE(sees(block.UpdateDone));
    machine.drive(1).unplug();
    bool doneWithoutCoupling = false;
    machine.runUntil(
        [&] {
            doneWithoutCoupling = doneWithoutCoupling || (block.UpdateDone && !block.Active);
            return block.Error;
        },
        5s);
    EXPECT_EQ(block.ErrorID, Error::communicationLost);
    EXPECT_FALSE(doneWithoutCoupling);
}

// The instances stay the drive's: a later switch-on sends no network list when nothing changed, and after a restart
// of the drive everything is claimed, created and wired anew.
TEST_F(Transition, FindsItsInstancesAgainAndCreatesThemAnewAfterARestart)
{
    auto& block = enable(MC_QV_CamTransition, transition(*this));
    ASSERT_TRUE(block.Active);
    ASSERT_EQ(disable(block), idle);
    drive.clearLog();
    enable(block);
    ASSERT_TRUE(block.Active);
    EXPECT_THAT(writesBetween(777, 502), IsEmpty());
    EXPECT_EQ(writesFrom(502).front(), write(ParId::autCommand, 261));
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
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 14U);
    EXPECT_THAT(drive.writes(), Contains(write(ParId{a0 + 0x08}, 542)));
}

} // namespace
} // namespace vrd7::host
