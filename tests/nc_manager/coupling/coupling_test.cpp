/*
 * Runs network couplings on a simulated machine with two buses and checks the parameters written
 * to the receiving drives, the bytes in the broadcast frame and the errors left in the axis. A
 * request record is attached to an axis, the action is started, and the machine runs until the
 * record shows done or error. Receivers on the sender's bus read the sending drive directly, while
 * those on the other bus read a copy that the controller puts into its broadcast frame. Relayed
 * values fill that frame from the bottom and data points from the top.
 */
#include "shared/coupling_records.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr u8 controllerNode = Bus::managingNode;

// "Master" is channel 1 of node 3 on bus 1, beside "Near". "Far" and "FarToo" are on bus 2. All cycles are 2 ms.
MachineDescription twoBuses(u16 broadcastBytes = 96, bool timeStamped = false)
{
    // The lambda copies timeStamped, because the description is used after this function has
    // returned.
    MachineDescription machine{
        .drives = {{.node = 3, .axes = {{.name = "Sibling"}, {.name = "Master", .channel = 1}}},
                   {.node = 4, .axes = {{.name = "Near"}}},
                   {.node = 1, .bus = 2, .axes = {{.name = "Far"}}},
                   {.node = 2, .bus = 2, .axes = {{.name = "FarToo"}}}},
        .buses = {{.cycle = 2000us},
                  {.device = "SL2.IF1", .number = 2, .cycle = 2000us, .broadcastBytes = broadcastBytes}},
        .settings = {.liveSignMonitoring = true},
        .interfaceSettings = [timeStamped](InterfaceConfiguration& bus) { bus.broadcastOption = timeStamped; }};
    machine.controller.library = false;
    return machine;
}

class CouplingMachine : public TestMachine {
public:
    using TestMachine::TestMachine;

    template <typename Record>
    bool carryOut(const char* name, u16 code, Record& record, u32 taskClass = 0)
    {
        EXPECT_TRUE(boot());
        // The axis holds only the record's address, so the record has to live until the action has
        // ended.
        axis(name).service.data_address = &record;
        EXPECT_EQ(action(&axis(name), ncNETWORK_COUPLING, code, taskClass), ncOK);
        // While the action runs, done and error are equal; at the end just one of them is set.
        // Waiting for a difference thus covers success and failure alike.
        EXPECT_TRUE(runUntil([&] { return record.done != record.error; }));
        return record.done != 0;
    }

    bool receive(const char* name, u8 sendChannel = 2)
    {
        NwcActionRec record{.master = &axis("Master"), .sendCh = sendChannel, .recvCh = 1, .option = 0xFF};
        return carryOut(name, ncCOUPLING_RECEIVE, record);
    }

    bool allocate(brc_dp_rec& record, u32 taskClass = 0)
    {
        return carryOut("Far", ncBROADCAST_POINT, record, taskClass);
    }

    // The last writes that a drive received.
    std::vector<Write> told(u8 node, u8 bus, std::size_t count)
    {
        // The drive must have received at least count writes, or the range would start before the
        // vector.
        const std::vector<Write> all = drive(node, bus).writes();
        return {all.end() - count, all.end()};
    }

    Bytes broadcastFrame() { return network().bus(2).outputFrame(controllerNode); }
};

Write station(u8 node, u8 channel, u16 source, ParId id = ParId::receiveStation1)
{
    return write(id, Value::of(node, channel, source));
}

err_rec failure(u16 number, u32 info = 0)
{
    return {ParId::none, Error{number}, info};
}

TEST(Coupling, OnOneBusTheReceiverIsToldTheSendersChannel)
{
    CouplingMachine machine{twoBuses()};
    // The error byte is preset as if left over from an earlier request. The action has to clear
    // it, or the wait would end at once and report a failure.
    NwcActionRec send{.error = 1, .parId = ParId::actualPosition, .sendCh = 3};
    ASSERT_TRUE(machine.carryOut("Master", ncCOUPLING_SEND, send));
    EXPECT_EQ(machine.drive(3).writesOnChannel(1).back(), write(ParId{494}, 111));

    NwcActionRec receive{.master = &machine.axis("Master"), .sendCh = 3, .recvCh = 4, .option = 2};
    ASSERT_TRUE(machine.carryOut("Near", ncCOUPLING_RECEIVE, receive));
    // The receiver is given node 3, channel 1 and 494, the same parameter to which the sender
    // wrote its source for send channel 3.
    EXPECT_THAT(machine.told(4, 1, 2), ElementsAre(write(ParId{906}, 2), station(3, 1, 494, ParId{904})));
    EXPECT_EQ(receive.result, ParId{902});
}

