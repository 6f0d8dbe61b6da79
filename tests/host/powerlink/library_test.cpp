#include "host/drive/drive.h"
#include "host/powerlink/network.h"
#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

using Frame = std::array<u8, 4>;
const Frame readBootState{7, 0, 0x1C, 0x04};
const Frame softwareReset{8, 1, 0x1A, 0x04};

class Powerlink : public BareController {
protected:
    Powerlink() { controller.start(); }

    static pl::Ident identOf(const char* name)
    {
        pl::IdentQuery query{name};
        EXPECT_EQ(plAction(pl::noIdent, pl::Action::getIdent, &query, sizeof query), 0) << name;
        return query.ident;
    }

    template <typename Record>
    static Record ask(pl::Ident ident, pl::Action action, Record record = {}, pl::Result expected = 0)
    {
        EXPECT_EQ(plAction(ident, action, &record, sizeof record), expected) << raw(action);
        return record;
    }

    static pl::Handle open(const char* name, u16 mode = 66)
    {
        pl::Handle handle = 0;
        EXPECT_EQ(plAcycOpen(name, mode, &handle), 0) << name;
        return handle;
    }

    static void send(pl::Handle handle, const Frame& frame)
    {
        u32 taken = 0;
        EXPECT_EQ(plAcycWrite(handle, frame.data(), 4, &taken), 0);
        EXPECT_EQ(taken, 4U);
    }

    // Empty while nothing has arrived.
    static Buffer receive(pl::Handle handle, u32 length = 6)
    {
        Buffer frame(length);
        u32 received = 0;
        const pl::Result result = plAcycRead(handle, frame.data(), length, &received);
        EXPECT_EQ(result, received == 0 ? 20917 : 0);
        frame.resize(received);
        return frame;
    }

    template <typename T>
    T& exchange(const char* name, i8 taskClass = 1)
    {
        T& data = controller.make<T>();
        pl::Handle handle = 0;
        EXPECT_EQ(plCECreate(name, &data, taskClass, &handle), 0) << name;
        EXPECT_NE(handle, 0U);
        return data;
    }

    Network network{
        controller,
        {{.broadcastBytes = 96},
         {.device = "IF3", .number = 7, .cycle = 400us, .protocolVersion = 1, .outputTaskClass = 2, .muxPrescale = 4}}};
    Drive first{network.bus(), {.node = 1}};
    Drive second{network.bus(), {.node = 2, .hardwareType = 12, .multiplexed = true, .behind = 1}};
};

TEST_F(Powerlink, ActionsAnswerFromTheDeclaration)
{
    using enum pl::Action;
    EXPECT_EQ(ask(0, deviceToBusNumber, pl::BusNumberQuery{"IF3"}).busNumber, 7);
    const pl::Ident bus = identOf("PL7");
    EXPECT_EQ(ask<pl::InterfaceParameters>(bus, getIfParameters).cycleUs, 400U);
    EXPECT_EQ(ask<pl::InterfaceParameters>(bus, getIfParameters).outputTaskClass, 2);
    EXPECT_EQ(ask<u32>(bus, getMuxPrescale), 4U);
    EXPECT_EQ(ask<u32>(bus, getProtocolVersion), 1U);
    EXPECT_EQ(identOf("PL1/2"), identOf("SL1.IF1.ST2"));
    EXPECT_EQ(ask<u32>(identOf("PL1/2"), getStationFlags), 0x20U);
    EXPECT_EQ(ask<u32>(identOf("PL1/1"), getStationFlags), 0U);

    const auto info = ask(bus, getTaskClassInfo, pl::TaskClassInfo{.taskclass = 2});
    EXPECT_EQ(std::tuple(info.pl_cycle, info.tc_cycle, info.outTrigger), std::tuple(400U, 10000U, 1));
    const auto point = ask(0, getDataPointInfo, pl::DataPointQuery{"SL1.IF1", "VRD7_MC_BROADCAST"});
    EXPECT_EQ(std::tuple(point.senderNode, point.bitLength, raw(point.direction)), std::tuple(240, 768, 2));
    ask(0, getDataPointInfo, pl::DataPointQuery{"IF3", "VRD7_MC_BROADCAST"}, 20923);

    ask(0, getPdoInfo, pl::PdoQuery{"SL1.IF1.ST1"}, 20933);
    ask(0, getPdoInfo, pl::PdoQuery{"SL1.IF1.ST9"}, 20925);
    ask(0, getPdoInfo, pl::PdoQuery{"SL1.IF1.ST2", 0x2030, 8}, 20923);
    const auto userInput = ask(0, getPdoInfo, pl::PdoQuery{"SL1.IF1.ST2", 0x2032, 4});
    EXPECT_EQ(std::tuple(userInput.bitOffset, userInput.bitLength), std::tuple((2 * 76 + 32) * 8, 160));

    ask<u32>(identOf("PL1/1"), getMuxPrescale, 0, pl::result::invalidIdent);
    network.failAction(getMuxPrescale);
    ask<u32>(bus, getMuxPrescale, 0, 20906);
}

