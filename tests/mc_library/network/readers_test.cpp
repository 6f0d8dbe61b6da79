// What the controller shows of the values that drives send each other.
#include "tests/mc_library/network/fixture.h"

#include <vrd7/homing.h>

#include <algorithm>

namespace vrd7::host {
namespace {

constexpr u32 period = 3600; // drive units
constexpr u32 units = 10;    // drive units per user unit
constexpr u16 setPosition = 428;
constexpr f64 fractionTolerance = 1e-5; // the fraction is a REAL

// Folds a drive position into 0 to 3599. The remainder of a negative number is negative in C++, so
// one length is added before the second remainder: -10 stays -10 at first and then gives 3590,
// while 3600 gives 0.
i32 withinPeriodOf(i32 position)
{
    // The length is signed because a negative position divided by an unsigned one would first turn
    // into a large unsigned number.
    constexpr auto length = static_cast<i32>(period);
    return (position % length + length) % length;
}

MachineDescription periodicMaster()
{
    return {.drives = {{.node = 1, .axes = {{.name = "Master", .period = period, .units = units}}},
                       {.node = 2, .axes = {{.name = "Linear"}}}}};
}

struct ReaderTest : testing::Test {
    explicit ReaderTest(MachineDescription description = periodicMaster()) : machine{std::move(description)} {}

    void TearDown() override
    {
        for (VRD7AXIS_typ* axis : {&master, &linear})
            EXPECT_THAT(heldLocks(*axis), IsEmpty());
    }

    // Where the drive's axis is, in drive units.
    void place(i32 position)
    {
        DriveAxis& axis = sender.axis();
        axis.displace(position - axis.position());
    }

    // Sets the position with a direct homing and lets the block go again. MC_Home takes user
    // units, so 25700 drive units go in as 2570.
    void home(i32 position)
    {
        auto& homing = machine.block(
            MC_Home,
            {.Axis = &master, .Position = static_cast<f32>(position) / units, .HomingMode = HomingMode::direct});
        ASSERT_EQ(machine.execute(homing), done);
        machine.release(homing);
    }