TEST(Coupling, AMappingOfItsOwnNeedsABitOffsetExceptWithinTheDrive)
{
    MachineDescription description = twoBuses();
    FrameLayout layout = basicLayout(2);
    // The second entry belongs to send channel 2, which receive uses by default: 8 bytes at byte
    // 148, announced to another drive as bit 148 * 8 = 1184. The empty third entry is why send
    // channel 3 is refused below.
    layout[1].driveToDrive = {{{140, 8}, {148, 8}, {}}};
    description.drives[0].model.mapping = layout;
    CouplingMachine machine{description};

    ASSERT_TRUE(machine.receive("Near"));
    EXPECT_THAT(machine.told(4, 1, 3),
                ElementsAre(write(ParId{923}, 64), write(ParId{922}, 148 * 8), station(3, 0, 922)));
    // Sender and receiver are channels of the same drive here, so the source is a parameter and no
    // bit offset is written.
    ASSERT_TRUE(machine.receive("Sibling"));
    EXPECT_THAT(machine.told(3, 1, 1), ElementsAre(station(3, 1, 485)));
    EXPECT_FALSE(machine.receive("Near", 3));
    EXPECT_THAT(machine.takeErrorRecords(machine.axis("Near")), ElementsAre(failure(32272, 3)));
}

TEST(Coupling, TheMastersPositionArrivesAtEveryReceiverWithEitherLayout)
{
    FrameLayout moved = basicLayout(2);
    moved[1].driveToDrive = {{{}, {160, 8}, {}}};
    // The first pass uses an empty layout, the second has send channel 2 at byte 160. The three
    // receivers cover the same drive, another drive on the bus, and the other bus by way of the
    // controller.
    for (const FrameLayout& mapping : {FrameLayout{}, moved}) {
        MachineDescription description = twoBuses();
        description.drives[0].model.mapping = mapping;
        CouplingMachine machine{description};
        NwcActionRec send{.parId = ParId::actualPosition, .sendCh = 2};
        ASSERT_TRUE(machine.carryOut("Master", ncCOUPLING_SEND, send));
        ASSERT_TRUE(machine.receive("Sibling") && machine.receive("Near") && machine.receive("Far"));

        machine.drive(3).setValue(ParId::actualPosition, -123456, 1);
        machine.runCycles(3);
        for (Drive* receiver : {&machine.drive(3), &machine.drive(4), &machine.drive(1, 2)})
            EXPECT_EQ(receiver->number(ParId::receivedValue1), -123456);
    }
}

