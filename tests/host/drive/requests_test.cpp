/*
 * Checks how the drive answers parameter requests, from the boot loader to the cyclic user data.
 * The helpers send and read use the cyclic channel, where place only puts a request into the frame
 * and run lets the drive see it; acyclic uses the other channel and returns the raw answer, empty
 * if none came. Both channels reach the same parameters and share a block transfer, so a test can
 * start it on one and go on through the other.
 */
#include "tests/host/drive/bench.h"

#include <numeric>

namespace vrd7::host {
namespace {

using DriveRequests = DriveBench;

TEST_F(DriveRequests, BootLoaderServesLittleAndAResetLosesAllButTheEncoder)
{
    EXPECT_EQ(read(ParId::bootState).as<u16>(), 16);
    EXPECT_EQ(read(ParId::statusBits).as<u32>(), 1U);
    EXPECT_EQ(send(ParId::period, 3600), 1);
    EXPECT_EQ(inputAt<u32>(statusWord), 0x100020U);

    boot();
    EXPECT_EQ(inputAt<u32>(statusWord), 0x180020U);
    EXPECT_EQ(send(ParId::period, 3600), 0);
    EXPECT_EQ(errorOfReading(ParId{7}), 1);
    boot();
    EXPECT_EQ(read(ParId::period).as<i32>(), 3600);
    drive.axis().displace(1234);

    // The reset itself is still answered, but requests made during it are neither answered nor
    // logged. Afterwards the drive is back in the boot loader, and the axis reads 0 although the
    // encoder kept its 1234.
    EXPECT_THAT(acyclic(1, ParId::softwareReset), testing::SizeIs(10));
    EXPECT_THAT(acyclic(0, ParId::bootState), IsEmpty());
    drive.clearLog();
    run(301);
    EXPECT_EQ(input[requestCounter], 0);
    EXPECT_THAT(drive.log(), IsEmpty());
    EXPECT_EQ(read(ParId::bootState).as<u16>(), 16);
    EXPECT_EQ(drive.number(ParId::period), 0);
    EXPECT_EQ(drive.axis().position(), 0);
    EXPECT_EQ(drive.encoder().position(), 1234);
}

TEST_F(DriveRequests, EachRequestIsCarriedOutOnceAndChannelsKeepTheirOwnValues)
{
    boot();
    drive.axis(1).queueMessage(Error{11}, 0x01020304);
    drive.axis(1).queueMessage(Error{0x8002});
    run();
    // These are bits 14 to 17 of the second axis's status word. Reading the first message clears
    // bit 16, while bit 17 stays for the message still queued.
    EXPECT_EQ(inputAt<u32>(76 + statusWord) >> 14 & 15, 0b1100U);
    const Buffer answer = acyclic(0x10, ParId::errorRecord);
    // The high digit of the second byte selects the axis, and its lowest bit marks a write. Four
    // header bytes come before the data, which is little-endian.
    EXPECT_THAT(answer, ElementsAre(1, 0x10, 183, 0, 11, 0, 4, 3, 2, 1));
    // A repeated request gets the same answer again and takes no second message from the queue.
    EXPECT_EQ(acyclic(0x10, ParId::errorRecord, {}, true), answer);
    run();
    EXPECT_EQ(inputAt<u32>(76 + statusWord) >> 14 & 15, 0b1000U);
    EXPECT_EQ(read(ParId::errorRecord), Value{});

    drive.clearLog();
    EXPECT_EQ(send(ParId::period, -5), 0);
    // The request stays in the frame for these cycles, yet the list of writes below holds it once.
    run(5);
    EXPECT_TRUE(isAnswered());
    acyclic(0x11, ParId::period, bytesOf(i32{77}));
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::period, -5), write(ParId::period, 77)));
    EXPECT_EQ(load<i32>(Bytes{acyclic(0, ParId::period)}.subspan(4)), -5);
    EXPECT_EQ(drive.number(ParId::period, 1), 77);
    // Axis 2 does not exist here, so the answer carries the error response's number in place of
    // the parameter's.
    EXPECT_EQ(load<ParId>(Bytes{acyclic(0x20, ParId::period)}.subspan(2)), ParId::errorResponse);
}