    // The members below bind to objects inside the machine and bring its axes up, so it has to
    // stay declared first.
    McMachine machine;
    VRD7AXIS_typ& master = machine.readyAxis("Master");
    VRD7AXIS_typ& linear = machine.initialisedAxis("Linear");
    Drive& sender = machine.drive(1);
};

// Joins the whole and fractional outputs into one f64, such as 123 and 0.4 into 123.4. The field
// names differ between the two kinds of reader, and the requires expression picks the pair at
// compile time.
template <typename Instance>
f64 positionOf(const Instance& reader)
{
    if constexpr (requires { reader.Position; })
        return reader.Position + static_cast<f64>(reader.PositionFraction);
    else
        return reader.Value + static_cast<f64>(reader.ValueFraction);
}

TEST_F(ReaderTest, EveryReaderShowsThePositionWithinThePeriodFromItsFirstValidCallOn)
{
    auto& first = machine.block(MC_QV_ReadCyclicPosition, {.Axis = &master});
    auto& byChannel = machine.block(MC_QV_ReceiveParIDOnPLC, {.Axis = &master, .ParID = ParId{setPosition}, .Mode = 1});
    auto& raw = machine.block(MC_QV_ReceiveParIDOnPLC, {.Axis = &master, .ParID = ParId{setPosition}});
    // All readers come to a master that is far from its first period, and the last after a homing.
    place(5 * period + 1234);
    machine.runCycles(3);
    ASSERT_EQ(machine.trigger(first), busy);
    ASSERT_TRUE(machine.runUntil([&] { return first.Valid; }));
    // The two receivers find the parameter because the first reader has set up a send channel for
    // it. Without one they would be refused, as in AReceiverRefusesWhatTheDriveDoesNotSend.
    ASSERT_EQ(machine.trigger(byChannel), done);
    ASSERT_EQ(machine.trigger(raw), done);

    // Created now but started after the homing, which is why the check below skips it until it is
    // valid.
    auto& second = machine.block(MC_QV_ReadCyclicPosition, {.Axis = &master});
    const auto expectWithinPeriod = [&](i32 drivePosition, const char* when) {
        // At 19234 drive units the remainder is 1234, so the readers have to show 123.4 while the
        // raw one shows 19234.
        const f64 inPeriod = static_cast<f64>(withinPeriodOf(drivePosition)) / units;
        for (const f64 shown : {positionOf(first), positionOf(byChannel)})
            EXPECT_NEAR(shown, inPeriod, fractionTolerance) << when;
        if (second.Valid) {
            EXPECT_NEAR(positionOf(second), inPeriod, fractionTolerance) << when;
        }
        EXPECT_EQ(raw.Value, drivePosition) << when;
    };
    machine.runCycles(1);
    expectWithinPeriod(5 * period + 1234, "at first");

    // Across the period, forward and back, by most of a period a cycle.
    for (const i32 step : {1000, 1000, 3000, -3500, -3500, -3500}) {
        // The path runs 20234, 21234, 24234, 20734, 17234, 13734. The third step goes from period
        // 5 into period 6, and each step back lands one period lower.
        const i32 target = sender.axis().position() + step;
        place(target);
        machine.runCycles(1);
        expectWithinPeriod(target, "crossing");
    }

    // All readers of the set position share one send channel.
    EXPECT_THAT(sender.writes(), ElementsAre(write(ParId::sendSource1, setPosition)));

    home(7 * period + 500);
    ASSERT_EQ(machine.trigger(second), done); // the channel is set up already
    for (int cycle = 0; cycle < 20; ++cycle) {
        machine.runCycles(1);
        expectWithinPeriod(sender.axis().position(), "after homing");
    }
    EXPECT_TRUE(second.Valid);
    EXPECT_NEAR(positionOf(first), 50.0, fractionTolerance);
}

// The number 2^24 + 1 = 16777217 is the first whole one that an f32 cannot hold, so the test fails
// if the position passes through a REAL on its way.
TEST_F(ReaderTest, ALinearPositionKeepsEveryDriveUnit)
{
    auto& reader = machine.block(MC_QV_ReadCyclicPosition, {.Axis = &linear, .ParID = ParId::actualPosition});
    ASSERT_TRUE(machine.runUntil([&] { return machine.trigger(reader), reader.Valid; }));
    machine.drive(2).axis().displace((1 << 24) + 1);
    machine.runCycles(2);
    EXPECT_EQ(reader.Position, (1 << 24) + 1);
    EXPECT_EQ(reader.PositionFraction, 0.0F);
}

TEST_F(ReaderTest, WhileThePositionIsHomedTheLastOneStaysAndIsNotValid)
{
    auto& reader = machine.block(MC_QV_ReadCyclicPosition, {.Axis = &master});
    machine.trigger(reader);
    ASSERT_TRUE(machine.runUntil([&] { return reader.Valid; }));
    // The hold flag is set by hand in place of a running homing, so the test decides when it ends.
    recordOf(master)->pos_hold = true;
    place(200);
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(reader), busy);
    // The move of 200 drive units stays hidden for now; once the flag falls it shows as 20 user
    // units.
    EXPECT_EQ(reader.Position, 0);
    recordOf(master)->pos_hold = false;
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(reader), done);
    EXPECT_EQ(reader.Position, 20);
}