TEST(Coupling, BadRequestsEndWithTheErrorByteAndTheReasonInTheAxis)
{
    CouplingMachine machine{twoBuses()};
    ASSERT_TRUE(machine.boot());
    VRD7AXIS_typ& near = machine.axis("Near");
    VRD7AXIS_typ* master = &machine.axis("Master");
    VRD7AXIS_typ unbound{};
    VRD7AXIS_typ garbled{};
    // Not null, but 4 bytes past the start of the object, so a plain null check would let this
    // master through.
    garbled.header.nc_obj = Addr32<nc_obj_head>::fromBits(master->header.nc_obj.bits() + 4);
    machine.drive(4).refuse(ParId::receiveStation2, Error{99});

    // The accepted channels start at 1: sending refuses 0 and 4, receiving refuses 6. In the last
    // case the drive itself rejects the write, so the error carries that parameter instead of
    // none.
    struct {
        u16 action;
        NwcActionRec record;
        err_rec expected;
    } cases[]{
        {ncCOUPLING_SEND, {.sendCh = 1}, failure(32278)},
        {ncCOUPLING_SEND, {.parId = ParId{111}, .sendCh = 4}, failure(32270, 4)},
        {ncCOUPLING_RECEIVE, {.master = master, .sendCh = 0, .recvCh = 1}, failure(32270, 0)},
        {ncCOUPLING_RECEIVE, {.master = master, .sendCh = 1, .recvCh = 6}, failure(32271, 6)},
        {ncCOUPLING_RECEIVE, {.sendCh = 1, .recvCh = 1}, failure(32273)},
        {ncCOUPLING_RECEIVE, {.master = &unbound, .sendCh = 1, .recvCh = 1}, failure(32273)},
        {ncCOUPLING_RECEIVE, {.master = &garbled, .sendCh = 1, .recvCh = 1}, failure(32273)},
        {ncCOUPLING_RECEIVE, {.master = master, .sendCh = 1, .recvCh = 2}, {ParId::receiveStation2, Error{99}, 0}},
    };
    // Not const, because the action writes its outcome into the record.
    for (auto& bad : cases) {
        EXPECT_FALSE(machine.carryOut("Near", bad.action, bad.record));
        EXPECT_THAT(machine.takeErrorRecords(near), ElementsAre(bad.expected));
    }

    // Without a record there is no done or error byte to wait for, so carryOut cannot be used. The
    // call itself still returns ncOK, and only the axis shows the error.
    near.service.data_address = nullptr;
    EXPECT_EQ(machine.action(&near, ncNETWORK_COUPLING, ncCOUPLING_SEND), ncOK);
    EXPECT_THAT(machine.takeErrorRecords(near), ElementsAre(failure(32279)));
}

TEST(Relay, TheControllerRepeatsAValueOnceForAllReceiversOfAnotherBus)
{
    CouplingMachine machine{twoBuses()};
    ASSERT_TRUE(machine.receive("Far", 1));
    ASSERT_TRUE(machine.receive("Far", 2));
    ASSERT_TRUE(machine.receive("FarToo", 2));
    // Send channel 1 was asked for first and has bytes 0 to 7, so send channel 2 starts at bit 64.
    // Both drives must be told the same place.
    const auto secondRecord =
        ElementsAre(write(ParId{923}, 64), write(ParId{922}, 64), station(controllerNode, 0, 922));
    EXPECT_THAT(machine.told(1, 2, 3), secondRecord);
    EXPECT_THAT(machine.told(2, 2, 3), secondRecord);

    constexpr u64 value = 0x1122334455667788;
    store(machine.drive(3).node().input().subspan(76 + 60), value);
    machine.runCycles(2);
    EXPECT_EQ(load<u64>(machine.broadcastFrame().subspan(8)), value);
    // A second copy made for FarToo would have shown up here, at byte 16.
    EXPECT_EQ(load<u64>(machine.broadcastFrame().subspan(16)), 0U);
}

TEST(Relay, ATimeStampedValueCarriesTheSendersNetworkTime)
{
    MachineDescription description = twoBuses(96, true);
    // The sender's bus now has twice the cycle of the receiver's. A stamped relay accepts this and
    // tells the receiver the sender's 4000 us; without stamps, unequal cycles are an error.
    description.buses[0].cycle = 4000us;
    CouplingMachine machine{description};
    ASSERT_TRUE(machine.receive("Far"));
    EXPECT_THAT(machine.told(1, 2, 4), ElementsAre(write(ParId{1183}, 4000), write(ParId{923}, 65),
                                                   write(ParId{922}, 0), station(controllerNode, 0, 922)));
    machine.runCycles(3);
    // The value takes the first 8 bytes of the record, and its stamp follows at byte 8.
    EXPECT_EQ(load<u32>(machine.broadcastFrame().subspan(8)), machine.drive(3).node().netTime());
}

