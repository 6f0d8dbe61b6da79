// MC_QV_TouchProbe against the drive model's LATCH and BIT instances.
#include "mc_library/core/resources/drive_fb.h"
#include "tests/mc_library/drive_fb_apps/fixture.h"

#include <cmath>

namespace vrd7::host {
namespace {

using testing::AllOf;
using testing::Gt;
using testing::IsSupersetOf;

namespace Mode {
constexpr u16 noWindow = 0x0004;
constexpr u16 keepWindow = 0x0040;
constexpr u16 axisPeriod = 0x4000;
constexpr u16 trackInterval = 0x8000;
// A mode of the LATCH's own in which it latches within its window; in mode 0 it is off.
constexpr u16 latching = 0x0001;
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
                                          .Window2 = 1000,
                                          .Mode = Mode::latching};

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
        if (probed == ParId::actualPosition || probed == ParId::positionVirtual)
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
    const Write setUp[] = {write(ParId::createInstance, latchCreate), latchWrite(ParId::latchMode, 0),
                           latchWrite(ParId::latchErrorCount, 0),     latchWrite(ParId::latchStatusCount, 0),
                           latchWrite(ParId::latchInput, 111),        latchWrite(ParId::latchTriggerInput, 463),
                           latchWrite(ParId::latchDelayTime, 25),     latchWrite(ParId::latchTriggerType, 1),
                           latchWrite(ParId::latchWindow1, 5),        latchWrite(ParId::latchWindow2, 6),
                           latchWrite(ParId::latchInterval, 360 - 3), latchWrite(ParId::latchElongation, 3),
                           latchWrite(ParId::latchResult, 0),         write(ParId::createInstance, bitCreate)};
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

// Half is added to the whole value as it stands, also where a 32-bit float has no room for the half.
TEST_F(QvProbeTest, RoundsLargeValuesWithoutLosingTheHalf)
{
    MC_QV_TouchProbe_typ inputs = byInterval;
    inputs.Interval = 8388609; // 2^23 + 1
    inputs.WindowPosition = 8388611;
    inputs.Window1 = 8388613;
    drive.clearLog();
    enabled(inputs);
    EXPECT_THAT(instanceWrites(),
                IsSupersetOf({latchWrite(ParId::latchInterval, 8388609), latchWrite(ParId::latchWindow1, 8388613),
                              latchWrite(ParId::latchWindowPosition, 8388611)}));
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
    auto& block = enabled({.TriggerParID = ParId::trigger1Status,
                           .LatchParID = ParId::actualPosition,
                           .Window1 = 1,
                           .Window2 = 1,
                           .Mode = Mode::noWindow});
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
                           .Window2 = 10,
                           .Mode = Mode::latching});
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

// What the drive's LATCH is told of the trigger, by the program's event type and widths, or why nothing is sent.
TEST_F(QvProbeTest, TellsTheLatchItsTriggerByTheWidthsOrRefusesThem)
{
    struct Case {
        u8 type;
        f32 minWidth, maxWidth;
        Outcome outcome;
        std::vector<Write> sent; // the event type and the widths that follow it
    };
    const ParId type = firstInstance(ParId::latchTriggerType);
    const ParId minimal = firstInstance(ParId::latchMinWidth);
    const ParId maximal = firstInstance(ParId::latchMaxWidth);
    const Case cases[] = {
        {2, 0, 0, Error::invalidTriggerInput, {}},
        {5, 0, 0, Error::invalidTriggerInput, {}},
        {1, 6, 5, Error::invalidTriggerInput, {}},
        {5, 6, 5, Error::invalidTriggerInput, {}},
        {0, 6, 5, Error::invalidTriggerInput, {}},
        {0, 5, 0, done, {write(type, 4), write(minimal, 5)}},
        {1, 0, 0, done, {write(type, 1)}},
        {0, 0, 0, done, {write(type, 0)}},
        {0, 4.6F, 7.4F, done, {write(type, 2), write(minimal, 5), write(maximal, 7)}},
        {1, 0, 3, done, {write(type, 3), write(minimal, 0), write(maximal, 3)}},
        {5, 1, 3, done, {write(type, 5), write(minimal, 1), write(maximal, 3)}},
        {0, NAN, 0, Error::invalidInput, {}},
        {0, 0, INFINITY, Error::invalidInput, {}},
    };
    auto& block = probe();
    for (const Case& given : cases) {
        SCOPED_TRACE(testing::Message() << int{given.type} << " " << given.minWidth << " " << given.maxWidth);
        block.TriggerEventType = given.type;
        block.MinWidth = given.minWidth;
        block.MaxWidth = given.maxWidth;
        drive.clearLog();
        EXPECT_EQ(machine.trigger(block), given.outcome == done ? busy : given.outcome);
        EXPECT_EQ(machine.await(block, 1s), given.outcome);
        std::vector<Write> sent;
        for (const Write& written : drive.writes())
            if (mc::isAnyOf(written.parId, type, minimal, maximal))
                sent.push_back(written);
        EXPECT_THAT(sent, ElementsAreArray(given.sent));
        machine.release(block);
        EXPECT_EQ(machine.await(block, 1s), idle);
    }
}

// Bad input gives its error and nothing else: no list, claim or lock.
TEST_F(QvProbeTest, RefusesBadInputBeforeItClaimsOrSendsAnything)
{
    struct Case {
        const char* what;
        MC_QV_TouchProbe_typ inputs;
        Error error;
    };
    const auto with = [](auto change) {
        MC_QV_TouchProbe_typ inputs = byInterval;
        change(inputs);
        return inputs;
    };
    const Case cases[] = {
        {"no interval", with([](auto& i) { i.Interval = 0.3F; }), Error::noPeriod},
        {"an interval below 0", with([](auto& i) { i.Interval = -1.6F; }), Error::invalidInput},
        {"an interval that rounds to 0", with([](auto& i) { i.Interval = -0.6F; }), Error::noPeriod},
        {"a negative interval without window", with([](auto& i) { i.Interval = -5, i.Mode = Mode::noWindow; }),
         Error::invalidInput},
        {"an interval beyond 32 bits", with([](auto& i) { i.Interval = 3e9F; }), Error::invalidInput},
        {"an interval and elongation beyond 32 bits",
         with([](auto& i) { i.Interval = 2e9F, i.IntervalElongation = 2e9F; }), Error::invalidInput},
        {"a window position that is not finite", with([](auto& i) { i.WindowPosition = NAN; }), Error::invalidInput},
        {"a window that is not finite", with([](auto& i) { i.Window2 = -INFINITY; }), Error::invalidInput},
        {"an elongation that is not finite", with([](auto& i) { i.IntervalElongation = NAN; }), Error::invalidInput},
        {"the axis' period on an axis without", with([](auto& i) { i.Mode = Mode::axisPeriod; }), Error::noPeriod},
        {"a trigger event type 2", with([](auto& i) { i.TriggerEventType = 2; }), Error::invalidTriggerInput},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.what);
        auto& block = probe(given.inputs);
        drive.clearLog();
        EXPECT_EQ(machine.trigger(block), given.error);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        EXPECT_EQ(block.owner_tag, 0);
        EXPECT_EQ(mc::SelectZknResource(recordOf(axis), mc::ZknType::latch)->used, 0);
        machine.release(block);
        EXPECT_EQ(machine.await(block, 1s), idle);
    }
}

