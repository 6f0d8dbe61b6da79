// MC_QV_DigitalCamSwitch against the drive model's CAMCON and BIT instances and its digital outputs.
#include "mc_library/core/resources/pools.h"
#include "mc_library/drive_services/values/digital_address.h"
#include "shared/hardware_type.h"
#include "tests/mc_library/coupling/fixture.h"

#include <cmath>
#include <numeric>

namespace vrd7::host {
namespace {

using testing::Each;
using testing::ElementsAre;

constexpr u8 ownUnit = 1; // outputs 1 to 8 of the two-channel drive of node 1
constexpr u8 output = 3;
constexpr u8 followerOutput = 5; // its source is the OutputParID of the tests

MC_QV_CamSwitchTrack_typ track(std::initializer_list<std::pair<f32, f32>> windows)
{
    MC_QV_CamSwitchTrack_typ cams{};
    u16 c = 0;
    for (const auto& [first, last] : windows) {
        cams.FirstOnPosition[c] = first;
        cams.LastOnPosition[c++] = last;
    }
    return cams;
}

// `count` cams of 1 unit, 2 units apart, from `from` on.
MC_QV_CamSwitchTrack_typ evenCams(u16 count, f32 from = 0)
{
    MC_QV_CamSwitchTrack_typ cams{};
    for (u16 c = 0; c < count; ++c) {
        cams.FirstOnPosition[c] = from + 2.0F * c;
        cams.LastOnPosition[c] = from + 2.0F * c + 1;
    }
    return cams;
}

// As for MC_DigitalCamSwitch: the virtual axis of node 1 is the master, the output is on the drive of the real axis
// "Master" beside it, of hardware type 5; both with a period of 360 units of 10 increments.
struct QvDigitalCamSwitchTest : testing::Test {
    explicit QvDigitalCamSwitchTest(u8 hardwareType = hardware_type::first_with_two_channels)
        : machine{axes(hardwareType)}
    {
        drive.clearLog();
    }
    ~QvDigitalCamSwitchTest() override
    {
        EXPECT_THAT(heldLocks(outputAxis), IsEmpty());
        EXPECT_THAT(heldLocks(master), IsEmpty());
    }

    // Track 0 has a cam from 10 to 20 units, track 1 one from 100 to 110.
    MC_QV_DigitalCamSwitch_typ& camSwitch(u8 group = 1, u8 number = output, ParId follower = ParId::none)
    {
        MC_QV_DigitalCamSwitch_typ inputs{.Axis = &master,
                                          .OutputAxis = &outputAxis,
                                          .OutputParID = follower,
                                          .OutputGroup = group,
                                          .OutputNumber = number,
                                          .OnCompensation = 0.005F,
                                          .OffCompensation = 0.25F,
                                          .FilterTime = 0.001F,
                                          .Hysteresis = 0.5F};
        inputs.Tracks[0] = track({{10, 20}});
        inputs.Tracks[1] = track({{100, 110}});
        auto& block = machine.block(MC_QV_DigitalCamSwitch, inputs);
        block.EnableDigitalOutput = block.EnableOutputParID = block.ReadOutputState = true;
        return block;
    }

    ParId follower() const { return mc::outputSource(ownUnit, followerOutput); }

    bool enable(MC_QV_DigitalCamSwitch_typ& block)
    {
        block.Enable = true;
        const bool running = machine.runUntil([&] { return block.InOperation; }, 2s);
        machine.runCycles(3);
        return running;
    }

    void disable(MC_QV_DigitalCamSwitch_typ& block)
    {
        block.Enable = false;
        EXPECT_EQ(machine.await(block, 1s), idle);
    }

    // Within the master's period, in units.
    void masterAt(f32 position)
    {
        drive.virtualAxis().definePosition(static_cast<i32>(std::lround(position * 10)) + 7200);
        machine.runCycles(3);
    }

    bool isSet(u8 number)
    {
        return (static_cast<u16>(drive.number(offsetParId(ParId::dioOutputs, ownUnit))) & (1U << (number - 1))) != 0;
    }