TEST(Relay, WithUnsteadyOutputsTheStampIsTheControllersAndMovesOnlyWithTheValue)
{
    MachineDescription description = twoBuses(96, true);
    description.buses[0].cycle = 4000us;
    CouplingMachine machine{description};
    // The earliest and latest output times differ, which is what makes the outputs unsteady and
    // changes the data point type from 65 to 66.
    machine.network().setTaskClassInfo({.taskclass = 1, .tc_cycle = 2000, .minOutTime = 100, .maxOutTime = 400});
    ASSERT_TRUE(machine.receive("Far"));
    EXPECT_EQ(machine.drive(1, 2).number(ParId::dataPointType), 66);

    for (int cycle = 0; cycle < 4; ++cycle) {
        machine.runCycles(1);
        // The division counts whole 4 ms cycles, so the stamp holds its value in between: at 6 ms
        // the count is 1 and the stamp is 4300.
        EXPECT_EQ(load<u32>(machine.broadcastFrame().subspan(8)), machine.controller().now() / 4ms * 4000 + 300);
    }
}

TEST(Relay, WhatIsWrongWithTheFrameDoesNotStopTheBusButIsReportedToTheReceiver)
{
    using Change = std::function<void(MachineDescription&)>;
    // change edits the description before the machine is built. fault acts on the finished
    // network, but still before the boot that receive performs. Either may be empty.
    const struct {
        bool timeStamped;
        Change change;
        std::function<void(Network&)> fault;
        err_rec expected;
    } cases[]{
        {false, [](auto& machine) { machine.buses[1].broadcastBytes = 0; }, {}, failure(32274)},
        {false, [](auto& machine) { machine.buses[1].broadcastBytes = 7; }, {}, failure(32277)},
        {false, [](auto& machine) { machine.buses[1].cycle = 1000us; }, {}, failure(32286, 0)},
        {false, [](auto& machine) { machine.buses[0].cycle = 4000us; }, {}, failure(32286, 0)},
        {true, [](auto& machine) { machine.buses[0].cycle = 800us; }, {}, failure(32286, 1)},
        {true, [](auto& machine) { machine.controller.taskClasses[0].tolerance = 500us; }, {}, failure(32288, 1)},
        {false,
         [](auto& machine) {
             // With no broadcast bytes of its own, the bus is searched for a data point of this
             // name. This one has only a name and a length; compare the complete entry in the next
             // test.
             machine.buses[1].broadcastBytes = 0;
             machine.buses[1].dataPoints = {{.name = "VRD7_MC_BROADCAST", .bitLength = 64}};
         },
         {},
         failure(32246)},
        {true,
         {},
         [](Network& network) { network.failAction(pl::Action::getTaskClassInfo, 20999); },
         failure(32247, 20999)},
        {true,
         {},
         [](Network& network) { network.setTaskClassInfo({.taskclass = 1, .pl_cycle = 2000, .maxOutTime = 2000}); },
         failure(32287, 2000)},
        {true, [](auto& machine) { machine.controller.systemTick = 500us; },
         [](Network& network) { network.failAction(pl::Action::getTaskClassInfo); }, failure(32284, 1)},
    };
    for (const auto& wrong : cases) {
        MachineDescription description = twoBuses(96, wrong.timeStamped);
        if (wrong.change)
            wrong.change(description);
        CouplingMachine machine{description};
        if (wrong.fault)
            wrong.fault(machine.network());
        EXPECT_FALSE(machine.receive("Far"));
        EXPECT_THAT(machine.takeErrorRecords(machine.axis("Far")), ElementsAre(wrong.expected));
    }
}

// The records are named and announced by their place in the frame, not in the channel.
TEST(Relay, ABroadcastChannelFurtherUpTheFrameMovesEveryRecordWithIt)
{
    constexpr u16 channelOffset = 40;
    MachineDescription description = twoBuses(0);
    // The channel has 24 bytes from byte 40 on, so it ends at byte 64.
    description.buses[1].dataPoints = {{.name = "VRD7_MC_BROADCAST",
                                        .node = controllerNode,
                                        .bitOffset = channelOffset * 8,
                                        .bitLength = 24 * 8,
                                        .direction = pl::Direction::output}};
    CouplingMachine machine{description};
    ASSERT_TRUE(machine.receive("Far"));
    EXPECT_THAT(machine.told(1, 2, 3), ElementsAre(write(ParId{923}, 64), write(ParId{922}, channelOffset * 8),
                                                   station(controllerNode, 0, 922)));
    brc_dp_rec point{};
    ASSERT_TRUE(machine.allocate(point));
    // A data point without a stamp takes 8 bytes from the top of the channel: 40 + 24 - 8 = 56,
    // which is 40 + 16.
    EXPECT_EQ(point.bit_offset, (channelOffset + 16) * 8);

    constexpr u64 value = 0x1122334455667788;
    store(machine.drive(3).node().input().subspan(76 + 60), value);
    point.data[0] = 0x42;
    machine.runCycles(2);
    EXPECT_EQ(load<u64>(machine.broadcastFrame().subspan(channelOffset)), value);
    EXPECT_EQ(machine.broadcastFrame()[channelOffset + 16], 0x42);
}