// The grid of the latched value starts where its start value lies, the remainder taking the sign of the value, and
// wraps as the values of the drive do.
TEST_F(QvProbeTest, PlacesTheGridAtTheStartValueAndFollowsItAcrossTheWrap)
{
    probed = anyValue;
    struct Case {
        i32 start, window; // the start value, and the window position that the enabling writes
        i32 latched;
        f32 recorded;
    };
    // The grid lies 10 apart; the window position is 3 within its interval.
    const Case cases[] = {
        {-5, 3, 12, 2},                                   // base 0
        {-15, -17, -12, 8},                               // base -20
        {25, 23, 39, 9},                                  // base 20
        {INT32_MIN + 5, INT32_MIN + 1, INT32_MIN + 7, 9}, // base INT32_MIN - 7, which wraps to INT32_MAX - 1
        {INT32_MAX - 5, INT32_MAX - 4, INT32_MIN + 1, 9}, // base INT32_MAX - 7; the result lies past the wrap
    };
    auto& block = probe({.TriggerParID = ParId::trigger1Status,
                         .LatchParID = anyValue,
                         .Interval = 10,
                         .WindowPosition = 3,
                         .Window1 = 100,
                         .Window2 = 100,
                         .Mode = Mode::latching});
    for (const Case& given : cases) {
        SCOPED_TRACE(given.start);
        latchNext(given.start);
        drive.clearLog();
        enable(block);
        EXPECT_THAT(drive.writes(), Contains(latchWrite(ParId::latchWindowPosition, given.window)));
        pulseAt(given.latched);
        EXPECT_EQ(block.ValidCount, 1U);
        EXPECT_EQ(block.LatchedValue, given.latched);
        EXPECT_FLOAT_EQ(block.RecordedValue, given.recorded);
        machine.release(block);
        expectIdleWithoutLocks(block);
    }
}

