/*
 * Reads and writes drive parameters through the service part of an axis record. A test enters a
 * ParID and a data address or a text, starts an ncPARAMETER action and runs the machine until the
 * answer word is no longer waiting; it then holds the ParID or the failed value, and the errors
 * are taken from the axis. The parameterised tests do this over the cyclic and the acyclic
 * channel, which differ in segment size, time-out and error numbers. The others cover requests
 * refused before sending, a stop during a transfer and a network initialisation that drops a
 * request.
 */
#include "shared/text.h"
#include "tests/nc_manager/channels/channel_machine.h"

namespace vrd7::host {
namespace {

using namespace testing;

constexpr u16 readText = ncGET_PAR | ncAS_TEXT;
constexpr u16 writeText = ncSET_PAR | ncAS_TEXT;
// 17 letters and the terminator make 18 bytes, which need three segments on the cyclic channel and
// one on the acyclic channel.
constexpr char order[18] = "ABCDEFGHIJKLMNOPQ";

class Service : public ChannelTest {
protected:
    // The record keeps the address and not the value, so value has to live until the answer is
    // there. The action returns ncOK even for a bad request; its refusal shows in the answer.
    void begin(VRD7AXIS_typ& asking, u16 action, ParId id, void* value)
    {
        asking.service.par_id = id;
        asking.service.data_address = value;
        ASSERT_EQ(machine.action(&asking, ncPARAMETER, action), ncOK);
    }

    // If runUntil gives up, this returns the waiting value, which ask reports because it is
    // neither the ParID nor failed.
    u16 answer(VRD7AXIS_typ& asking)
    {
        machine.runUntil([&] { return asking.service.answer != AxisService::waiting; });
        return asking.service.answer;
    }

    // True when it was answered with its ParID.
    bool ask(u16 action, ParId id, void* value = nullptr)
    {
        begin(axis, action, id, value);
        const u16 word = answer(axis);
        EXPECT_THAT(word, AnyOf(raw(id), AxisService::failed));
        return word != AxisService::failed;
    }

    // As before the drive's cyclic operation is set up.
    void useAcyclicChannel() { moduleOf(axis).plk.service_over_cyclic = false; }
};

class ServiceOnEitherChannel : public Service, public WithParamInterface<Road> {
protected:
    // After the boot the service uses the cyclic channel without further setting, so the acyclic
    // one is chosen once the base class has booted the machine.
    void SetUp() override
    {
        Service::SetUp();
        if (!cyclic())
            useAcyclicChannel();
    }

    static bool cyclic() { return GetParam() == Road::cyclic; }
};

INSTANTIATE_TEST_SUITE_P(, ServiceOnEitherChannel, Values(Road::cyclic, Road::acyclic));

TEST_P(ServiceOnEitherChannel, ValuesTravelWithTheirOwnWidth)
{
    f32 speed = 1234.5F;
    ASSERT_TRUE(ask(ncSET_PAR, ParId::moveSpeedPos, &speed));
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::moveSpeedPos, 1234.5)));
    EXPECT_EQ(drive.log().back().road, GetParam());

    // bootState is 16 bits wide. The two elements behind it show that nothing is written past the
    // parameter's own width.
    std::array<u16, 3> read{0xAAAA, 0xAAAA, 0xAAAA};
    ASSERT_TRUE(ask(ncGET_PAR, ParId::bootState, &read));
    EXPECT_THAT(read, ElementsAre(32, 0xAAAA, 0xAAAA));
}

TEST_P(ServiceOnEitherChannel, TextsAreConvertedByTheParametersType)
{
    // The parameter's type decides how the text is split: triggerStop consists of an i32 and a u8,
    // so "-70000 21" becomes these two values in one write.
    copyText(axis.service.text, "-70000 21");
    ASSERT_TRUE(ask(writeText, ParId::triggerStop));
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::triggerStop, Value::of(i32{-70000}, u8{21}))));

    drive.setValue(ParId::moveSpeedPos, 0.25);
    ASSERT_TRUE(ask(readText, ParId::moveSpeedPos));
    EXPECT_STREQ(axis.service.text, "0.25");
}