    ParId camcon(ParId parameter, const MC_QV_DigitalCamSwitch_typ& block) const
    {
        return instanceParId(parameter, block.camcon_slot);
    }

    // What the drive was sent for one parameter, in order.
    std::vector<f64> sent(ParId id)
    {
        std::vector<f64> values;
        for (const Write& written : drive.writesOf(id))
            values.push_back(written.value().toNumber(id));
        return values;
    }

    // Flanks an input so that the block sees it rise.
    void pulse(MC_QV_DigitalCamSwitch_typ& block, bool MC_QV_DigitalCamSwitch_typ::*input)
    {
        block.*input = false;
        machine.runCycles(1);
        block.*input = true;
    }

    void expectSwitchedOff(const MC_QV_DigitalCamSwitch_typ& block, u8 number = output)
    {
        EXPECT_EQ(drive.value(mc::outputSource(ownUnit, number)).as<ParId>(), ParId::constantZero);
        EXPECT_EQ(drive.number(camcon(ParId::camconMode, block)), 0);
        EXPECT_EQ(drive.number(camcon(ParId::camconOutput, block)), 0);
        EXPECT_FALSE(isSet(number));
        EXPECT_FALSE(block.InOperation);
        EXPECT_FALSE(block.OutputState);
    }

    // The channel's table of cam switches: who is in.
    std::vector<bool> usersInUse()
    {
        const mc::CamSwitchTable& table = recordOf(outputAxis).channel().zkn.cam_switches;
        return std::vector<bool>(std::begin(table.in_use), std::end(table.in_use));
    }

    static MachineDescription axes(u8 hardwareType)
    {
        MachineDescription description = coupledAxes(3600);
        description.drives[0].model.hardwareType = hardwareType;
        return description;
    }

    McMachine machine;
    VRD7AXIS_typ& master = machine.readyAxis("Virtual");
    VRD7AXIS_typ& outputAxis = machine.readyAxis("Master");
    Drive& drive = machine.drive(1);
};

TEST_F(QvDigitalCamSwitchTest, TheDriveSwitchesAnOutputAndAParameterByTheTrackInForceUntilEnableFalls)
{
    auto& block = camSwitch(1, output, follower());
    ASSERT_TRUE(enable(block)) << drive.logText();
    EXPECT_TRUE(block.Busy);
    EXPECT_EQ(drive.number(camcon(ParId::camconInput, block)), raw(ParId::positionVirtual));
    EXPECT_EQ(drive.number(camcon(ParId::camconInterval, block)), 3600);
    EXPECT_EQ(drive.number(camcon(ParId::camconMode, block)), 2);
    EXPECT_EQ(drive.number(camcon(ParId::camconSelectMode, block)), 4);
    EXPECT_EQ(drive.number(camcon(ParId::camconOffDelay, block)), 0.25F);
    EXPECT_EQ(drive.number(camcon(ParId::camconFilterTime, block)), 0.001F);
    EXPECT_EQ(drive.number(camcon(ParId::camconHysteresis, block)), 5);
    // Outputs 3 and 4 of this drive are pins of encoder 1.
    EXPECT_EQ(drive.number(ParId::encoder1Type), 2);
    EXPECT_THAT(sent(offsetParId(ParId::dioConfigureOutputs, ownUnit)), ElementsAre(12));
    EXPECT_EQ(block.ActiveTrack, 0);

    for (const auto& [position, inside] : {std::pair{15.0F, true}, {25.0F, false}, {105.0F, false}, {19.9F, true}}) {
        masterAt(position);
        EXPECT_EQ(isSet(output), inside) << position;
        EXPECT_EQ(isSet(followerOutput), inside) << position;
        EXPECT_EQ(block.OutputState, inside) << position;
    }

    // Each enable gates its own output; the state read back is the CAMCON's.
    block.EnableOutputParID = false;
    machine.runCycles(10);
    EXPECT_TRUE(isSet(output));
    EXPECT_FALSE(isSet(followerOutput));
    block.EnableDigitalOutput = false;
    block.EnableOutputParID = true;
    machine.runCycles(10);
    EXPECT_FALSE(isSet(output));
    EXPECT_TRUE(isSet(followerOutput));
    EXPECT_TRUE(block.OutputState);
    block.ReadOutputState = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.OutputState);
    block.EnableDigitalOutput = true;
    machine.runCycles(10);

