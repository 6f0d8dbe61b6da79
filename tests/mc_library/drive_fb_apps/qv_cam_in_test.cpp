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
    auto& block = enable(MC_QV_CamIn, camIn(*this));
    ASSERT_TRUE(block.Active) << raw(block.ErrorID);
    EXPECT_TRUE(block.Busy);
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

} // namespace
} // namespace vrd7::host