TEST_F(Powerlink, WrongNamesAndModesAreRefused)
{
    u32 data = 0;
    pl::Handle handle = 0;
    for (const char* name : {"%QBPL2.1.0:SINT[4]", "%QBPL1.3.0:SINT[4]", "%IBPL1.1.510:SINT[4]", "%XBPL1.1.0:SINT[4]",
                             "%IBPL1.1.0:SINT[4]x", "%IDPL1.1.SYSTIME", ""})
        EXPECT_NE(plCECreate(name, &data, 1, &handle), 0) << name;
    EXPECT_NE(plCECreate("%ID.SYSTIME", &data, 7, &handle), 0);
    EXPECT_NE(plAcycOpen("PL1/1/253", 2, &handle), 0);
    EXPECT_NE(plAcycOpen("PL7/252/252", 1, &handle), 0);
    EXPECT_EQ(handle, 0U);

    open("PL7/1/253", 2);
    open("PL7/255/253", 1);
    open("PL7/255/252", 1);
    open("PL1/252/252", 1);
    controller.fail("plAcycOpen", {.subject = "PL1/1/253", .status = 20999});
    EXPECT_EQ(plAcycOpen("PL1/1/253", 66, &handle), 20999);
}

TEST_F(Powerlink, StatesFollowCablePowerAndTheStationInFront)
{
    const auto states = [] { return std::pair<int, int>{plState(identOf("PL1/1")), plState(identOf("PL1/2"))}; };
    EXPECT_EQ(plState(identOf("PL1")), 5);
    EXPECT_EQ(plState(identOf("PL1/9")), 0);
    EXPECT_EQ(plState(12345), 0xFFFF);
    EXPECT_EQ(states(), std::pair(5, 5));
    second.unplug();
    EXPECT_EQ(states(), std::pair(5, 1));
    second.plugIn();
    first.switchOff();
    controller.runFor(1s);
    EXPECT_EQ(states(), std::pair(1, 1));
    first.switchOn();
    controller.runFor(299ms);
    EXPECT_EQ(states(), std::pair(2, 1));
    controller.runFor(1ms);
    EXPECT_EQ(states(), std::pair(5, 5));
}

TEST_F(Powerlink, ExchangeObjectsAreCopiedAroundTheProgramsOfTheirClass)
{
    auto& output = exchange<u8>("%QBPL1.1.20:SINT[1]", 2);
    auto& readBack = exchange<u8>("%RBPL1.1.20:SINT[1]");
    auto& netTime = exchange<u32>("%IDPL1.1.NETTIME", 2);
    auto& systemTime = exchange<u32>("%ID.SYSTIME", 2);
    auto& foreign = network.bus().addNode({.number = 9}).input()[3];
    auto& input = exchange<u8>("%IBPL1.9.3:SINT[1]", 2);
    controller.addProgram(2, [&] { output = input + 1; });

    foreign = 41;
    controller.runFor(9ms);
    EXPECT_EQ(input, 0);
    controller.runFor(2ms);
    EXPECT_EQ(readBack, 42);
    EXPECT_EQ(netTime, 10000U);

    first.unplug();
    controller.runFor(20ms);
    EXPECT_EQ(netTime, 11000U);
    EXPECT_EQ(systemTime, 30000U);

    controller.restart();
    foreign = 50;
    controller.runFor(20ms);
    EXPECT_EQ(input, 41);
}