    disable(block);
    expectSwitchedOff(block);
    EXPECT_EQ(drive.value(follower()).as<ParId>(), ParId::constantZero);
    EXPECT_THAT(usersInUse(), Each(false));
    EXPECT_EQ(block.ErrorID, Error::none);
}

TEST_F(QvDigitalCamSwitchTest, ATrackIsRewrittenInPartsWhileAnotherIsInForceAndSelectedWhenItIsDone)
{
    auto& block = camSwitch();
    ASSERT_TRUE(enable(block));
    masterAt(200.5F);
    EXPECT_FALSE(isSet(output));

    // 64 cams need two lists; no other track is written.
    block.Tracks[2] = evenCams(64, 200);
    block.TrackIndex = 2;
    drive.clearLog();
    block.UpdateTrack = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.TrackUpdated; }, 2s)) << drive.logText();
    EXPECT_THAT(sent(camcon(ParId::camconTrackIndex, block)), ElementsAre(2));
    EXPECT_EQ(sent(camcon(ParId::camconCamIndex, block)).size(), 64U);
    EXPECT_THAT(sent(camcon(ParId::camconCamCount, block)), ElementsAre(64));
    EXPECT_EQ(block.ActiveTrack, 0);
    EXPECT_FALSE(isSet(output));
    machine.runCycles(5);
    EXPECT_TRUE(block.TrackUpdated);
    block.UpdateTrack = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.TrackUpdated);

    block.SelectTrack = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.TrackSelected; }, 1s));
    machine.runCycles(3);
    EXPECT_EQ(block.ActiveTrack, 2);
    EXPECT_TRUE(isSet(output));
    masterAt(200 + 2 * 63 + 0.5F); // within the last cam
    EXPECT_TRUE(isSet(output));
    masterAt(200 + 2 * 63 + 1.5F);
    EXPECT_FALSE(isSet(output));

    // Options go out once for each edge.
    drive.clearLog();
    block.Hysteresis = 2;
    block.UpdateOptions = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.OptionsUpdated; }, 1s));
    machine.runCycles(20);
    EXPECT_THAT(sent(camcon(ParId::camconHysteresis, block)), ElementsAre(20));
    disable(block);
    expectSwitchedOff(block);
}

// Five full tracks and tracks that end where a list is nearly full: each track begins and ends only where its entries
// fit, so no list exceeds its room, and every cam reaches the drive.
TEST_F(QvDigitalCamSwitchTest, TracksOfEveryLengthGoOutInListsThatFit)
{
    for (const auto& lengths : {std::array<u16, 5>{64, 64, 64, 64, 64}, {64, 20, 64, 20, 3}, {0, 64, 21, 42, 0}}) {
        auto& block = camSwitch(0, 0);
        for (u8 t = 0; t < 5; ++t)
            block.Tracks[t] = evenCams(lengths[t], 50.0F * t);
        drive.clearLog();
        ASSERT_TRUE(enable(block)) << drive.logText() << lengths[1];
        EXPECT_THAT(sent(camcon(ParId::camconTrackIndex, block)), ElementsAre(0, 1, 2, 3, 4));
        std::vector<f64> counts;
        for (const u16 length : lengths)
            if (length < 64)
                counts.push_back(length);
        EXPECT_EQ(sent(camcon(ParId::camconCamIndex, block)).size(),
                  static_cast<std::size_t>(std::accumulate(lengths.begin(), lengths.end(), 0)));
        // The count of 64 before each track, and the count of each shorter track behind its cams.
        const std::vector<f64> written = sent(camcon(ParId::camconCamCount, block));
        EXPECT_EQ(written.size(), 5 + counts.size());
        disable(block);
        machine.release(block);
    }
}