TEST_F(QvProbeTest, AResultTooFarFromItsIntervalCannotBeReported)
{
    probed = anyValue;
    latchNext(0);
    auto& block = enabled(
        {.TriggerParID = ParId::trigger1Status, .LatchParID = anyValue, .Interval = 10, .Mode = Mode::noWindow});
    pulseAt(0x3FFFFFFF);
    EXPECT_EQ(block.ValidCount, 1U);
    EXPECT_FLOAT_EQ(block.RecordedValue, 3);
    pulseAt(wrappingAdd(0x40000006, 0x40000000)); // 10 on from 0x3FFFFFFF - 3 is the base now
    EXPECT_EQ(outcomeOf(block), Error::outputNotCalculable);
    EXPECT_EQ(block.ValidCount, 0U);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    machine.release(block);
    EXPECT_EQ(machine.await(block, 1s), idle);
}

TEST_F(QvProbeTest, FollowsANewIntervalWithOneListAndKeepsTheGrid)
{
    MC_QV_TouchProbe_typ inputs = byInterval;
    inputs.Interval = 100;
    inputs.IntervalElongation = 1;
    inputs.Mode = Mode::trackInterval | Mode::latching;
    auto& block = enabled(inputs);
    pulseAt(130); // the grid: 0, then 200
    EXPECT_FLOAT_EQ(block.RecordedValue, 30);
    drive.clearLog();
    block.Interval = 200;
    machine.runFor(50ms);
    EXPECT_THAT(instanceWrites(), ElementsAre(latchWrite(ParId::latchInterval, 201)));
    pulseAt(450);
    EXPECT_FLOAT_EQ(block.RecordedValue, 50);

    block.Interval = -2; // -1.5, cut toward zero
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(block), Error::invalidInput);
    EXPECT_THAT(heldLocks(axis), IsEmpty());

    // Without tracking, a new interval is not taken.
    machine.release(block);
    inputs.Mode = Mode::latching;
    auto& fixed = enabled(inputs);
    drive.clearLog();
    fixed.Interval = 200;
    machine.runFor(50ms);
    EXPECT_THAT(instanceWrites(), IsEmpty());
}

// An interval that rounds to 0 is none, which a probe with window cannot have: while it is followed it is refused as
// at the start, and the LATCH keeps the interval and the window that it has.
TEST_F(QvProbeTest, AFollowedIntervalThatRoundsTo0IsRefusedAndTheLatchKeepsItsOwn)
{
    MC_QV_TouchProbe_typ inputs = byInterval;
    inputs.Interval = 100;
    inputs.IntervalElongation = 1;
    inputs.Mode = Mode::trackInterval | Mode::latching;
    auto& block = probe(inputs);
    for (const f32 none : {0.3F, -0.6F}) {
        SCOPED_TRACE(none);
        block.Interval = 100;
        enable(block);
        drive.clearLog();
        block.Interval = none;
        machine.runCycles(2);
        EXPECT_EQ(outcomeOf(block), Error::noPeriod);
        EXPECT_THAT(instanceWrites(), IsEmpty());
        EXPECT_EQ(drive.value(firstInstance(ParId::latchInterval)).as<i32>(), 101);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(block);
        expectIdleWithoutLocks(block);
    }
}

TEST_F(QvProbeTest, EnableFallingWhileMeasuringEndsAtOnceAndLeavesTheLatchLatching)
{
    auto& block = enabled();
    pulseAt(400);
    ASSERT_EQ(block.ValidCount, 1U);
    drive.clearLog();
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(block.ValidCount, 0U);
    EXPECT_EQ(block.LatchedValue, 0);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    EXPECT_THAT(drive.writes(), IsEmpty());
    pulseAt(500);
    EXPECT_EQ(drive.value(firstInstance(ParId::latchResult)).as<i32>(), 500);
}

