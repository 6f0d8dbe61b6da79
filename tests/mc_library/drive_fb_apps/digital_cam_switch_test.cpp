// MC_DigitalCamSwitch against the drive model's CAMCON, LOGIC and VAR instances and its digital outputs.
#include "shared/hardware_type.h"
#include "tests/mc_library/coupling/fixture.h"

#include <cmath>

namespace vrd7::host {
namespace {

using testing::ElementsAre;

constexpr u8 ownUnit = 1; // outputs 1 to 8 of the two-channel drive of node 1
constexpr u8 output = 3;

MC_CamSwitch_typ cams(std::initializer_list<std::pair<f32, f32>> windows, f32 interval = 0)
{
    MC_CamSwitch_typ switches{};
    u8 c = 0;
    for (const auto& [first, last] : windows) {
        switches.FirstOnPosition[c] = first;
        switches.LastOnPosition[c++] = last;
    }
    switches.Interval = interval;
    return switches;
}

// The virtual axis of node 1 is the master, the output is on the drive of the real axis "Master" beside it; both with
// a period of 360 units of 10 increments.
struct DigitalCamSwitchTest : testing::Test {
    explicit DigitalCamSwitchTest(u32 period = 3600) : machine{axes(period)} { drive.clearLog(); }
    ~DigitalCamSwitchTest() override
    {
        EXPECT_THAT(heldLocks(outputAxis), IsEmpty());
        EXPECT_THAT(heldLocks(master), IsEmpty());
    }

    MC_DigitalCamSwitch_typ& camSwitch(MC_CamSwitch_typ switches = cams({{10, 20}, {350, 5}}))
    {
        return machine.block(MC_DigitalCamSwitch, MC_DigitalCamSwitch_typ{.Axis = &master,
                                                                          .Switches = switches,
                                                                          .OutputAxis = &outputAxis,
                                                                          .OutputGroup = 1,
                                                                          .OutputNumber = output,
                                                                          .OnCompensation = 5,
                                                                          .OffCompensation = 250,
                                                                          .Hysteresis = 0.5F,
                                                                          .EnableMask = 1});
    }

    void enable(MC_DigitalCamSwitch_typ& block)
    {
        block.Enable = true;
        ASSERT_TRUE(machine.runUntil([&] { return block.InOperation; }, 1s)) << drive.logText();
        machine.runCycles(3);
    }

    // Within the master's period, in units.
    void masterAt(f32 position)
    {
        drive.virtualAxis().definePosition(static_cast<i32>(std::lround(position * 10)) + 7200);
        machine.runCycles(2);
    }

    bool outputSet()
    {
        return (static_cast<u16>(drive.number(offsetParId(ParId::dioOutputs, ownUnit))) & (1U << (output - 1))) != 0;
    }

    // What the drive was sent for one parameter, in order.
    std::vector<f64> sent(ParId id)
    {
        std::vector<f64> values;
        for (const Write& written : drive.writesOf(id))
            values.push_back(written.value().toNumber(id));
        return values;
    }

    ParId camcon(ParId parameter, const MC_DigitalCamSwitch_typ& block) const
    {
        return instanceParId(parameter, block.camcon_slot);
    }

    // The output follows the drive's constant zero, and the CAMCON is stopped.
    void expectSwitchedOff(const MC_DigitalCamSwitch_typ& block)
    {
        EXPECT_EQ(drive.value(offsetParId(ParId::dioOutput3Source, ownUnit)).as<ParId>(), ParId::constantZero);
        EXPECT_EQ(drive.number(camcon(ParId::camconMode, block)), 0);
        EXPECT_EQ(drive.number(camcon(ParId::camconOutput, block)), 0);
        EXPECT_FALSE(outputSet());
        EXPECT_FALSE(block.InOperation);
    }

    static MachineDescription axes(u32 period)
    {
        MachineDescription description = coupledAxes(period);
        description.drives[0].model.hardwareType = hardware_type::first_with_two_channels;
        return description;
    }