TEST_F(QvDigitalCamSwitchTest, CommandsThatCannotBeCarriedOutSwitchOffBeforeTheErrorShows)
{
    const auto failing = [&](auto command) {
        auto& block = camSwitch();
        EXPECT_TRUE(enable(block));
        command(block);
        machine.runUntil([&] { return block.Error; }, 1s);
        expectSwitchedOff(block);
        EXPECT_THAT(usersInUse(), Each(false));
        const Error error = block.ErrorID;
        machine.release(block);
        return error;
    };
    // The read-back cannot be set up: the network list has started the CAMCON. (Later blocks share the reads.)
    {
        auto& block = camSwitch();
        drive.refuse(Requests{ParId::cyclicReadParId}.once());
        block.Enable = true;
        machine.runUntil([&] { return block.Error; }, 1s);
        EXPECT_EQ(block.ErrorID, Error::listTransferFailed);
        expectSwitchedOff(block);
        machine.release(block);
    }
    // The track in force, a track that does not exist, two commands at once.
    EXPECT_EQ(failing([](auto& block) { block.UpdateTrack = true; }), Error::invalidInput);
    EXPECT_EQ(failing([](auto& block) {
                  block.TrackIndex = 5;
                  block.SelectTrack = true;
              }),
              Error::invalidInput);
    EXPECT_EQ(failing([](auto& block) {
                  block.TrackIndex = 1;
                  block.SelectTrack = block.UpdateTrack = true;
              }),
              Error::simultaneousCommands);
    // A track or options that cannot reach the drive.
    EXPECT_EQ(failing([](auto& block) {
                  block.TrackIndex = 1;
                  block.Tracks[1].FirstOnPosition[0] = NAN;
                  block.Tracks[1].LastOnPosition[0] = 1;
                  block.UpdateTrack = true;
              }),
              Error::invalidInput);
    EXPECT_EQ(failing([](auto& block) {
                  block.OffCompensation = INFINITY;
                  block.UpdateOptions = true;
              }),
              Error::invalidInput);
    // A list that the drive refuses, and a changed master while a list is under way.
    EXPECT_EQ(failing([&](auto& block) {
                  drive.refuse(Requests{camcon(ParId::camconTrackIndex, block)}.once());
                  block.TrackIndex = 1;
                  block.UpdateTrack = true;
              }),
              Error::invalidInput);
    EXPECT_EQ(failing([&](auto& block) {
                  drive.delay(Requests{camcon(ParId::camconTrackIndex, block)}.once(), 50ms);
                  block.TrackIndex = 1;
                  block.UpdateTrack = true;
                  machine.runCycles(3);
                  block.Axis = &outputAxis;
              }),
              Error::axisChanged);
}

TEST_F(QvDigitalCamSwitchTest, BadInputSendsNothing)
{
    using Change = std::function<void(MC_QV_DigitalCamSwitch_typ&)>;
    for (const Change& change : std::initializer_list<Change>{
             [](auto& block) { block.OutputNumber = 9; },
             [](auto& block) { block.OutputGroup = 2; },
             [](auto& block) { block.TrackIndex = 5; },
             [](auto& block) { block.Interval = NAN; },
             [](auto& block) { block.StartPosition = INFINITY; },
             [](auto& block) { block.Tracks[4].FirstOnPosition[0] = NAN, block.Tracks[4].LastOnPosition[0] = 1; },
             [](auto& block) { block.Tracks[3].LastOnPosition[0] = 3e38F; }, // not in master increments
             [](auto& block) { block.OffCompensation = NAN; },
             [](auto& block) { block.FilterTime = INFINITY; },
             [](auto& block) { block.Hysteresis = 3e38F; },
         }) {
        auto& block = camSwitch();
        change(block);
        EXPECT_EQ(machine.trigger(block), Error::invalidInput);
        machine.runCycles(3);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_THAT(usersInUse(), Each(false));
        machine.release(block);
    }
}