// Enabled again, the block must not take the counters from before its set-up list zeroed them for new ones, however
// slowly the cyclic values come. The instances exist: only the set-up goes out again.
TEST_F(QvProbeTest, EnabledAgainItCountsOnlyTheNewResults)
{
    auto& block = enabled();
    pulseAt(400);
    pulseAt(800);
    ASSERT_EQ(block.ValidCount, 2U);
    machine.release(block);
    slowCyclicData();
    drive.clearLog();
    enable(block);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), IsEmpty());
    EXPECT_THAT(drive.writes(), Contains(latchWrite(ParId::latchStatusCount, 0)));
    machine.runFor(300ms);
    EXPECT_EQ(block.ValidCount, 0U);
    EXPECT_EQ(block.LatchedValue, 0);
    pulseAt(1130);
    machine.runFor(100ms);
    EXPECT_EQ(block.ValidCount, 1U);
    EXPECT_EQ(block.LatchedValue, 1130);
}

// Each instance has a LATCH and a BIT of its own, and its own counts.
TEST_F(QvProbeTest, TwoProbesOnOneAxisHaveTheirOwnInstances)
{
    auto& first = enabled();
    MC_QV_TouchProbe_typ inputs = byInterval;
    inputs.TriggerParID = ParId::trigger2Status;
    auto& second = enabled(inputs);
    EXPECT_EQ(second.latch_instance, 6);
    EXPECT_EQ(second.bit_instance, 6);
    pulseAt(400);
    latchNext(405);
    drive.setInput(StatusBit::trigger2, true);
    machine.runCycles(2);
    drive.setInput(StatusBit::trigger2, false);
    pulseAt(410);
    EXPECT_EQ(first.ValidCount, 2U);
    EXPECT_EQ(second.ValidCount, 1U);
    EXPECT_EQ(second.LatchedValue, 405);
    EXPECT_EQ(first.LatchedValue, 410);
}

// A restart of the drive loses its instances: the next enabling claims and creates them anew.
TEST_F(QvProbeTest, AfterARestartOfTheDriveItClaimsAndCreatesItsInstancesAnew)
{
    auto& block = enabled();
    machine.release(block);
    drive.powerCycle();
    machine.runUntil([this] { return axis.network.init == 0; }, 1s);
    ASSERT_TRUE(machine.runUntil([this] { return axis.network.init != 0; }, 120s));
    machine.power(axis).Enable = false;
    machine.runCycles(2);
    ASSERT_EQ(machine.reset(axis), done);
    machine.readyAxis();
    drive.clearLog();
    enable(block);
    EXPECT_THAT(drive.writesOf(ParId::createInstance),
                ElementsAre(write(ParId::createInstance, latchCreate), write(ParId::createInstance, bitCreate)));
    pulseAt(400);
    EXPECT_EQ(block.ValidCount, 1U);
    EXPECT_FLOAT_EQ(block.RecordedValue, 40);
}