TEST_P(ServiceOnEitherChannel, ALongValueIsWrittenAsItsLengthAndSegments)
{
    char value[18];
    copyText(value, order);
    ASSERT_TRUE(ask(ncSET_PAR, ParId::orderText, value));
    EXPECT_THAT(drive.block(ParId::orderText), ElementsAreArray(order));
    // The first request carries the length as 32 bits, and the segments with the data follow it.
    EXPECT_EQ(load<u32>(drive.log().front().data), 18U);
    const std::vector small{ParId::orderText, ParId::writeSegment, ParId::writeSegment, ParId::writeLastSegment};
    EXPECT_EQ(requests(), cyclic() ? small : (std::vector{ParId::orderText, ParId::writeLastSegment}));

    copyText(axis.service.text, "as a long text");
    ASSERT_TRUE(ask(writeText, ParId::orderText));
    // The comparison includes the terminator, so a text must be sent with its closing zero.
    EXPECT_THAT(std::string{asText(drive.block(ParId::orderText))}, StartsWith(std::string{"as a long text"} + '\0'));
}

TEST_P(ServiceOnEitherChannel, ALongValueIsReadInSegmentsAndNoFurther)
{
    drive.setBlock(ParId::orderText, {std::begin(order), std::end(order)});
    // The block has 18 bytes and the array 19. The mark in the last place would be lost if the
    // final segment were copied at its full size.
    std::array<char, 19> value{};
    value.back() = '!';
    ASSERT_TRUE(ask(ncGET_PAR, ParId::orderText, &value));
    EXPECT_STREQ(value.data(), order);
    EXPECT_EQ(value.back(), '!');
    const std::vector small{ParId::orderText, ParId::readSegment, ParId::readSegment, ParId::readLastSegment};
    EXPECT_EQ(requests(), cyclic() ? small : (std::vector{ParId::orderText, ParId::readLastSegment}));

    // The block has no closing zero, and the question marks make sure that none is left in the
    // text from before. The conversion has to end the text itself after 18 characters.
    drive.setBlock(ParId::orderText, Buffer(18, 'x')); // without a terminator
    std::memset(axis.service.text, '?', sizeof axis.service.text);
    ASSERT_TRUE(ask(readText, ParId::orderText));
    EXPECT_EQ(textOf(axis.service.text), std::string(18, 'x'));
}

TEST_P(ServiceOnEitherChannel, TheDrivesErrorEndsTheRequestAlsoInASegment)
{
    char value[18] = "refused";
    drive.refuse(ParId::moveSpeedPos, Error{4321}, 0x12345678);
    // An error in a segment is reported under the ParID of that segment request, not under
    // orderText, which the caller asked for.
    drive.refuse(ParId::writeLastSegment, Error{77});
    EXPECT_FALSE(ask(ncGET_PAR, ParId::moveSpeedPos, value));
    EXPECT_STREQ(value, "refused");
    EXPECT_FALSE(ask(ncSET_PAR, ParId::orderText, value));
    EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(err_rec{ParId::moveSpeedPos, Error{4321}, 0x12345678},
                                                            err_rec{ParId::writeLastSegment, Error{77}, 0}));
}