TEST_F(Powerlink, ADriveHearsTheOtherStationsAndTheController)
{
    exchange<u8>("%QBPL1.240.8:SINT[1]") = 77;
    second.axis(1).displace(5);
    controller.runFor(1ms);

    const FrameSource& frameSentBy = first.channel().device.frameSentBy;
    EXPECT_EQ(frameSentBy(240)[8], 77);
    EXPECT_EQ(frameSentBy(2)[76 + 16], 5);
}

TEST_F(Powerlink, AnUnpluggedDriveAnswersWhatItHadOnlyOnceItIsBack)
{
    using Frame12 = std::array<u8, 12>;
    auto& request = exchange<Frame12>("%QBPL1.1.0:SINT[12]");
    auto& response = exchange<Frame12>("%IBPL1.1.0:SINT[12]");
    first.options().cyclicAnswerDelay = 3ms;
    request = {0x1C, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    controller.runFor(2ms);
    ASSERT_THAT(first.reads(), ElementsAre(ParId::bootState));
    first.unplug();
    controller.runFor(10ms);
    EXPECT_TRUE(first.log().back().carriedOut);
    EXPECT_EQ(response[11], 0);
    first.plugIn();
    controller.runFor(2ms);
    EXPECT_THAT(response, ElementsAre(0x1C, 0x04, 16, 0, 0, 0, 0, 0, 0, 0, 0, 1));
}

TEST_F(Powerlink, AcyclicAnswersComeLaterInOrderAndCutToLength)
{
    const pl::Handle handle = open("PL1/1/253");
    first.node().delayNextAnswer(2ms);
    send(handle, readBootState);
    send(handle, {9, 0, 0xFF, 0x7F});
    EXPECT_THAT(receive(handle), IsEmpty());
    controller.runFor(2ms);
    EXPECT_THAT(receive(handle), IsEmpty());
    controller.runFor(1ms);
    EXPECT_THAT(receive(handle), ElementsAre(7, 0, 0x1C, 0x04, 16, 0));
    EXPECT_THAT(receive(handle, 5), ElementsAre(9, 0, 0xFF, 0xFF, 1));

    first.node().dropAnswers(1);
    send(handle, readBootState);
    controller.runFor(10ms);
    EXPECT_THAT(receive(handle), IsEmpty());
    EXPECT_EQ(first.log().size(), 3U);
}

TEST_F(Powerlink, AResetIsAnsweredAndCutsOffThoseBehind)
{
    const pl::Handle front = open("PL1/1/253");
    const pl::Handle behind = open("PL1/2/253");
    send(front, softwareReset);
    send(behind, softwareReset);
    controller.runFor(1s);
    EXPECT_THAT(receive(front, 4), ElementsAre(8, 1, 0x1A, 0x04));
    EXPECT_THAT(receive(behind), IsEmpty());
    EXPECT_THAT(second.log(), IsEmpty());
}

TEST_F(Powerlink, ABroadcastReachesEveryDriveOfItsBusUnanswered)
{
    Drive elsewhere{network.bus(7)};
    const pl::Handle handle = open("PL1/255/253", 17);
    send(handle, {0, 1, 0x30, 0x04});
    send(handle, {0, 1, 0x30, 0x04});
    EXPECT_TRUE(pl::isSending(plState(handle)));
    controller.runFor(1ms);
    EXPECT_FALSE(pl::isSending(plState(handle)));
    for (const Drive* drive : {&first, &second})
        EXPECT_THAT(drive->writes(), ElementsAre(write(ParId::abortBlockWrite), write(ParId::abortBlockWrite)));
    EXPECT_THAT(elsewhere.writes(), IsEmpty());
    EXPECT_THAT(receive(open("PL1/1/253")), IsEmpty());
}

TEST_F(Powerlink, PluggedComponentsAreKeptWithCopiesOfTheirTexts)
{
    static char order[] = "X100";
    static const pl::PluggedAttribute attributes[] = {{"Order", 0, order}, {"Serial", 17}, {}};
    ask(identOf("PL1/1"), pl::Action::pnpPlugged, pl::PluggedComponent{0, 3, "Motor", 1, attributes});
    order[0] = 0;

    ASSERT_EQ(first.node().hardwareTree.size(), 1U);
    EXPECT_THAT(first.node().hardwareTree[0].attributes,
                ElementsAre(testing::Pair("Order", "X100"), testing::Pair("Serial", "17")));
}

} // namespace
} // namespace vrd7::host