TEST_F(DriveRequests, IdentificationAndModuleHeadersNameTheHardware)
{
    EXPECT_THAT(readBlock(ParId::identificationData),
                ElementsAre(5, 3, 0, 0, 0, 4, 0, 0, 0x10, 0x50, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0));

    EXPECT_EQ(read(ParId::bootLoaderModule).as<u32>(), 1024U);
    EXPECT_EQ(read(ParId::moduleVersion).as<u16>(), 0x0500);
    EXPECT_EQ(send(ParId::moduleReadSection, 0), 0);
    EXPECT_EQ(send(ParId::blockReadOffset, 29), 0);
    EXPECT_EQ(read(ParId::blockBytesLeft).as<u32>(), 40U - 29);
    // This takes 6 of the 11 bytes left, so the transfer stays open and blocks the next read with
    // error 8 until it is aborted.
    EXPECT_THAT(read(ParId::readSegment).bytes(), ElementsAre(5, 0x03, 0xE9, 3, 0, 0));
    EXPECT_EQ(errorOfReading(ParId::operatingSystemModule), 8);

    send(ParId::abortBlockRead);
    drive.options().operatingSystem.reset();
    EXPECT_EQ(errorOfReading(ParId::operatingSystemModule), 2);
    boot();
    EXPECT_EQ(drive.bootState(), BootState::bootLoader);
}

TEST_F(DriveRequests, BlocksTravelInSegmentsOfEitherChannel)
{
    boot();
    Buffer padded(504);
    // The values wrap after 255, so byte 252 holds 253 and byte 255 holds 0.
    std::iota(padded.begin(), padded.end(), 1);
    send(ParId::camDataIndex, 3);
    send(ParId::camData, 260);
    EXPECT_EQ(send(ParId::camData, 260), 9);
    acyclic(1, ParId::writeSegment, Bytes{padded}.first(252));
    // The announced length of 260 decides what is kept: 252 bytes of the first segment and 8 of
    // this one.
    acyclic(1, ParId::writeLastSegment, Bytes{padded}.last(252));
    EXPECT_EQ(drive.block(ParId::camData, 3), Buffer(padded.begin(), padded.begin() + 260));

    EXPECT_EQ(read(ParId::camData).as<u32>(), 260U);
    EXPECT_EQ(acyclic(0, ParId::readSegment).size(), 256U);
    EXPECT_THAT(read(ParId::readSegment).bytes(), ElementsAre(253, 254, 255, 0, 1, 2));
    // Two bytes are left after 252 + 6, and zeros fill the rest. This segment closes the transfer,
    // so another read is refused.
    EXPECT_THAT(read(ParId::readLastSegment).bytes(), ElementsAre(3, 4, 0, 0, 0, 0));
    EXPECT_NE(errorOfReading(ParId::readSegment), 0);

    send(ParId::camDataIndex, 4);
    send(ParId::camData, 7);
    // Four bytes cannot complete a block announced with 7, and nothing is stored under index 4.
    EXPECT_NE(send(ParId::writeLastSegment, Value::of(u32{1})), 0);
    EXPECT_EQ(errorOfReading(ParId::camData), 2);
}

TEST_F(DriveRequests, ScriptsCatchTheChosenRequests)
{
    boot();
    drive.refuse(Requests{ParId::period}.after(1).once(), Error{77}, 5);
    EXPECT_EQ(send(ParId::period, 1), 0);
    EXPECT_EQ(send(ParId::period, 2), 77);
    EXPECT_EQ(inputAt<u32>(4), 5U);
    EXPECT_EQ(drive.number(ParId::period), 1);
    EXPECT_EQ(send(ParId::period, 3), 0);

    // The delay holds back the write itself, not just its answer, so the old value remains until
    // the fourth cycle.
    drive.delay(Requests::nth(1), 3ms);
    place(ParId::period, 1, Value::of(4));
    run(3);
    EXPECT_FALSE(isAnswered());
    EXPECT_EQ(drive.number(ParId::period), 3);
    run();
    EXPECT_TRUE(isAnswered());

    // The first request is never carried out. The second takes message 21 but its answer is lost,
    // so the third, a repeat, must return that answer and leave message 22 queued.
    drive.ignore(Requests::nth(1));
    drive.dropAnswer(Requests::nth(2));
    drive.axis().queueMessage(Error{21});
    drive.axis().queueMessage(Error{22});
    EXPECT_THAT(acyclic(0, ParId::errorRecord), IsEmpty());
    EXPECT_THAT(acyclic(0, ParId::errorRecord, {}, true), IsEmpty());
    EXPECT_EQ(acyclic(0, ParId::errorRecord, {}, true).at(4), 21);
    EXPECT_EQ(drive.axis().messages().size(), 1U);
}

TEST_F(DriveRequests, RequestsAheadOfTheirAnswersAreAnsweredInOrder)
{
    drive.options().cyclicAnswerDelay = 2ms;
    std::vector<int> counters;
    for (int cycle = 0; cycle < 6; ++cycle) {
        if (cycle < 3)
            place(ParId::bootState, 0);
        run();
        counters.push_back(input[requestCounter]);
    }
    // Each request is answered two cycles after the one that first carried it, so the third shows
    // in the fifth cycle.
    EXPECT_THAT(counters, ElementsAre(0, 0, 1, 2, 3, 3));
}

