// MC_QV_InitReceiveNetworkEnc: the slave's virtual encoder follows data points of an encoder module at node 5.
#include "mc_library/core/module/mc_list.h"
#include "shared/hardware_type.h"
#include "tests/mc_library/network/fixture.h"

#include <limits>

namespace vrd7::host {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::Not;

constexpr u8 encoderNode = 5;
constexpr u16 positionOffset = 64; // bits

struct EncoderTest : NetworkTest {
    EncoderTest()
    {
        Bus& bus = machine.network().bus();
        // "Enc.Word" has the type of the position and "Enc.Byte" has not, which mode 3 tells
        // apart. "Other.Position" equals "Enc.Position" in offset and type and differs in its
        // node, so that its refusal can come from the station alone.
        const DataPoint points[] = {
            {.name = "Enc.Position", .node = encoderNode, .bitOffset = positionOffset, .dataType = 4},
            {.name = "Enc.Time", .node = encoderNode, .bitOffset = 96, .dataType = 3},
            {.name = "Enc.Status", .node = encoderNode, .bitOffset = 128, .dataType = 12},
            {.name = "Enc.Byte", .node = encoderNode, .bitOffset = 160, .dataType = 2},
            {.name = "Enc.Word", .node = encoderNode, .bitOffset = 192, .dataType = 4},
            {.name = "Other.Position", .node = 6, .bitOffset = 64, .dataType = 4},
        };
        for (const DataPoint& point : points)
            bus.addDataPoint(point);
    }

    // A complete set that modes 1 and 4 accept as it is. Axis is left out and has to be set before
    // the block is triggered.
    static MC_QV_InitReceiveNetworkEnc_typ inputs(u8 mode = 1)
    {
        return {.Mode = mode,
                .Interface = "SL1.IF1",
                .PosDataPoint = "Enc.Position",
                .IncrementsPerRev = 4096,
                .RangeHigh = 1,
                .RangeLow = 2,
                .ScalingUnits = 3600,
                .ScalingRevolutions = 1,
                .CountDirection = 1,
                .MaxCycleTime = 0.0025F,
                .FilterTime = 400,
                .ExtrapolationTime = 500};
    }

    // What the station puts into its frame.
    void sendPosition(i32 position)
    {
        // The offset is given in bits and the frame is addressed in bytes: 64 / 8 makes the
        // position start at byte 8.
        ByteWriter{machine.network().bus().inputFrame(encoderNode).subspan(positionOffset / 8)}.write(position);
    }

    // Makes a new instance for each call and releases it again, so that a test can run set-ups in
    // a row. On the way it checks that EncoderParID is set after success alone and is cleared by
    // the release.
    Outcome run(MC_QV_InitReceiveNetworkEnc_typ given, VRD7AXIS_typ& axis)
    {
        given.Axis = &axis;
        auto& block = machine.block(MC_QV_InitReceiveNetworkEnc, given);
        const Outcome outcome = machine.execute(block);
        EXPECT_EQ(block.EncoderParID, outcome == done ? ParId::netEncoderPosition : ParId::none);
        EXPECT_EQ(machine.release(block), idle);
        EXPECT_EQ(block.EncoderParID, ParId::none);
        return outcome;
    }