// An interval or a start beyond 32 bits of master increments is refused before the master on another drive is asked
// to send its position.
TEST_F(QvDigitalCamSwitchTest, PlacesBeyondTheMastersIncrementsAreRefusedBeforeTheMasterSends)
{
    VRD7AXIS_typ& remote = machine.readyAxis("Slave");
    machine.drive(2).clearLog();
    for (const auto& [interval, start] : {std::pair{3e38F, 0.0F}, {0.0F, -3e38F}}) {
        auto& block = camSwitch();
        block.Axis = &remote;
        block.Interval = interval;
        block.StartPosition = start;
        block.Enable = true;
        machine.runUntil([&] { return block.Error; }, 1s);
        EXPECT_EQ(block.ErrorID, Error::invalidInput) << interval;
        EXPECT_THAT(machine.drive(2).writes(), IsEmpty()) << interval;
        EXPECT_THAT(drive.writes(), IsEmpty()) << interval;
        machine.release(block);
        EXPECT_THAT(heldLocks(remote), IsEmpty());
    }
}

// Eight cam switches on one drive share its BIT instances, each with its own CAMCON and operands, and each reads back
// its own output; a ninth is refused. A block that has ended frees its place once: one that failed before it held a
// place frees none, so two blocks never come to drive one CAMCON.
TEST_F(QvDigitalCamSwitchTest, EightCamSwitchesShareTheDrivesBitInstances)
{
    std::vector<MC_QV_DigitalCamSwitch_typ*> blocks;
    for (u8 k = 0; k < 8; ++k) {
        auto& block = camSwitch(0, 0);
        block.Tracks[0] = track({{40.0F * k, 40.0F * k + 10}});
        ASSERT_TRUE(enable(block)) << int{k} << drive.logText();
        blocks.push_back(&block);
    }
    EXPECT_THAT(usersInUse(), Each(true));
    for (u8 k = 0; k < 8; ++k) {
        masterAt(40.0F * k + 5);
        for (u8 other = 0; other < 8; ++other)
            EXPECT_EQ(blocks[other]->OutputState, other == k) << int{k} << " " << int{other};
    }
    drive.clearLog();
    auto& ninth = camSwitch(0, 0);
    EXPECT_EQ(machine.trigger(ninth), Error::zknTypeNotAvailable);
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(ninth);

    // The third ends; one that fails holds no place; the next takes the third's place and CAMCON.
    const u16 thirdsCamcon = blocks[2]->camcon_slot;
    disable(*blocks[2]);
    auto& failed = camSwitch(0, 0);
    failed.OutputNumber = 9;
    failed.OutputGroup = 1;
    EXPECT_EQ(machine.trigger(failed), Error::invalidInput);
    auto& next = camSwitch(0, 0);
    next.Tracks[0] = track({{300, 310}});
    ASSERT_TRUE(enable(next));
    machine.runCycles(5);
    EXPECT_EQ(next.camcon_slot, thirdsCamcon);
    auto& another = camSwitch(0, 0);
    EXPECT_EQ(machine.trigger(another), Error::zknTypeNotAvailable);
    machine.release(another);
    masterAt(305);
    EXPECT_TRUE(next.OutputState);
    EXPECT_FALSE(blocks[1]->OutputState);
    for (MC_QV_DigitalCamSwitch_typ* block : blocks)
        if (block != blocks[2])
            disable(*block);
    disable(next);
    machine.release(failed);
    EXPECT_THAT(usersInUse(), Each(false));
}

// A held SelectTrack is carried out by the start itself and shows done with it.
TEST_F(QvDigitalCamSwitchTest, ACommandHeldAtTheStartIsDoneWithTheStart)
{
    auto& block = camSwitch();
    block.TrackIndex = 1;
    block.SelectTrack = true;
    ASSERT_TRUE(enable(block));
    EXPECT_TRUE(block.TrackSelected);
    EXPECT_EQ(block.ActiveTrack, 1);
    masterAt(105);
    EXPECT_TRUE(isSet(output));
    disable(block);
}

struct QvCamSwitchOnThreeChannelsTest : QvDigitalCamSwitchTest {
    QvCamSwitchOnThreeChannelsTest() : QvDigitalCamSwitchTest{hardware_type::three_channels} {}
};