TEST_F(DriveRequests, UserFramesCarryWriteSlotsAndTheGroupTheyName)
{
    boot();
    const auto writeSlot = [this](int slot, ParId id) {
        send(ParId::cyclicWriteSlot, slot);
        EXPECT_EQ(send(ParId::cyclicWriteParId, toNumber(id)), 0);
    };
    const auto readSlot = [this](int group, int slot, ParId id) {
        send(ParId::cyclicReadGroup, group);
        send(ParId::cyclicReadSlot, slot);
        EXPECT_EQ(send(ParId::cyclicReadParId, toNumber(id)), 0);
    };
    writeSlot(0, ParId::cyclicReadGroup);
    writeSlot(1, ParId::period);
    readSlot(0, 0, ParId::constantOne);
    readSlot(1, 0, ParId::trigger2Status);
    readSlot(1, 1, ParId::period);
    drive.setInput(StatusBit::trigger2, true);

    // The first two bytes come back unchanged. The third goes to write slot 0 and picks read group
    // 1, and the last four go to the period. The answer holds the trigger's 1 and the period just
    // written.
    copyBytes(MutableBytes{output}.subspan(userOutput), Buffer{200, 0, 1, 9, 8, 7, 6});
    run();
    EXPECT_THAT(Bytes{input}.subspan(userInput, 7), ElementsAre(200, 0, 1, 9, 8, 7, 6));
    // Group 0 has one slot, so zeros must replace the bytes that the longer group left behind.
    copyBytes(MutableBytes{output}.subspan(userOutput), Buffer{201, 0, 0});
    run();
    EXPECT_THAT(Bytes{input}.subspan(userInput, 6), ElementsAre(201, 0, 1, 0, 0, 0));
}

// A write slot's bytes go to its ParID from the first frame after the drive has learnt of it. ParID 0 empties a slot,
// whose bytes then go nowhere while the values behind it keep their places.
TEST_F(DriveRequests, AWriteSlotTakesTheFrameAtOnceAndAnEmptiedOneKeepsItsPlace)
{
    boot();
    const ParId first = offsetParId(ParId::dioInputs, 0);
    const ParId second = offsetParId(ParId::dioInputs, 1);
    const ParId other = offsetParId(ParId::dioInputs, 2);
    const auto writeSlot = [this](int slot, ParId id) {
        send(ParId::cyclicWriteSlot, slot);
        EXPECT_EQ(send(ParId::cyclicWriteParId, toNumber(id)), 0);
    };
    const auto frame = [this](u8 firstValue, u8 secondValue) {
        // After the two bytes that are returned and the read group come two bytes for each value.
        copyBytes(MutableBytes{output}.subspan(userOutput), Buffer{0, 0, 0, firstValue, 0, secondValue, 0});
        run();
    };
    writeSlot(0, ParId::cyclicReadGroup);
    writeSlot(1, first);
    writeSlot(2, second);
    frame(5, 7);
    EXPECT_EQ(drive.number(first), 5);
    EXPECT_EQ(drive.number(second), 7);

    writeSlot(1, ParId::none);
    frame(6, 8);
    EXPECT_EQ(drive.number(first), 5) << "emptied";
    EXPECT_EQ(drive.number(second), 8) << "in its place";
    drive.setValue(other, 99);
    writeSlot(1, other);
    // The frame was not filled again, so the slot takes the 6 that went nowhere while it was
    // empty.
    run();
    EXPECT_EQ(drive.number(other), 6) << "the bytes that the frame had";
    frame(9, 8);
    EXPECT_EQ(drive.number(other), 9);
    EXPECT_EQ(drive.number(first), 5);
}

TEST(DriveWrite, TakesTheFormOfItsParameter)
{
    // Data is little-endian: -2 as four bytes with a mode byte of 0, and 1 as the float
    // 0x3F800000.
    EXPECT_THAT(write(ParId::startAbsolute, -2).data, ElementsAre(0xFE, 0xFF, 0xFF, 0xFF, 0));
    EXPECT_THAT(write(ParId::halt, 1).data, ElementsAre(0, 0, 0x80, 0x3F));
    EXPECT_THAT(write(ParId::quickstop).data, IsEmpty());
    EXPECT_THAT(testing::PrintToString(write(ParId::startHoming, Value::of(i32{-7}, u8{5}))),
                testing::MatchesRegex("167 .* := -7, 5, 0"));
}

} // namespace
} // namespace vrd7::host