    McMachine machine;
    VRD7AXIS_typ& master = machine.readyAxis("Virtual");
    VRD7AXIS_typ& outputAxis = machine.readyAxis("Master");
    Drive& drive = machine.drive(1);
};

TEST_F(DigitalCamSwitchTest, TheDriveSwitchesTheOutputOverTheCamsUntilEnableFalls)
{
    auto& block = camSwitch();
    enable(block);
    EXPECT_TRUE(block.Busy);
    EXPECT_EQ(drive.number(camcon(ParId::camconInput, block)), raw(ParId::positionVirtual));
    EXPECT_EQ(drive.number(camcon(ParId::camconInterval, block)), 3600);
    EXPECT_EQ(drive.number(camcon(ParId::camconSelectMode, block)), 0);
    EXPECT_EQ(drive.number(camcon(ParId::camconOnDelay, block)), 0.005F);
    EXPECT_EQ(drive.number(camcon(ParId::camconHysteresis, block)), 5);
    // Outputs 3 and 4 of this drive are pins of encoder 1.
    EXPECT_EQ(drive.number(ParId::encoder1Type), 2);
    EXPECT_THAT(sent(offsetParId(ParId::dioConfigureOutputs, ownUnit)), ElementsAre(12));

    for (const auto& [position, inside] :
         {std::pair{15.0F, true}, {25.0F, false}, {355.0F, true}, {2.0F, true}, {6.0F, false}, {19.9F, true}}) {
        masterAt(position);
        EXPECT_EQ(outputSet(), inside) << position;
    }

    // The mask gates the output.
    block.EnableMask = 0;
    machine.runCycles(10);
    masterAt(15);
    EXPECT_FALSE(outputSet());
    block.EnableMask = 3;
    machine.runCycles(10);
    EXPECT_TRUE(outputSet());

    block.Enable = false;
    EXPECT_EQ(machine.await(block, 1s), idle);
    expectSwitchedOff(block);
    EXPECT_EQ(block.ErrorID, Error::none);
}

TEST_F(DigitalCamSwitchTest, NewCamsGoIntoAnotherRecordThatTakesOverWhenTheDriveHasThem)
{
    auto& block = camSwitch();
    enable(block);
    masterAt(100);
    EXPECT_FALSE(outputSet());

    const auto update = [&](MC_CamSwitch_typ switches) {
        block.Switches = switches;
        block.UpdateSwitches = false;
        machine.runCycles(1);
        block.UpdateSwitches = true;
        return machine.runUntil([&] { return block.SwitchesUpdated; }, 1s);
    };
    ASSERT_TRUE(update(cams({{90, 110}})));
    EXPECT_EQ(drive.number(camcon(ParId::camconActiveTrack, block)), 1);
    EXPECT_TRUE(outputSet());
    // Its count is written before the cams, and the list of one cam ends it.
    const std::vector<f64> counts = sent(camcon(ParId::camconCamCount, block));
    ASSERT_GE(counts.size(), 2U);
    EXPECT_THAT(std::vector(counts.end() - 2, counts.end()), ElementsAre(16, 1));

    // Each update writes the record after the last, from 3 back to 0, and never the one in force.
    std::vector<u8> records;
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(update(cams({{0, static_cast<f32>(100 + k)}})));
        records.push_back(static_cast<u8>(drive.number(camcon(ParId::camconActiveTrack, block))));
    }
    EXPECT_THAT(records, ElementsAre(2, 3, 0, 1, 2));

    // A drive that leaves record 3 in force: the next is 4, and after it 0, never a record the drive has not.
    drive.setValue(camcon(ParId::camconActiveTrack, block), Value::of(u8{3}));
    drive.clearLog();
    for (int k = 0; k < 2; ++k) {
        block.UpdateSwitches = false;
        machine.runCycles(1);
        block.UpdateSwitches = true;
        machine.runCycles(20);
    }
    EXPECT_THAT(sent(camcon(ParId::camconTrackIndex, block)), ElementsAre(4, 0));