TEST_P(ServiceOnEitherChannel, SilenceGivesTheTimeOutAndTheChannelWorksAgain)
{
    const u32 waited = cyclic() ? cyclicTimeoutUs : acyclicTimeoutUs;
    f32 speed = 5;
    // Two ignored requests cover one read and one write, so neither is sent again by the service.
    // The third request is answered and shows that the channel is free. The time-outs have
    // separate numbers for reading and writing on both channels.
    drive.ignore(Requests{ParId::moveSpeedPos}.times(2));
    const Duration before = machine.controller().now();
    EXPECT_FALSE(ask(ncGET_PAR, ParId::moveSpeedPos, &speed));
    EXPECT_THAT((machine.controller().now() - before).count(), AllOf(Gt(waited), Le(waited + 12'000)));
    EXPECT_FALSE(ask(ncSET_PAR, ParId::moveSpeedPos, &speed));
    EXPECT_THAT(machine.takeErrorRecords(axis),
                ElementsAre(err_rec{ParId::moveSpeedPos, Error(cyclic() ? 32010 : 32204), waited},
                            err_rec{ParId::moveSpeedPos, Error(cyclic() ? 32011 : 32205), waited}));

    EXPECT_TRUE(ask(ncSET_PAR, ParId::moveSpeedPos, &speed));
    EXPECT_EQ(drive.number(ParId::moveSpeedPos), 5);
}

TEST_P(ServiceOnEitherChannel, ALateAnswerIsNotTakenForThatOfTheNextRequest)
{
    drive.setValue(ParId::moveSpeedPos, 1);
    drive.setValue(ParId::maxSpeedPos, 2);
    // On the acyclic channel the first request is given up after 600 ms and its answer comes at
    // 630 ms. The second answer is not due before about 700 ms, so the old one arrives while the
    // new request is waiting. Its value 1 must not be taken for the expected 2.
    drive.delay(ParId::moveSpeedPos, Duration{cyclic() ? cyclicTimeoutUs + 10'000 : acyclicTimeoutUs + 30'000});
    drive.delay(ParId::maxSpeedPos, Duration{cyclic() ? 4000 : 100'000});
    f32 value = 0;
    EXPECT_FALSE(ask(ncGET_PAR, ParId::moveSpeedPos, &value));
    EXPECT_TRUE(ask(ncGET_PAR, ParId::maxSpeedPos, &value));
    EXPECT_EQ(value, 2);
}

TEST_P(ServiceOnEitherChannel, TwoDriveChannelsAskAtOnce)
{
    VRD7AXIS_typ& second = machine.axis("Second");
    f32 values[2]{10, 20};
    // Both requests are started before either is awaited. The values differ, so an answer or a
    // write on the wrong drive channel would show.
    begin(axis, ncSET_PAR, ParId::moveSpeedPos, &values[0]);
    begin(second, ncSET_PAR, ParId::moveSpeedPos, &values[1]);
    EXPECT_EQ(answer(axis), 161);
    EXPECT_EQ(answer(second), 161);
    EXPECT_EQ(drive.number(ParId::moveSpeedPos, 0), 10);
    EXPECT_EQ(drive.number(ParId::moveSpeedPos, 1), 20);
}

TEST_F(Service, BadRequestsAreRefusedBeforeAnythingIsSent)
{
    constexpr ParId reserved{0x8000};
    constexpr ParId unknown{2047};
    u32 value = 0;
    const struct {
        u16 action;
        void* value;
        err_rec expected;
    } cases[]{
        {ncGET_PAR, &value, {ParId::none, Error{32066}, 0}},
        {ncSET_PAR, &value, {reserved, Error{32191}, 0x8000}},
        {ncGET_PAR, nullptr, {ParId::bootState, Error{32063}, 0}},
        {writeText, nullptr, {unknown, Error{32067}, 0}},
        {writeText, nullptr, {ParId{1011}, Error{32064}, 0}}, // a date
    };
    // The ParID of the expected record is also the one asked for. The log is checked after the
    // loop, so it proves for all five cases that nothing reached the drive.
    for (const auto& bad : cases) {
        begin(axis, bad.action, bad.expected.par_id, bad.value);
        EXPECT_EQ(answer(axis), AxisService::failed);
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(bad.expected));
    }
    EXPECT_THAT(requests(), IsEmpty());

    // With this flag the ParID that was refused above is sent. What the drive answers is left
    // open, so the result of ask is not used.
    ask(ncGET_PAR | ncRESERVED_PAR_IDS, reserved, &value);
    EXPECT_THAT(requests(), ElementsAre(reserved));
}

TEST_F(Service, AStopGoesBetweenTwoSegments)
{
    char value[18];
    copyText(value, order);
    begin(axis, ncSET_PAR, ParId::orderText, value);
    // The first segment is already under way when the stop is submitted, so the stop, ParID 176,
    // comes second to it. The transfer then goes on with its next segment and ends without an
    // error.
    machine.runUntil([&] { return drive.log().size() == 1; }); // its answer brings the first segment on the way
    ASSERT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP), ncOK);

    EXPECT_EQ(answer(axis), raw(ParId::orderText));
    EXPECT_THAT(requests(), ElementsAre(ParId::orderText, ParId::writeSegment, ParId{176}, ParId::writeSegment,
                                        ParId::writeLastSegment));
    EXPECT_THAT(drive.block(ParId::orderText), ElementsAreArray(order));
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
}

TEST_F(Service, ARequestThatANetworkInitialisationDropsGivesTheAcyclicChannelBack)
{
    useAcyclicChannel();
    f32 value = 0;
    drive.ignore(Requests{ParId::moveSpeedPos}.once());
    begin(axis, ncGET_PAR, ParId::moveSpeedPos, &value);
    // Two cycles are 4 ms, far less than the 600 ms time-out, so the request is still pending when
    // the network is initialised.
    machine.runCycles(2);
    ASSERT_EQ(machine.action(&axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
    EXPECT_EQ(answer(axis), AxisService::failed);

    EXPECT_EQ(axis.message.shown.number, Error::none) << "it did not run into its time-out";
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init == 1; }));
    // The same request now succeeds, which needs the acyclic channel to have been released by the
    // dropped one.
    EXPECT_TRUE(ask(ncGET_PAR, ParId::moveSpeedPos, &value));
}

} // namespace
} // namespace vrd7::host