// The channel has eight LATCHes: a ninth probe gets none, and sends nothing.
TEST_F(QvProbeTest, ANinthProbeOnAChannelGetsNoLatch)
{
    for (int probes = 0; probes < 8; ++probes)
        enabled();
    auto& ninth = probe();
    drive.clearLog();
    EXPECT_EQ(machine.execute(ninth, 1s), Error::zknTypeNotAvailable);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// Leaves by Enable falling at every moment of its start, and afterwards runs as though nothing had happened.
TEST_F(QvProbeTest, EnableFallingAtAnyMomentOfTheStartLeavesNoLock)
{
    auto& block = probe();
    for (u32 cycles = 0; !block.Valid && !testing::Test::HasFailure(); ++cycles) {
        SCOPED_TRACE(cycles);
        machine.trigger(block);
        machine.runCycles(cycles);
        const bool measured = block.Valid;
        machine.release(block);
        expectIdleWithoutLocks(block);
        enable(block);
        pulseAt(400 + static_cast<i32>(cycles));
        EXPECT_EQ(block.ValidCount, 1U);
        EXPECT_FLOAT_EQ(block.RecordedValue, static_cast<f32>(40 + cycles));
        machine.release(block);
        if (measured)
            break;
    }
}

// From the set-up list on, the LATCH is off until the enabling list gives it its mode: an event in between is none of
// the block's results.
TEST_F(QvProbeTest, AnEventBeforeTheEnablingIsNoResult)
{
    auto& block = probe();
    machine.trigger(block);
    ASSERT_TRUE(machine.runUntil([&] { return block.step == 6 || block.step == 10; }, 1s));
    Ticket setup = Ticket::none; // holds the parameter list, so that the enabling waits
    ASSERT_TRUE(recordOf(axis)->setup_sema.take(setup));
    pulseAt(400);
    EXPECT_EQ(drive.value(firstInstance(ParId::latchStatusCount)).as<u8>(), 0);
    recordOf(axis)->setup_sema.release(setup);
    ASSERT_TRUE(machine.runUntil([&] { return block.Valid || block.Error; }, 1s));
    machine.runFor(100ms);
    EXPECT_EQ(block.ValidCount, 0U);
    EXPECT_EQ(block.LatchedValue, 0);
    pulseAt(730);
    EXPECT_EQ(block.ValidCount, 1U);
    EXPECT_EQ(block.LatchedValue, 730);
}

// Enable falling ends the start also while the axis waits for its initialisation.
TEST_F(QvProbeTest, EnableFallingWhileTheAxisInitialisesEndsTheStart)
{
    drive.unplug();
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init == 0; }, 1s));
    drive.plugIn();
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    machine.takeErrorRecords(axis);
    ASSERT_FALSE(recordOf(axis)->init_done);
    auto& block = probe();
    EXPECT_EQ(machine.trigger(block), busy);
    ASSERT_FALSE(recordOf(axis)->init_done);
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_FALSE(block.Error);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
}

TEST_F(QvProbeTest, ALostDriveEndsTheProbeWithoutALock)
{
    for (u32 cycles : {0U, 3U, 6U, 60U}) {
        SCOPED_TRACE(cycles);
        auto& block = probe();
        machine.trigger(block);
        machine.runCycles(cycles);
        drive.unplug();
        machine.runUntil([&] { return block.Error; }, 1s);
        EXPECT_EQ(outcomeOf(block), Error::communicationLost);
        EXPECT_FALSE(block.Valid);
        EXPECT_EQ(block.ValidCount, 0U);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(block);
        EXPECT_EQ(machine.await(block, 1s), idle);
        drive.plugIn();
        ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
        machine.takeErrorRecords(axis);
        ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    }
}

// Each failure of the drive ends the probe with its error and no lock held.
TEST_F(QvProbeTest, AFailingDriveEndsTheProbeWithoutALock)
{
    struct Case {
        const char* what;
        ParId refused;
        Error error;
    };
    auto& block = probe();
    for (const Case& given : {Case{"the set-up", firstInstance(ParId::latchDelayTime), Error::invalidInput},
                              Case{"the start value", ParId::actualPosition, Error::invalidInput},
                              Case{"the enabling", firstInstance(ParId::latchWindowPosition), Error::invalidInput}}) {
        SCOPED_TRACE(given.what);
        drive.refuse(given.refused);
        machine.trigger(block);
        EXPECT_EQ(machine.await(block, 1s), given.error);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(block);
        drive.behave();
        EXPECT_EQ(machine.await(block, 1s), idle);
        machine.takeErrorRecords(axis);
    }
}

// In axis-period mode the interval is the axis' period, and the grid starts at the period in which the axis stands.
struct QvProbePeriodTest : QvProbeTest, testing::WithParamInterface<NcObjectType> {
    QvProbePeriodTest() : QvProbeTest{periodicAxis(GetParam())}
    {
        probed = GetParam() == ncAXIS ? ParId::actualPosition : ParId::positionVirtual;
    }

    MC_QV_TouchProbe_typ byPeriod(u16 mode = Mode::axisPeriod) const
    {
        return {.TriggerParID = ParId::trigger1Status,
                .LatchParID = probed,
                .Window1 = 100,
                .Window2 = 100,
                .Mode = static_cast<u16>(mode | Mode::latching)};
    }

    Outcome givePeriod(u32 period)
    {
        return machine.execute(MC_QV_InitModPos, {.Axis = &axis, .Period = period, .Factor = 10});
    }
};