// Group 1 of a drive with three channels is its I/O unit 2, whose outputs need no configuration unless the output
// parameter is driven beside it.
TEST_F(QvCamSwitchOnThreeChannelsTest, GroupOneIsTheNextUnitAndIsConfiguredOnlyBesideAParameter)
{
    constexpr u8 fixedUnit = 2;
    for (const ParId follower : {ParId::none, mc::outputSource(fixedUnit, 7)}) {
        auto& block = camSwitch(1, 9, follower);
        drive.clearLog();
        ASSERT_TRUE(enable(block)) << drive.logText();
        EXPECT_NE(drive.value(mc::outputSource(fixedUnit, 9)).as<ParId>(), ParId::none);
        EXPECT_EQ(sent(offsetParId(ParId::dioConfigureOutputs, fixedUnit)).size(), follower == ParId::none ? 0U : 1U);
        masterAt(15);
        const u16 outputs = static_cast<u16>(drive.number(offsetParId(ParId::dioOutputs, fixedUnit)));
        EXPECT_NE(outputs & (1U << 8), 0U);
        EXPECT_EQ((outputs & (1U << 6)) != 0, follower != ParId::none);
        disable(block);
        EXPECT_EQ(drive.value(mc::outputSource(fixedUnit, 9)).as<ParId>(), ParId::constantZero);
        machine.release(block);
    }
}

// The master on another drive: its position comes over the network.
TEST_F(QvDigitalCamSwitchTest, AMasterOnAnotherDriveIsFollowedByItsPositionFromTheNetwork)
{
    VRD7AXIS_typ& remote = machine.readyAxis("Slave");
    auto& block = camSwitch();
    block.Axis = &remote;
    ASSERT_TRUE(enable(block)) << drive.logText();
    const auto source = static_cast<ParId>(drive.number(camcon(ParId::camconInput, block)));
    EXPECT_TRUE(mc::isAnyOf(source, ParId::receivedValue1, ParId::receivedValue2, ParId::receivedValue3,
                            ParId::receivedValue4, ParId::receivedValue5))
        << raw(source);
    for (const auto& [position, inside] : {std::pair{150, true}, {250, false}, {3600 + 190, true}}) {
        machine.drive(2).axis().definePosition(position);
        machine.runCycles(5);
        EXPECT_EQ(isSet(output), inside) << position;
    }
    disable(block);
    expectSwitchedOff(block);
    EXPECT_THAT(heldLocks(remote), IsEmpty());

    // The master's drive goes: the output would stay as the last position left it, so the block switches it off
    // before it reports the loss.
    ASSERT_TRUE(enable(block));
    machine.drive(2).axis().definePosition(150);
    machine.runCycles(5);
    ASSERT_TRUE(isSet(output));
    machine.drive(2).unplug();
    machine.runUntil([&] { return block.Error; }, 2s);
    EXPECT_EQ(block.ErrorID, Error::communicationLost);
    expectSwitchedOff(block);
    EXPECT_THAT(usersInUse(), Each(false));
    block.Enable = false;
    machine.runCycles(3);
    EXPECT_THAT(heldLocks(remote), IsEmpty());
}

// A block that starts again while another has taken its former place gets a CAMCON of its own, not the one that its
// tag once claimed and the other now drives.
TEST_F(QvDigitalCamSwitchTest, ABlockStartedAgainGetsACamconOfItsOwn)
{
    auto& first = camSwitch(0, 0);
    ASSERT_TRUE(enable(first));
    disable(first);
    auto& second = camSwitch(0, 0);
    second.Tracks[0] = track({{100, 110}});
    ASSERT_TRUE(enable(second));
    ASSERT_TRUE(enable(first));
    EXPECT_NE(first.camcon_slot, second.camcon_slot);
    masterAt(15);
    EXPECT_TRUE(first.OutputState);
    EXPECT_FALSE(second.OutputState);
    masterAt(105);
    EXPECT_FALSE(first.OutputState);
    EXPECT_TRUE(second.OutputState);
    disable(first);
    disable(second);
}

} // namespace
} // namespace vrd7::host