TEST_F(ReaderTest, AReceiverRefusesWhatTheDriveDoesNotSend)
{
    const std::pair<MC_QV_ReceiveParIDOnPLC_typ, Error> cases[] = {
        {{.ParID = ParId{setPosition}}, Error::invalidInput}, // not sent
        {{}, Error::invalidInput},
        {{.ParID = ParId{setPosition}, .Mode = 2}, Error::invalidInput},
        {{.Channel = 4}, Error::invalidInput},
    };
    // Each case is copied, because the array is const and the axis still has to be filled in.
    for (auto [inputs, error] : cases) {
        inputs.Axis = &master;
        auto& block = machine.block(MC_QV_ReceiveParIDOnPLC, inputs);
        EXPECT_EQ(machine.trigger(block), error);
        EXPECT_EQ(block.Value, 0);
        machine.release(block);
    }
    // A receiver must not set up a send channel by itself, unlike MC_QV_ReadCyclicPosition.
    EXPECT_THAT(sender.writes(), IsEmpty());

    // A channel that is given is read whatever the library knows of it.
    ASSERT_EQ(machine.execute(MC_QV_InitSendParID, {.Axis = &master, .ParID = ParId{setPosition}, .Channel = 2}), done);
    // Wipes the library's own record of send channel 2, which is index 1, while the drive keeps
    // sending on it.
    recordOf(master).channel().pos_send[1] = {};
    place(4321);
    machine.runCycles(2);
    auto& given = machine.block(MC_QV_ReceiveParIDOnPLC, {.Axis = &master, .Channel = 2});
    EXPECT_EQ(machine.trigger(given), done);
    EXPECT_EQ(given.Value, 4321);

    // The axis may change while Execute is low, and the block then starts anew on the linear axis.
    // Changed under a running block, it ends in axisChanged one cycle later.
    given.Axis = &linear;
    EXPECT_EQ(machine.release(given), idle);
    EXPECT_EQ(machine.trigger(given), done);
    given.Axis = &master;
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(given), Error::axisChanged);
}

TEST_F(ReaderTest, NeitherReaderWorksOnCan)
{
    master.header.if_kind = InterfaceKind::can;
    EXPECT_EQ(machine.execute(MC_QV_ReadCyclicPosition, {.Axis = &master}), Error::notAvailableOnCan);
    EXPECT_EQ(machine.execute(MC_QV_ReceiveParIDOnPLC, {.Axis = &master}), Error::notAvailableOnCan)
        << "before the missing ParID and channel";
    master.header.if_kind = InterfaceKind::powerlink;
    EXPECT_THAT(sender.writes(), IsEmpty());
}

struct ShortSendArea : ReaderTest {
    // Static, because it supplies the argument for the base constructor, before the members exist.
    static MachineDescription description()
    {
        MachineDescription machine = periodicMaster();
        machine.drives[0].model.mapping = basicLayout(1);
        machine.drives[0].model.mapping->front().driveToDrive = {};
        return machine;
    }

    ShortSendArea() : ReaderTest{description()} {}
};

TEST_F(ShortSendArea, NothingIsReadWhereTheAreaDoesNotReach)
{
    // Both are valid channel numbers, so the refusal comes from the emptied area.
    for (const u8 channel : {1, 3}) {
        auto& block = machine.block(MC_QV_ReceiveParIDOnPLC, {.Axis = &master, .Channel = channel});
        EXPECT_EQ(machine.trigger(block), Error::invalidInput);
        EXPECT_FALSE(block.Valid);
        machine.release(block);
    }
    auto& reader = machine.block(MC_QV_ReadCyclicPosition, {.Axis = &master});
    EXPECT_EQ(machine.execute(reader), Error::noFreeSendChannel);
    EXPECT_THAT(sender.writes(), IsEmpty());
}

// The channels of the slave of threeDrives() after a transfer, a data point and a send of its own.
struct TransferInfoTest : NetworkTest {};

