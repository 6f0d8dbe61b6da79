// MC_QV_TouchProbe against the drive model's LATCH and BIT instances.
#include "tests/mc_library/drive_fb_apps/fixture.h"

#include <cmath>

namespace vrd7::host {
namespace {

using testing::AllOf;
using testing::Gt;

namespace Mode {
constexpr u16 noWindow = 0x0004;
constexpr u16 keepWindow = 0x0040;
constexpr u16 axisPeriod = 0x4000;
constexpr u16 trackInterval = 0x8000;
} // namespace Mode

// The first LATCH and BIT of a channel are those in slot 7.
Write latchWrite(ParId parameter, f64 value)
{
    return write(firstInstance(parameter), value);
}

constexpr u16 latchCreate = 0x9E07;
constexpr u16 bitCreate = 0xAA07;

// A parameter of the drive that is plain storage, so that a test can give it any value to latch.
constexpr ParId anyValue = ParId::swEndPos;

// Latches the actual position at the rising edge of trigger 1, and reduces it to 360 drive units.
constexpr MC_QV_TouchProbe_typ byInterval{.TriggerParID = ParId::trigger1Status,
                                          .LatchParID = ParId::actualPosition,
                                          .Interval = 360,
                                          .Window1 = 1000,
                                          .Window2 = 1000};

struct QvProbeTest : AxisTest {
    explicit QvProbeTest(MachineDescription description = linearAxis()) : AxisTest{std::move(description)} {}

    MC_QV_TouchProbe_typ& probe(MC_QV_TouchProbe_typ inputs = byInterval)
    {
        inputs.Axis = &axis;
        return machine.block(MC_QV_TouchProbe, inputs);
    }

    // Until it measures.
    void enable(MC_QV_TouchProbe_typ& block)
    {
        machine.trigger(block);
        ASSERT_TRUE(machine.runUntil([&] { return block.Valid || block.Error; }, 1s)) << drive.logText();
        ASSERT_EQ(outcomeOf(block), done);
    }

    MC_QV_TouchProbe_typ& enabled(MC_QV_TouchProbe_typ inputs = byInterval)
    {
        auto& block = probe(inputs);
        enable(block);
        return block;
    }

    // The value that the next event latches.
    void latchNext(i32 value)
    {
        if (probed == ParId::actualPosition)
            driveAxis().displace(value - driveAxis().position());
        else
            drive.setValue(probed, value);
    }

    void edge(bool level)
    {
        drive.setInput(StatusBit::trigger1, level);
        machine.runCycles(1);
    }

    // An event at the value, and time for the block to take it over.
    void pulseAt(i32 value)
    {
        latchNext(value);
        machine.runCycles(2);
        edge(true);
        edge(false);
        machine.runCycles(20);
    }

    // The block sees the counters move only in every 20th cycle, so that several events come between two looks.
    void slowCyclicData() { recordOf(axis).channel().cyclic.divider = 20; }

    std::vector<Write> instanceWrites() const
    {
        std::vector<Write> writes;
        for (const Write& written : drive.writes())
            if (isReserved(written.parId) || written.parId == ParId::createInstance)
                writes.push_back(written);
        return writes;
    }

    void expectIdleWithoutLocks(MC_QV_TouchProbe_typ& block)
    {
        EXPECT_EQ(machine.await(block, 1s), idle);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }

    ParId probed = ParId::actualPosition;
};

TEST_F(QvProbeTest, SetsUpItsLatchAndTheBitThatPacksTheLatchsCounters)
{
    drive.clearLog();
    auto& block = enabled({.TriggerParID = ParId::trigger1Status,
                           .LatchParID = ParId::actualPosition,
                           .TriggerEventType = 1,
                           .DelayTime = 25,
                           .Interval = 359.6F,
                           .IntervalElongation = -2.5F,
                           .WindowPosition = 10.4F,
                           .Window1 = 5,
                           .Window2 = 6,
                           .Mode = Mode::trackInterval | 0x0100});
    const std::vector<Write> writes = instanceWrites();
    const Write setUp[] = {write(ParId::createInstance, latchCreate),
                           latchWrite(ParId::latchMode, 0),
                           latchWrite(ParId::latchErrorCount, 0),
                           latchWrite(ParId::latchStatusCount, 0),
                           latchWrite(ParId::latchInput, 111),
                           latchWrite(ParId::latchTriggerInput, 463),
                           latchWrite(ParId::latchDelayTime, 25),
                           latchWrite(ParId::latchTriggerType, 1),
                           latchWrite(ParId::latchWindow1, 5),
                           latchWrite(ParId::latchWindow2, 6),
                           latchWrite(ParId::latchInterval, 360 - 3),
                           latchWrite(ParId::latchElongation, 3),
                           latchWrite(ParId::latchResult, 0),
                           write(ParId::createInstance, bitCreate)};
    ASSERT_GT(writes.size(), std::size(setUp));
    EXPECT_THAT(std::vector(writes.begin(), writes.begin() + std::size(setUp)), ElementsAreArray(setUp));
    // The BIT's own entries lie between its create entry and the cyclic read; the enabling list ends it all.
    EXPECT_THAT(writes, Contains(write(firstInstance(ParId::bitInput1), 0x9E7F)));
    EXPECT_THAT(writes, Contains(write(firstInstance(ParId::bitInput2), 0x9E97)));
    EXPECT_THAT(std::vector(writes.end() - 2, writes.end()),
                ElementsAre(latchWrite(ParId::latchWindowPosition, 10), latchWrite(ParId::latchMode, 0x0100)));
    EXPECT_TRUE(block.Valid);
    EXPECT_TRUE(block.Busy);
}


TEST_F(QvProbeTest, ReportsEachResultOnceWithinItsInterval)
{
    auto& block = enabled();
    EXPECT_EQ(block.ValidCount, 0U);
    struct Case {
        i32 latched;
        f32 recorded; // from the start of the interval after the last result
    };
    // The grid starts at 0, where the axis stood: the first result lies in the second interval, 400 - 360.
    for (const Case& given : {Case{400, 40}, Case{730, 10}, Case{700, 340}, Case{-10, 350}}) {
        SCOPED_TRACE(given.latched);
        const u32 before = block.ValidCount;
        pulseAt(given.latched);
        EXPECT_EQ(block.ValidCount, before + 1);
        EXPECT_EQ(block.LatchedValue, given.latched);
        EXPECT_FLOAT_EQ(block.RecordedValue, given.recorded);
        machine.runFor(100ms);
        EXPECT_EQ(block.ValidCount, before + 1);
    }
    // The drive's difference: the nearest window position, a multiple of 360 from 0, minus the result.
    EXPECT_FLOAT_EQ(block.WindowDifference, 10);
    EXPECT_EQ(block.MissedCount, 0U);
}

TEST_F(QvProbeTest, WithoutWindowNeedsNoIntervalAndReportsTheResultItself)
{
    auto& block = enabled({.TriggerParID = ParId::trigger1Status, .LatchParID = ParId::actualPosition,
                           .Window1 = 1, .Window2 = 1, .Mode = Mode::noWindow});
    for (const std::vector<Write>& writes = instanceWrites(); const Write& written : writes)
        EXPECT_THAT(written.parId, AllOf(testing::Ne(firstInstance(ParId::latchWindow1)),
                                         testing::Ne(firstInstance(ParId::latchInterval))));
    pulseAt(-4321);
    EXPECT_EQ(block.ValidCount, 1U);
    EXPECT_EQ(block.LatchedValue, -4321);
    EXPECT_FLOAT_EQ(block.RecordedValue, -4321);
}

// Between two reads of the result the drive may latch again: each read gives the latest result, until the block has
// counted all.
TEST_F(QvProbeTest, TakesTheLatestResultOnceForEachEventThatCameBetweenTwoReads)
{
    auto& block = enabled();
    Ticket setup = Ticket::none; // a setup run holds the parameter list, so that the block cannot read
    ASSERT_TRUE(recordOf(axis)->setup_sema.take(setup));
    for (const i32 value : {100, 150}) {
        latchNext(value);
        edge(true);
        edge(false);
    }
    machine.runCycles(20);
    EXPECT_EQ(block.ValidCount, 0U);
    recordOf(axis)->setup_sema.release(setup);
    std::vector<std::pair<u32, i32>> seen;
    for (int cycle = 0; cycle < 40; ++cycle) {
        if (seen.empty() || seen.back().first != block.ValidCount)
            seen.emplace_back(block.ValidCount, block.LatchedValue);
        machine.runCycles(1);
    }
    EXPECT_THAT(seen, ElementsAre(std::pair{0U, 0}, std::pair{1U, 150}, std::pair{2U, 150}));
}

TEST_F(QvProbeTest, CountsTheEventsOutsideTheWindowAsMissed)
{
    auto& block = enabled({.TriggerParID = ParId::trigger1Status,
                           .LatchParID = ParId::actualPosition,
                           .Interval = 360,
                           .WindowPosition = 100,
                           .Window1 = 10,
                           .Window2 = 10});
    std::vector<u32> missed;
    slowCyclicData();
    machine.runCycles(1);
    latchNext(200);
    for (int event = 0; event < 3; ++event) {
        edge(true);
        edge(false);
    }
    for (int cycle = 0; cycle < 60; ++cycle) {
        if (missed.empty() || missed.back() != block.MissedCount)
            missed.push_back(block.MissedCount);
        machine.runCycles(1);
    }
    EXPECT_THAT(missed, ElementsAre(0U, 1U, 2U, 3U));
    recordOf(axis).channel().cyclic.divider = 1;
    pulseAt(360 + 95);
    EXPECT_EQ(block.ValidCount, 1U);
    EXPECT_FLOAT_EQ(block.RecordedValue, 95);
    EXPECT_FLOAT_EQ(block.WindowDifference, 5);
}

} // namespace
} // namespace vrd7::host
