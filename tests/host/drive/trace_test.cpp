#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

class DriveTrace : public DriveBench {
protected:
    static constexpr std::size_t headBytes = 60;
    static constexpr std::size_t rowBytes = 4 + 8; // the position, and a 64-bit float from a memory address

    struct Head {
        u32 rows;
        f32 period;
        u32 firstSampleTime;
        u32 bytesBeforeTrigger;
    };

    DriveTrace()
    {
        boot();
        send(ParId::traceChannelIndex, 0);
        send(ParId::traceChannelSource, toNumber(ParId::actualPosition));
        send(ParId::traceChannelIndex, 1);
        send(ParId::traceDataType, 17);
        send(ParId::traceChannelAddress, 0x1000);
        send(ParId::traceRecordingTime, 0.010);
        send(ParId::traceSamplingTime, 0.002);
    }

    u8 status() { return read(ParId::traceStatus).as<u8>(); }

    static Head headOf(const Buffer& block)
    {
        const Bytes data{block};
        return {load<u32>(data), load<f32>(data.subspan(4)), load<u32>(data.subspan(12)), load<u32>(data.subspan(16))};
    }
    static i32 positionInRow(const Buffer& block, std::size_t row)
    {
        return load<i32>(Bytes{block}.subspan(headBytes + row * rowBytes));
    }
};

TEST_F(DriveTrace, RecordsItsColumnsAtOnceAndKeepsTheDataUntilTheNextStart)
{
    drive.axis().displace(100);
    EXPECT_EQ(status(), 0);
    ASSERT_EQ(send(ParId::traceCommand, 260), 0);
    EXPECT_EQ(status(), 2);
    run(20);
    EXPECT_EQ(status(), 1);
    EXPECT_TRUE(shows(StatusBit::traceTriggered));

    const Buffer block = readBlock(ParId::traceData);
    const Head head = headOf(block);
    EXPECT_EQ(head.rows, 5U);
    EXPECT_FLOAT_EQ(head.period, 0.002F);
    EXPECT_EQ(head.bytesBeforeTrigger, 0U);
    ASSERT_EQ(block.size(), headBytes + head.rows * rowBytes);
    EXPECT_THAT(Bytes{block}.subspan(20, 8), ElementsAre(111, 0, 4, 0, 0xC3, 1, 17, 0));
    EXPECT_THAT(Bytes{block}.subspan(28, 2), ElementsAre(0, 0));
    for (std::size_t row = 0; row < head.rows; ++row) {
        EXPECT_EQ(positionInRow(block, row), 100);
        EXPECT_EQ(load<f64>(Bytes{block}.subspan(headBytes + row * rowBytes + 4)), 0.0);
    }
    EXPECT_EQ(readBlock(ParId::traceData), block);

    // A stop while nothing runs keeps the data; a start forgets it.
    EXPECT_EQ(send(ParId::traceCommand, 261), 0);
    EXPECT_EQ(status(), 1);
    EXPECT_FALSE(shows(StatusBit::traceTriggered));
    send(ParId::traceTriggerEvent, 40);
    send(ParId::traceTriggerThreshold, 1000);
    send(ParId::traceTriggerSource, toNumber(ParId::actualPosition));
    send(ParId::traceCommand, 260);
    run(20);
    EXPECT_EQ(status(), 2);
    EXPECT_EQ(read(ParId::traceData).as<u32>(), 0U);
    send(ParId::traceCommand, 261);
    EXPECT_EQ(status(), 0);
}

TEST_F(DriveTrace, KeepsSamplesFromBeforeATriggerThatIsEntered)
{
    send(ParId::traceDelay, -0.004);
    send(ParId::traceTriggerSource, toNumber(ParId::actualPosition));
    send(ParId::traceTriggerEvent, 44);
    send(ParId::traceTriggerThreshold, 50);
    drive.axis().displace(60); // above from the start, which is no entry
    send(ParId::traceCommand, 280);
    run(10);
    EXPECT_FALSE(shows(StatusBit::traceTriggered));
    drive.axis().displace(-20);
    run(4);
    drive.axis().displace(30);
    run(20);
    EXPECT_EQ(status(), 1);

    const Buffer block = readBlock(ParId::traceData);
    const Head head = headOf(block);
    ASSERT_EQ(head.rows, 5U);
    EXPECT_EQ(head.bytesBeforeTrigger, 2 * rowBytes);
    EXPECT_EQ(positionInRow(block, 1), 40);
    EXPECT_EQ(positionInRow(block, 2), 70);
}

TEST_F(DriveTrace, ANetworkTraceWaitsForTheStartAndTriggerBitsOfTheCyclicRequest)
{
    constexpr u8 startBit = 0x40;
    constexpr u8 triggerBit = 0x80;
    send(ParId::traceCommand, 289);
    run(10);
    EXPECT_EQ(status(), 2);
    EXPECT_FALSE(shows(StatusBit::traceTriggered));
    output[requestCode] |= startBit;
    run();
    EXPECT_TRUE(shows(StatusBit::traceTriggered)); // its own event, which triggers nothing here
    run(10);
    drive.axis().displace(100);
    output[requestCode] |= triggerBit;
    run(20);
    EXPECT_EQ(status(), 1);

    const Buffer block = readBlock(ParId::traceData);
    ASSERT_EQ(headOf(block).rows, 5U);
    EXPECT_EQ(headOf(block).bytesBeforeTrigger, 0U);
    EXPECT_EQ(positionInRow(block, 0), 100);
    send(ParId::traceCommand, 289);
    EXPECT_FALSE(shows(StatusBit::traceTriggered));
}

} // namespace
} // namespace vrd7::host
