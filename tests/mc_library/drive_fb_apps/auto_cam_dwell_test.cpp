#include "tests/mc_library/drive_fb_apps/dwell_fixture.h"

namespace vrd7::host {
namespace {

using QvAutoCamDwell = DwellTest;

// The instances of a first switch-on: V0, M0 are the last of their types, C0..C1, E0..E3, L0..L1 the last two, four
// and two.
constexpr u16 v0 = slot(0x8800, 0), m0 = slot(0xA400, 0);
constexpr u16 c0 = slot(0x9200, 1), c1 = slot(0x9200, 0);
constexpr u16 e0 = slot(0x8A00, 3), e1 = slot(0x8A00, 2), e2 = slot(0x8A00, 1), e3 = slot(0x8A00, 0);
constexpr u16 l0 = slot(0x8400, 1), l1 = slot(0x8400, 0);

// In drive units: lead-in 100 over 50, movements of 250 over 30, a lead-out of 200 over 70, a dwell of 400.
MC_QV_AutoCamDwell_typ autoDwell(Rig& rig)
{
    return {.Master = &rig.master,
            .Slave = &rig.slave,
            .LeadInMasterDistance = 10,
            .LeadInSlaveDistance = 5,
            .LeadOutMasterDistance = 20,
            .LeadOutSlaveDistance = 7,
            .MasterStartPosition = 100,
            .DwellMasterDistance = 40,
            .MasterCamDistance = 25,
            .SlaveCamDistance = 3};
}

TEST_F(QvAutoCamDwell, CreatesAndWiresItsNetworkAndProgramsTheAutomat)
{
    MC_QV_AutoCamDwell_typ inputs = autoDwell(*this);
    inputs.StartParID = spareParameter;
    auto& block = enable(MC_QV_AutoCamDwell, inputs);
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_FALSE(block.InSync || block.InCam || block.InDwell);
    // clang-format off
    EXPECT_THAT(writesBetween(777, 194), ElementsAreArray(writes({
        {777, v0},
        {777, c0 + 0x20}, {c0 + 0x08, 0}, {c0 + 0x20, 4},
        {777, m0}, {m0 + 0x08, 517}, {m0 + 0x10, 3}, {m0 + 0x40, 310}, {m0 + 0x50, 310}, {m0, 1},
        {777, e0 + 0x20}, {e0, c0 + 0x28}, {e0 + 0x08, 310}, {e0 + 0x18, v0 + 0x08},
        {777, l0}, {l0 + 0x08, m0 + 0x18}, {l0 + 0x10, v0}, {l0 + 0x20, v0 + 0x08}, {l0 + 0x28, 310}, {l0, 0xA8A8},
        {777, e1 + 0x20}, {e1, l0 + 0x18}, {e1 + 0x08, 292}, {e1 + 0x18, v0},
        {777, e2 + 0x20}, {e2, l0 + 0x18}, {e2 + 0x08, 292}, {e2 + 0x18, v0 + 0x08},
        {777, l1}, {l1 + 0x10, v0 + 0x40}, {l1, 14},
        {777, c1 + 0x20}, {c1, 517}, {c1 + 0x08, 0}, {c1 + 0x20, 4},
        {777, e3 + 0x20}, {e3, c1 + 0x28}, {e3 + 0x08, 292}, {e3 + 0x18, v0 + 0x40}, {e3 + 0x20, 2},
        {c0, v0 + 0x10}, {l1 + 0x08, toNumber(spareParameter)}})));
    EXPECT_THAT(writesFrom(194), ElementsAreArray(writes({
        {194, 255}, {194, 0}, {194, 1}, {194, 2}, {194, 3}, {194, 4}, {920, 2},
        {503, 542}, {504, 900}, {926, 1}, {505, 1}, {506, 0.5}, {611, l1 + 0x18}, {937, l0 + 0x18},
        {513, 15}, {528, 1}, {515, 1}, {508, 1}, {513, 10}, {508, 2}, {513, 16}, {514, 12},
        {507, 1}, {509, 0xFFFE}, {520, 0}, {510, 30}, {511, 350}, {512, 80},
        {508, 0}, {513, 17}, {515, 4}, {508, 1}, {513, 12}, {514, 12}, {515, 2},
        {507, 2}, {509, 0xFFFF}, {519, 400}, {520, 0},
        {508, 0}, {513, 12}, {514, 12}, {528, 1}, {515, 3},
        {507, 3}, {509, 0xFFFE}, {520, 0}, {510, 30}, {511, 250}, {512, 30},
        {508, 0}, {513, 17}, {515, 4}, {508, 1}, {513, 12}, {514, 12}, {515, 2},
        {507, 4}, {509, 0xFFFE}, {520, 0}, {510, 30}, {511, 200}, {512, 70},
        {508, 0}, {513, 12}, {514, 12},
        {502, 260}})));
    // clang-format on
}

// One master increment is a tenth of a unit, or 1 of a master parameter. Master distances add half an increment and
// are cut toward zero, so 0.06 would become 1 increment, yet is below one.
TEST_F(QvAutoCamDwell, RefusesAMovementShorterThanOneMasterIncrement)
{
    struct Case {
        ParId masterParId;
        f32 distance;
        Error error;
    };
    const Case cases[] = {{ParId::none, 0.06F, Error::invalidInput},
                          {ParId::none, 0.1F, Error::none},
                          {spareParameter, 0.6F, Error::invalidInput},
                          {spareParameter, 1.0F, Error::none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        MC_QV_AutoCamDwell_typ inputs = autoDwell(*this);
        inputs.MasterParID = c.masterParId;
        inputs.Master = c.masterParId == ParId::none ? &master : nullptr;
        inputs.MasterCamDistance = c.distance;
        drive.clearLog();
        auto& block = enable(MC_QV_AutoCamDwell, inputs);
        EXPECT_EQ(block.ErrorID, c.error);
        EXPECT_EQ(block.Active, c.error == Error::none);
        if (c.error != Error::none) {
            EXPECT_THAT(drive.writes(), IsEmpty());
        }
        disable(block);
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
    }
}

TEST_F(QvAutoCamDwell, HaltsBeforeItReportsAMovementTooShortOnUpdate)
{
    auto& block = enable(MC_QV_AutoCamDwell, autoDwell(*this));
    ASSERT_TRUE(block.Active);
    drive.clearLog();
    block.MasterCamDistance = 0.05F;
    block.Update = true;
    EXPECT_TRUE(stoodBeforeError(block));
    EXPECT_EQ(block.ErrorID, Error::invalidInput);
    EXPECT_EQ(writesFrom(1009).size(), 3U);
    EXPECT_THAT(drive.writes(), Not(Contains(Field(&Write::parId, ParId::autCompMasterDistance))));
    EXPECT_EQ(stateOf(slave), AxisState::standstill);
}

// The dwell cam of the other block has left the automat's data, and its instances stay as they were.
TEST_F(QvAutoCamDwell, ResetsTheAutomatDataThatTheOtherDwellCamWrote)
{
    auto& camDwell = enable(
        MC_QV_CamDwell, {.Master = &master, .Slave = &slave, .MasterFactor = 1, .SlaveFactor = 1, .CamTableID = 253});
    ASSERT_TRUE(camDwell.Active);
    ASSERT_EQ(disable(camDwell), idle);
    drive.clearLog();
    auto& block = enable(MC_QV_AutoCamDwell, autoDwell(*this));
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_EQ(writesFrom(194).front(), write(ParId::autReset, 255));
    EXPECT_THAT(writesFrom(502), Not(Contains(write(ParId::autCommand, 261))));
    // Its own instances come after those of the other block.
    EXPECT_EQ(writesFrom(777).front(), write(ParId::createInstance, slot(0x8800, 1)));
}

// The movements of the automat alternate with the dwell; an exit leads out at the end of the running movement.
TEST_F(QvAutoCamDwell, MovesAndDwellsUntilAnExitLeadsOut)
{
    runMasterAt(1000);
    auto& block = enable(MC_QV_AutoCamDwell, autoDwell(*this));
    ASSERT_TRUE(block.Active);
    const auto sees = [this](const bool& output) { return machine.runUntil([&output] { return output; }, 2s); };
    block.Start = true;
    EXPECT_TRUE(sees(block.InCam));
    EXPECT_TRUE(sees(block.InDwell));
    EXPECT_TRUE(sees(block.InCam));
    const auto moved = slaveModel.position();
    block.Exit = true;
    EXPECT_TRUE(machine.runUntil([&block] { return !block.InSync; }, 2s));
    machine.runCycles(50);
    EXPECT_FALSE(block.InSync);
    EXPECT_GT(slaveModel.position(), moved);
    EXPECT_TRUE(block.Active && block.Busy);
}

// Each dwell cam claims four of the eight EVWR instances of a channel on every axis that it runs on, until the drive
// restarts. A claim that the pools cannot serve sends nothing of the network or the program.
TEST(DwellCamClaims, AreRefusedWhenTheChannelHasNoInstancesLeft)
{
    Rig rig{0, "Master", "Virtual"};
    VRD7AXIS_typ& one = rig.slave;
    VRD7AXIS_typ& other = rig.master;
    auto& camDwell = rig.machine.block(
        MC_QV_CamDwell, {.Master = &other, .Slave = &one, .MasterFactor = 1, .SlaveFactor = 1, .CamTableID = 253});
    auto& autoDwell = rig.machine.block(
        MC_QV_AutoCamDwell, {.Master = &one, .Slave = &other, .MasterCamDistance = 1, .SlaveCamDistance = 1});
    auto& again = rig.machine.block(
        MC_QV_CamDwell, {.Master = &one, .Slave = &other, .MasterFactor = 1, .SlaveFactor = 1, .CamTableID = 253});
    const auto run = [&rig](auto& block) {
        block.Enable = true;
        rig.machine.runUntil([&block] { return block.Active || block.Error; }, 2s);
        const Error error = block.ErrorID;
        block.Enable = false;
        rig.machine.runUntil([&block] { return !block.Busy && !block.Error; }, 5s);
        return error;
    };
    EXPECT_EQ(run(camDwell), Error::none);
    EXPECT_EQ(run(autoDwell), Error::none);
    rig.drive.clearLog();
    EXPECT_EQ(run(again), Error::zknTypeNotAvailable);
    // Only the read of the automat's state has been set up by then.
    for (const Write& written : rig.drive.writes())
        EXPECT_TRUE(!isReserved(written.parId) && written.parId != ParId::createInstance &&
                    written.parId != ParId::autReset)
            << written;
    EXPECT_EQ(stateOf(other), AxisState::standstill);
}

} // namespace
} // namespace vrd7::host