TEST_F(TransferInfoTest, ListsTheChannelsInUseUntilExecuteFalls)
{
    auto& info = machine.block(MC_QV_GetParIDTransferInfo, {.Axis = &slave});
    ASSERT_EQ(machine.execute(info), done);
    EXPECT_EQ(std::pair(info.FreeSendChannels, info.FreeReceiveChannels), std::pair(u8{3}, u8{5}));
    // Looks at the raw bytes, so an entry that is left over shows up whichever field it sits in.
    // The two free counts lie outside this range, as it is zero while they read 3 and 5.
    const auto zero = [&] {
        const Bytes shown{reinterpret_cast<const u8*>(&info) + 8, 456};
        return std::all_of(shown.begin(), shown.end(), [](u8 byte) { return byte == 0; });
    };
    EXPECT_TRUE(zero());
    machine.release(info);

    ASSERT_EQ(machine.execute(MC_QV_InitMasterParIDTransfer, {.Master = &master, .Slave = &slave}), done);
    ASSERT_EQ(machine.execute(MC_QV_InitReceiveNetworkData,
                              {.Axis = &slave, .Station = 3, .BitOffset = 64, .DataType = 4, .Mode = 2, .Channel = 4}),
              done);
    ASSERT_EQ(machine.execute(MC_QV_InitSendParID, {.Axis = &slave, .ParID = ParId{111}, .Channel = 2}), done);
    ASSERT_EQ(machine.execute(info), done);
    // The slave's own send takes one of 3 send channels; the transfer and the data point take two
    // of 5 receive channels. The transfer's send channel belongs to the master.
    EXPECT_EQ(std::pair(info.FreeSendChannels, info.FreeReceiveChannels), std::pair(u8{2}, u8{3}));
    const MC_QV_SendChannelInfo_typ& sent = info.SendInfo[1];
    // Fixed tells whether the channel was chosen by its number: true here and for the data point,
    // false for the transfer.
    EXPECT_EQ(std::tuple(sent.Used, sent.ParID, sent.Fixed), std::tuple(true, ParId{111}, true));
    EXPECT_FALSE(info.SendInfo[0].Used || info.SendInfo[2].Used);

    const MC_QV_ReceiveChannelInfo_typ& fromMaster = info.ReceiveInfo[0];
    EXPECT_EQ(std::tuple(fromMaster.Used, fromMaster.ParID, fromMaster.Fixed, fromMaster.Node, fromMaster.Master.get(),
                         fromMaster.MasterChannel, fromMaster.MasterIfKind, fromMaster.Option),
              std::tuple(true, ParId{setPosition}, false, u8{1}, &master, u8{1}, u16{1}, u8{1}));
    EXPECT_STREQ(fromMaster.MasterName, "Master");
    const MC_QV_ReceiveChannelInfo_typ& dataPoint = info.ReceiveInfo[3];
    // A data point comes from a station's frame and not from an axis, so it has a node but neither
    // master nor ParID.
    EXPECT_EQ(std::tuple(dataPoint.Used, dataPoint.ParID, dataPoint.Fixed, dataPoint.Node, dataPoint.Option,
                         dataPoint.BitOffset, dataPoint.DataType, dataPoint.Master.get()),
              std::tuple(true, ParId::none, true, u8{3}, u8{2}, u16{64}, u16{4}, nullptr));
    EXPECT_FALSE(info.ReceiveInfo[1].Used || info.ReceiveInfo[2].Used || info.ReceiveInfo[4].Used);

    EXPECT_EQ(machine.release(info), idle);
    EXPECT_TRUE(zero());
    EXPECT_EQ(std::pair(info.FreeSendChannels, info.FreeReceiveChannels), std::pair(u8{0}, u8{0}));
}

TEST_F(TransferInfoTest, WaitsForTheChannelLocks)
{
    Ticket ticket = Ticket::none;
    ASSERT_TRUE(recordOf(slave).lockPositionReceive().take(ticket));
    auto& info = machine.block(MC_QV_GetParIDTransferInfo, {.Axis = &slave});
    EXPECT_EQ(machine.trigger(info), busy);
    machine.runCycles(3);
    EXPECT_EQ(outcomeOf(info), busy);
    // The lock taken by the test is the sole one listed, so the block holds no other lock while it
    // waits.
    EXPECT_THAT(heldLocks(slave), ElementsAre("position receive"));
    recordOf(slave).lockPositionReceive().release(ticket);
    EXPECT_EQ(machine.await(info), done);
}

} // namespace
} // namespace vrd7::host