TEST(DataPoint, ItComesFromTheTopOfTheFrameAndIsKeptWhenAskedForAgain)
{
    CouplingMachine machine{twoBuses(96, true)};
    brc_dp_rec point{};
    ASSERT_TRUE(machine.allocate(point));
    // Copied because the second request writes into the same record.
    const brc_dp_rec first = point;
    ASSERT_TRUE(machine.allocate(point));
    EXPECT_EQ(point.data.get(), first.data.get());
    // With a stamp the point needs 12 bytes, so in a frame of 96 it starts at byte 84. Its last
    // byte, data[11], is therefore frame byte 95.
    EXPECT_THAT(std::tie(point.node, point.bit_offset, point.dp_data_bits, point.dp_task_class, point.data_kind,
                         point.cycle_us),
                FieldsAre(controllerNode, 84 * 8, 64, 1, 65, 2000));

    point.data[11] = 0x42;
    const u32 before = *point.time_source;
    machine.runCycles(2);
    EXPECT_EQ(machine.broadcastFrame()[95], 0x42);
    // Two cycles of 2000 us have passed.
    EXPECT_EQ(*point.time_source - before, 4000U);
}

TEST(DataPoint, RelaysAndDataPointsShareTheFrameUntilItIsFull)
{
    // 24 bytes hold three records of 8: the relay takes byte 0, and the points take bytes 16 and
    // 8, that is bits 128 and 64.
    CouplingMachine machine{twoBuses(24)};
    brc_dp_rec points[3]{};
    ASSERT_TRUE(machine.receive("Far", 1));

    // Fails just the first creation. The retry still gets the topmost place, so the failed attempt
    // must not have used up any of the frame.
    machine.controller().fail("plCECreate", {.times = 1});
    EXPECT_FALSE(machine.allocate(points[0]));
    EXPECT_EQ(points[0].data.get(), nullptr);
    EXPECT_TRUE(machine.allocate(points[0]));
    EXPECT_TRUE(machine.allocate(points[1]));
    EXPECT_EQ(points[0].bit_offset, 128);
    EXPECT_EQ(points[1].bit_offset, 64);

    // The frame is full, so a new point and a new relay both fail. Send channel 1 already has its
    // record and needs no more room, so asking for it again succeeds.
    EXPECT_FALSE(machine.allocate(points[2]));
    EXPECT_FALSE(machine.receive("Far", 2));
    EXPECT_TRUE(machine.receive("Far", 1));
    EXPECT_THAT(machine.takeErrors(machine.axis("Far")), ElementsAre(Error{32215}, Error{32277}, Error{32277}));
}

TEST(DataPoint, ItNeedsTheNcTaskClassAndACycleThatFits)
{
    // Both passes ask from task class 2, which is wrong in itself. With a cycle of 1000 us the
    // cycle error appears instead, so the cycle is judged first.
    for (const Duration cycle : {2000us, 1000us}) {
        MachineDescription description = twoBuses();
        description.buses[1].cycle = cycle;
        CouplingMachine machine{description};
        brc_dp_rec point{};
        EXPECT_FALSE(machine.allocate(point, 2));
        EXPECT_THAT(machine.takeErrorRecords(machine.axis("Far")),
                    ElementsAre(cycle == 2000us ? failure(32283, 1) : failure(32285, 0)));
    }
}

} // namespace
} // namespace vrd7::host