    block.Enable = false;
    EXPECT_EQ(machine.await(block, 1s), idle);
    expectSwitchedOff(block);
}

TEST_F(DigitalCamSwitchTest, OptionsGoOutOnceForEachEdge)
{
    auto& block = camSwitch();
    enable(block);
    drive.clearLog();
    block.OffCompensation = 1000;
    block.Hysteresis = 2;
    block.UpdateTrackOptions = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.TrackOptionsUpdated; }, 1s));
    machine.runCycles(20);
    EXPECT_EQ(drive.writesOf(camcon(ParId::camconOffDelay, block)).size(), 1U);
    EXPECT_EQ(drive.number(camcon(ParId::camconOffDelay, block)), 1.0F);
    EXPECT_EQ(drive.number(camcon(ParId::camconHysteresis, block)), 20);
    block.UpdateTrackOptions = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.TrackOptionsUpdated);
    block.Enable = false;
    EXPECT_EQ(machine.await(block, 1s), idle);
}

TEST_F(DigitalCamSwitchTest, BadInputSendsNothing)
{
    const MC_CamSwitch_typ notANumber = cams({{NAN, 20}});
    for (const auto& [group, number, switches] : {std::tuple{u8{1}, u8{9}, cams({{1, 2}})},
                                                  {u8{2}, u8{3}, cams({{1, 2}})},
                                                  {u8{1}, u8{3}, notANumber},
                                                  {u8{1}, u8{3}, cams({{1, 2}}, INFINITY)},
                                                  // finite, but not in master increments
                                                  {u8{1}, u8{3}, cams({{1, 3e38F}})}}) {
        auto& block = camSwitch(switches);
        block.OutputGroup = group;
        block.OutputNumber = number;
        EXPECT_EQ(machine.trigger(block), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        machine.release(block);
    }
    auto& block = camSwitch();
    block.Hysteresis = 3e38F;
    EXPECT_EQ(machine.trigger(block), Error::invalidInput);
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(block);

    // An interval beyond 32 bits of master increments, before a master on another drive is asked to send.
    VRD7AXIS_typ& remote = machine.readyAxis("Slave");
    machine.drive(2).clearLog();
    auto& overInterval = camSwitch(cams({{1, 2}}, 3e38F));
    overInterval.Axis = &remote;
    overInterval.Enable = true;
    machine.runUntil([&] { return overInterval.Error; }, 1s);
    EXPECT_EQ(overInterval.ErrorID, Error::invalidInput);
    EXPECT_THAT(machine.drive(2).writes(), IsEmpty());
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(overInterval);
    EXPECT_THAT(heldLocks(remote), IsEmpty());
}

// After the network list the CAMCON switches: a read set-up that fails, a list that fails or a check that fails while
// a list is under way each switch it off before the error shows, and leave no lock.
TEST_F(DigitalCamSwitchTest, EveryErrorAfterTheNetworkListSwitchesOff)
{
    {
        auto& block = camSwitch();
        drive.refuse(Requests{ParId::cyclicReadParId}.once());
        block.Enable = true;
        machine.runUntil([&] { return block.Error; }, 1s);
        EXPECT_NE(block.ErrorID, Error::none);
        expectSwitchedOff(block);
        machine.release(block);
        drive.behave();
    }
    {
        auto& block = camSwitch();
        enable(block);
        drive.refuse(Requests{camcon(ParId::camconSelectTrack, block)}.once());
        block.Switches = cams({{1, 2}});
        block.UpdateSwitches = true;
        machine.runUntil([&] { return block.Error; }, 1s);
        EXPECT_EQ(block.ErrorID, Error::invalidInput);
        expectSwitchedOff(block);
        machine.release(block);
    }
    {
        auto& block = camSwitch();
        enable(block);
        drive.delay(Requests{camcon(ParId::camconSelectTrack, block)}.once(), 50ms);
        block.Switches = cams({{1, 2}});
        block.UpdateSwitches = true;
        machine.runCycles(3);
        block.Axis = &outputAxis;
        machine.runUntil([&] { return block.Error; }, 1s);
        EXPECT_EQ(block.ErrorID, Error::axisChanged);
        expectSwitchedOff(block);
    }
}

// New cams or options that cannot reach the drive end a running block through the switch-off.
TEST_F(DigitalCamSwitchTest, BadInputWhileRunningSwitchesOffBeforeTheErrorShows)
{
    for (const bool cams : {true, false}) {
        auto& block = camSwitch();
        enable(block);
        masterAt(15);
        ASSERT_TRUE(outputSet());
        if (cams) {
            block.Switches.LastOnPosition[0] = NAN;
            block.UpdateSwitches = true;
        } else {
            block.Hysteresis = INFINITY;
            block.UpdateTrackOptions = true;
        }
        ASSERT_TRUE(machine.runUntil([&] { return block.Error; }, 1s));
        EXPECT_EQ(block.ErrorID, Error::invalidInput);
        expectSwitchedOff(block);
        machine.release(block);
        EXPECT_EQ(machine.await(block, 1s), idle);
    }
}

struct UnboundedCamSwitchTest : DigitalCamSwitchTest {
    UnboundedCamSwitchTest() : DigitalCamSwitchTest{0} {}
};

// Where the cams repeat: over the given interval from the master's next period on, over the master's period, or, for a
// master without one, not at all.
TEST_F(DigitalCamSwitchTest, TheCamsRepeatOverTheIntervalOrThePeriod)
{
    masterAt(5); // in the master's third period, which begins at 7200
    auto& block = camSwitch(cams({{10, 20}}, 100.04F));
    enable(block);
    EXPECT_EQ(drive.number(camcon(ParId::camconInterval, block)), 1000);
    EXPECT_EQ(drive.number(camcon(ParId::camconStartPosition, block)), 10800);
    block.Enable = false;
    EXPECT_EQ(machine.await(block, 1s), idle);

    auto& byPeriod = camSwitch(cams({{10, 20}}, 0.05F));
    enable(byPeriod);
    EXPECT_EQ(drive.number(camcon(ParId::camconInterval, byPeriod)), 3600);
    byPeriod.Switches = cams({{30, 40}});
    byPeriod.UpdateSwitches = true;
    ASSERT_TRUE(machine.runUntil([&] { return byPeriod.SwitchesUpdated; }, 1s));
    EXPECT_EQ(drive.number(camcon(ParId::camconSelectMode, byPeriod)), 4);
    byPeriod.Enable = false;
    EXPECT_EQ(machine.await(byPeriod, 1s), idle);
}

TEST_F(UnboundedCamSwitchTest, TheCamsOfAMasterWithoutPeriodDoNotRepeat)
{
    auto& block = camSwitch(cams({{10, 20}}));
    enable(block);
    EXPECT_EQ(drive.number(camcon(ParId::camconInterval, block)), 0x40000000);
    EXPECT_EQ(drive.number(camcon(ParId::camconStartPosition, block)), 0);
    block.Switches = cams({{30, 40}});
    block.UpdateSwitches = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.SwitchesUpdated; }, 1s));
    EXPECT_EQ(drive.number(camcon(ParId::camconSelectMode, block)), 2);
    drive.virtualAxis().definePosition(350);
    machine.runCycles(2);
    EXPECT_TRUE(outputSet());
    drive.virtualAxis().definePosition(350 + 3600);
    machine.runCycles(2);
    EXPECT_FALSE(outputSet());
    block.Enable = false;
    EXPECT_EQ(machine.await(block, 1s), idle);
}

} // namespace
} // namespace vrd7::host