    Outcome run(const MC_QV_InitReceiveNetworkEnc_typ& given) { return run(given, slave); }
};

// What one newly set up receive channel costs, with the station last, after the layout of the data
// is known. The type is the drive's number, not that of the data point: 3 goes out as 6 and 2 as
// 5.
std::vector<Write> dataPointWrites(u16 interpolation, u16 stationParId, u16 bitOffset, u16 dataType)
{
    return {write(ParId::dataPointBitOffset, bitOffset), write(ParId::dataPointType, dataType),
            write(ParId{interpolation}, 0), station(stationParId, encoderNode, 922)};
}

// The mode is written as 0 first and with its real value last, so the encoder is off while its
// other parameters change. The cycle time of 0.0025 arrives as 2500, a factor of a million.
std::vector<Write> encoderWrites(std::vector<std::pair<u16, u16>> inputs, u32 modeWord)
{
    std::vector<Write> writes{write(ParId::netEncoderMode, 0),
                              write(ParId::netEncoderIncrementsPerRev, 4096),
                              write(ParId::netEncoderScalingUnits, 3600),
                              write(ParId::netEncoderScalingRevs, 1),
                              write(ParId::netEncoderCountDirection, 1),
                              write(ParId::netEncoderRangeLow, 2),
                              write(ParId::netEncoderRangeHigh, 1),
                              write(ParId::netEncoderMaxCycleTime, 2500),
                              write(ParId::netEncoderFilterTime, 400),
                              write(ParId::netEncoderExtrapolationTime, 500)};
    // Each pair names an input of the encoder and the parameter of the receive channel that it is
    // to follow.
    for (const auto& [input, received] : inputs)
        writes.push_back(write(ParId{input}, received));
    writes.push_back(write(ParId::netEncoderMode, modeWord));
    return writes;
}

std::vector<Write> concatenated(std::initializer_list<std::vector<Write>> parts)
{
    std::vector<Write> all;
    for (const std::vector<Write>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(EncoderTest, TheEncoderFollowsThePointsOfTheStationAndTheirChannelsAreShared)
{
    MC_QV_InitReceiveNetworkEnc_typ given = inputs();
    given.TimeDataPoint = "Enc.Time";
    given.StatusDataPoint = "Enc.Status";
    // Sets bit 8 of the mode word: mode 1 without options gives 0x1001E, and 0x100 more gives
    // 0x1011E. The time and status points leave the word as it is.
    given.OptionBit8 = true;
    ASSERT_EQ(run(given), done);
    EXPECT_THAT(receiver.writes(), testing::ElementsAreArray(concatenated({
                                       dataPointWrites(602, 593, positionOffset, 4),
                                       dataPointWrites(603, 594, 96, 6),
                                       dataPointWrites(604, 595, 128, 4), // a type above 9 goes as 32 bits
                                       encoderWrites({{1312, 542}, {1314, 543}, {1328, 548}}, 0x1011E),
                                   })));
    for (const i32 position : {123456, -5000, 77}) {
        sendPosition(position);
        // The position needs a few cycles to get from the station's frame into the drive.
        machine.runCycles(3);
        EXPECT_EQ(receiver.number(ParId::netEncoderPosition), position);
    }

    // Another encoder set-up of the same position takes its channel as it is.
    clearLogs();
    given = inputs(4);
    // Both positions name the same point, so both inputs follow 542. No channel is written at all,
    // since the one from the first set-up already carries it.
    given.Pos2DataPoint = "Enc.Position";
    given.OptionBit11 = true;
    ASSERT_EQ(run(given), done);
    EXPECT_THAT(receiver.writes(), testing::ElementsAreArray(encoderWrites({{1312, 542}, {1313, 542}}, 0x3081E)));

    // Mode 3 takes its two further points, and the first must have the type of the position.
    clearLogs();
    given = inputs(3);
    // This point matches the position's type 4. Both further points need channels of their own,
    // while the position still uses 542 and appears in no channel write.
    given.Mode3DataPoint1 = "Enc.Word";
    given.Mode3DataPoint2 = "Enc.Byte";
    ASSERT_EQ(run(given), done);
    EXPECT_THAT(receiver.writes(), testing::ElementsAreArray(concatenated({
                                       dataPointWrites(906, 904, 192, 4),
                                       dataPointWrites(907, 905, 160, 5),
                                       encoderWrites({{1312, 542}, {1313, 902}, {1327, 903}}, 0x2101E),
                                   })));
}

// The drive's encoder follows its input in every cycle, not only when its position is read.
TEST_F(EncoderTest, SwitchedOffTheEncoderKeepsThePositionThatItFollowedLast)
{
    ASSERT_EQ(run(inputs()), done);
    sendPosition(5000);
    machine.runCycles(3);
    // An empty result means that the drive has taken the write. Mode 0 switches the encoder off,
    // so the 6000 sent afterwards must not arrive.
    ASSERT_FALSE(receiver.command(write(ParId::netEncoderMode, u32{0})).has_value());
    sendPosition(6000);
    machine.runCycles(3);
    EXPECT_EQ(receiver.number(ParId::netEncoderPosition), 5000);
}

TEST_F(EncoderTest, BadInputDoesNothingElse)
{
    // Starts from a valid set and changes as little as possible, so that a refusal can be put down
    // to that change.
    const auto with = [](u8 mode, auto change) {
        MC_QV_InitReceiveNetworkEnc_typ given = inputs(mode);
        change(given);
        return given;
    };
    using Inputs = MC_QV_InitReceiveNetworkEnc_typ;
    // The modes 0 and 5 lie just outside the range. Mode 3 needs both of its points, and the other
    // modes refuse them. A cycle time of 5000 would be 5,000,000,000 after scaling, more than 32
    // bits hold.
    const std::pair<Inputs, Error> cases[] = {
        {inputs(0), Error::invalidInput},
        {inputs(5), Error::invalidInput},
        {inputs(3), Error::invalidInput},
        {with(2, [](Inputs& in) { in.Pos2DataPoint = "Enc.Position"; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.Mode3DataPoint1 = in.Mode3DataPoint2 = "Enc.Word"; }), Error::invalidInput},
        {with(3, [](Inputs& in) { in.Mode3DataPoint1 = "Enc.Word"; }), Error::invalidInput},
        {with(3, [](Inputs& in) { in.Mode3DataPoint1 = in.Mode3DataPoint2 = "Enc.Byte"; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.PosDataPoint = nullptr; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.Interface = nullptr; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.Interface = "SL1.IF2"; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.TimeDataPoint = "Enc.Unknown"; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.TimeDataPoint = "Other.Position"; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.MaxCycleTime = std::numeric_limits<f32>::quiet_NaN(); }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.MaxCycleTime = -0.5F; }), Error::invalidInput},
        {with(1, [](Inputs& in) { in.MaxCycleTime = 5000.0F; }), Error::invalidInput},
    };
    for (const auto& [given, error] : cases)
        EXPECT_EQ(run(given), error) << testing::PrintToString(given.Mode);
    // The virtual axis belongs to the drive on node 1, which is why the sender's log is checked as
    // well.
    EXPECT_EQ(run(inputs(), virtualMaster), Error::wrongAxisType);
    EXPECT_THAT(receiver.writes(), IsEmpty());
    EXPECT_THAT(sender.writes(), IsEmpty());
    // A refusal must not leave a receive channel reserved, or repeated mistakes would use them up.
    for (const auto& entry : recordOf(slave).channel().pos_receive)
        EXPECT_FALSE(entry.state);
}

// Where the drive has no virtual encoder that the network can feed, the block says why before it looks at the inputs.
TEST_F(EncoderTest, RefusesADriveWithoutANetworkEncoderFirst)
{
    mc::McList& list = *recordOf(slave)->mc_list;
    void* const plAction = list.p_plAction;
    const u8 hardwareType = slave.hardware.type;
    // Runs with mode 0, which is itself invalid. The error that comes back therefore shows which
    // check is made first, and invalidInput means that the checks of the drive were passed.
    const auto refusal = [&](InterfaceKind kind, bool hasLibrary, u8 type) {
        slave.header.if_kind = kind;
        list.p_plAction = hasLibrary ? plAction : nullptr;
        slave.hardware.type = type;
        const Outcome outcome = run(inputs(0));
        // The record is put back before returning, because the next call and the teardown work
        // with the same axis.
        slave.header.if_kind = InterfaceKind::powerlink;
        list.p_plAction = plAction;
        slave.hardware.type = hardwareType;
        return outcome;
    };
    // Interface, library and type are all unsuitable here, and the interface wins. In the next
    // case the missing library comes before the type.
    EXPECT_EQ(refusal(InterfaceKind::can, false, hardware_type::first_generation), Error::notAvailableOnCan);
    EXPECT_EQ(refusal(InterfaceKind::powerlink, false, hardware_type::first_generation), Error::internalError);
    EXPECT_EQ(refusal(InterfaceKind::powerlink, true, hardware_type::first_generation), Error::wrongAxisType);
    EXPECT_EQ(refusal(InterfaceKind::powerlink, true, hardware_type::zwi), Error::wrongAxisType);
    // With a type that is accepted, the block gets as far as its inputs and stumbles over the
    // mode.
    EXPECT_EQ(refusal(InterfaceKind::powerlink, true, hardware_type::zwi - 1), Error::invalidInput);
    EXPECT_THAT(receiver.writes(), IsEmpty());
}

TEST_F(EncoderTest, ARefusedSetUpLeavesTheChannelsFree)
{
    // Refused once and while the channel itself is being set up, so the drive never gets the
    // station and the reservation has to be undone.
    receiver.refuse(Requests{ParId::dataPointType}.once());
    EXPECT_EQ(run(inputs()), Error::invalidInput);
    for (const auto& entry : recordOf(slave).channel().pos_receive)
        EXPECT_FALSE(entry.state);
    clearLogs();
    // The drive has the channel once the encoder's list is refused, and the next set-up takes it as it is.
    receiver.refuse(Requests{ParId::netEncoderMode}.once());
    EXPECT_EQ(run(inputs()), Error::invalidInput);
    // The station was written before the encoder's list failed. The channel is therefore complete
    // and stays valid for later set-ups.
    EXPECT_THAT(receiver.writes(), Contains(station(593, encoderNode, 922)));
    clearLogs();
    ASSERT_EQ(run(inputs()), done);
    // No channel writes any more, just the encoder's own list, though the block that set the
    // channel up had ended with an error.
    EXPECT_THAT(receiver.writes(), testing::ElementsAreArray(encoderWrites({{1312, 542}}, 0x1001E)));
}

TEST_F(EncoderTest, AManagerThatIsBusyCostsNoChannel)
{
    Ticket list = Ticket::none;
    // Taken from outside, so that the block has to wait before it can send its first list.
    ASSERT_TRUE(recordOf(slave)->lockMcObjParArray.take(list));
    auto& block = machine.block(MC_QV_InitReceiveNetworkEnc, inputs());
    block.Axis = &slave;
    ASSERT_EQ(machine.trigger(block), busy);
    // Set before the list is released and without a cycle between, so the block passes from one
    // obstacle straight to the next.
    recordOf(slave)->nc_obj->obj_flags = nc_obj_head::takenByNcTest;
    recordOf(slave)->lockMcObjParArray.release(list);
    machine.runCycles(10);
    EXPECT_EQ(outcomeOf(block), busy);
    recordOf(slave)->nc_obj->obj_flags = 0;
    EXPECT_EQ(machine.await(block), done);
    // 593 belongs to the first channel. Had the attempts during the wait reserved channels, the
    // station would have gone to a later one.
    EXPECT_THAT(receiver.writes(), Contains(station(593, encoderNode, 922)));
    machine.release(block);
}

TEST_F(EncoderTest, AChannelChosenByItsNumberIsNotShared)
{
    // Receives the same station, offset and type that the encoder needs, so nothing but the
    // explicit channel number stands against sharing.
    ASSERT_EQ(machine.execute(
                  MC_QV_InitReceiveNetworkData,
                  {.Axis = &slave, .Station = encoderNode, .BitOffset = positionOffset, .DataType = 4, .Channel = 1}),
              done);
    clearLogs();
    ASSERT_EQ(run(inputs()), done);
    // The encoder has to take the second channel, 594 with the position in 543, and must leave 542
    // to the block that chose it.
    EXPECT_THAT(receiver.writes(),
                AllOf(Contains(station(594, encoderNode, 922)), Contains(write(ParId::netEncoderPositionSource, 543)),
                      Not(Contains(write(ParId::netEncoderPositionSource, 542)))));
}

} // namespace
} // namespace vrd7::host