TEST_P(QvProbePeriodTest, ReducesEachResultToThePeriodOfTheAxis)
{
    auto& block = enabled(byPeriod());
    EXPECT_THAT(instanceWrites(), Contains(latchWrite(ParId::latchInterval, 3600)));
    for (const auto& [latched, recorded] : {std::pair{3650, 50.0F}, {3590, 3590}, {7250, 50}, {-20, 3580}}) {
        SCOPED_TRACE(latched);
        pulseAt(latched);
        EXPECT_EQ(block.LatchedValue, latched);
        EXPECT_FLOAT_EQ(block.RecordedValue, recorded);
    }
    EXPECT_EQ(block.ValidCount, 4U);
}

TEST_P(QvProbePeriodTest, TakesOnlyAPositionOfItsAxis)
{
    const ParId other = GetParam() == ncAXIS ? ParId::positionVirtual : ParId::actualPosition;
    for (const ParId latched : {other, ParId::simulationCommand}) {
        MC_QV_TouchProbe_typ inputs = byPeriod();
        inputs.LatchParID = latched;
        drive.clearLog();
        EXPECT_EQ(machine.execute(probe(inputs)), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
    }
    // Without window there is no period to follow, and any parameter will do.
    MC_QV_TouchProbe_typ inputs = byPeriod(Mode::axisPeriod | Mode::noWindow);
    inputs.LatchParID = other;
    auto& block = probe(inputs);
    EXPECT_EQ(machine.trigger(block), busy);
    machine.release(block);
    expectIdleWithoutLocks(block);
}

TEST_P(QvProbePeriodTest, FollowsANewPeriodOfTheAxis)
{
    auto& block = enabled(byPeriod(Mode::axisPeriod | Mode::trackInterval));
    pulseAt(3650);
    EXPECT_FLOAT_EQ(block.RecordedValue, 50);
    drive.clearLog();
    ASSERT_EQ(givePeriod(7200), done);
    machine.runFor(50ms);
    EXPECT_THAT(instanceWrites(), Contains(latchWrite(ParId::latchInterval, 7200)));
    pulseAt(7150); // from the start of the new period in which the axis stood, 0; within the window before 7200
    EXPECT_FLOAT_EQ(block.RecordedValue, 7150);
    ASSERT_EQ(givePeriod(0), done);
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(block), Error::noPeriod);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// A period that the probe is shown within its own calls, in place of the axis' own: the axis' bookkeeping never holds
// one from 2^31 on, since the configuration and MC_QV_InitModPos refuse it.
struct ShownPeriod {
    u32* own = nullptr;
    std::optional<u32> shown;
};
ShownPeriod shownPeriod;

void probeShownPeriod(MC_QV_TouchProbe_typ* instance)
{
    if (!shownPeriod.shown)
        return MC_QV_TouchProbe(instance);
    const u32 own = std::exchange(*shownPeriod.own, *shownPeriod.shown);
    MC_QV_TouchProbe(instance);
    *shownPeriod.own = own;
}

// A period from 2^31 on is negative as a distance in 32 bits: the probe refuses it at the start and while it follows
// the period, and the LATCH keeps the interval in force.
TEST_P(QvProbePeriodTest, RefusesAPeriodBeyondThe32BitDistances)
{
    shownPeriod = {&recordOf(axis)->modulo.period};
    MC_QV_TouchProbe_typ inputs = byPeriod(Mode::axisPeriod | Mode::trackInterval);
    inputs.Axis = &axis;
    auto& block = machine.block(probeShownPeriod, inputs);
    for (const u32 beyond : {0x80000000U, 0xFFFFF1F0U}) {
        SCOPED_TRACE(beyond);
        shownPeriod.shown = beyond;
        drive.clearLog();
        EXPECT_EQ(machine.trigger(block), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(block);
        expectIdleWithoutLocks(block);

        shownPeriod.shown.reset();
        enable(block);
        drive.clearLog();
        shownPeriod.shown = beyond;
        machine.runCycles(2);
        EXPECT_EQ(outcomeOf(block), Error::invalidInput);
        EXPECT_THAT(instanceWrites(), IsEmpty());
        EXPECT_EQ(drive.value(firstInstance(ParId::latchInterval)).as<i32>(), 3600);
        shownPeriod.shown.reset();
        machine.release(block);
        expectIdleWithoutLocks(block);
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, QvProbePeriodTest, testing::Values(ncAXIS, ncV_AXIS),
                         [](const auto& axisType) { return axisType.param == ncAXIS ? "Real" : "Virtual"; });

} // namespace
} // namespace vrd7::host
