// MC_QV_PowerMeter against the drive model's power meter, its VAR and CMP instances and the cyclic groups.
#include "host/drive/units/power_meter.h"
#include "mc_library/core/cyclic/slots.h"
#include "tests/mc_library/drive_fb_apps/fixture.h"

#include <set>

namespace vrd7::host {
namespace {

// The seven values without the cycle count, which is kept apart because it is read once in each
// group that is used.
constexpr ParId meterValues[] = {ParId::powerMeterCycleTime, ParId::powerMeterMeanActive,   ParId::powerMeterMinActive,
                                 ParId::powerMeterMaxActive, ParId::powerMeterMeanReactive, ParId::powerMeterConsumed,
                                 ParId::powerMeterProduced};

// A drive with a power meter, and the virtual axis of its first channel.
MachineDescription meteringDrive(u8 hardwareType = 5, Attributes attributes = {})
{
    MachineDescription description = drivesWithAxes({{.name = "Axis", .units = 10, .attributes = attributes}});
    // This second axis sits on the same drive, so that a test can have two axes compete for one
    // power meter.
    description.drives[0].axes.push_back({.name = "Virtual", .type = ncV_AXIS, .units = 10});
    description.drives[0].model.hardwareType = hardwareType;
    return description;
}

struct PowerMeterTest : AxisTest {
    explicit PowerMeterTest(MachineDescription description = meteringDrive()) : AxisTest{std::move(description)} {}

    // Direct access to the drive model's meter, for setting what it measures and reading how many
    // intervals it has counted.
    PowerMeter& meter() { return drive.channel().unit<PowerMeter>(); }

    // Without a second argument the block runs on the fixture's axis. The default inputs measure
    // over 100 ms.
    MC_QV_PowerMeter_typ& block(MC_QV_PowerMeter_typ inputs = {.Mode = 1, .IntervalTime = 100},
                                VRD7AXIS_typ* on = nullptr)
    {
        inputs.Axis = on != nullptr ? on : &axis;
        return machine.block(MC_QV_PowerMeter, inputs);
    }

    // Valid, with the values of the next interval that the drive completes.
    void awaitInterval(MC_QV_PowerMeter_typ& meterBlock)
    {
        // The counter is remembered first, so values already on show do not satisfy the wait. A
        // failed assertion here leaves this helper only, and the calling test carries on.
        const u32 counter = meterBlock.CycleCounter;
        ASSERT_TRUE(machine.runUntil([&] { return meterBlock.Valid && meterBlock.CycleCounter != counter; }, 2s))
            << drive.logText();
    }

    void end(MC_QV_PowerMeter_typ& meterBlock)
    {
        machine.release(meterBlock);
        // The block may become idle only after the drive has taken the switch-off, so the drive's
        // mode must be 0 straight afterwards, without further waiting.
        EXPECT_EQ(machine.await(meterBlock, 1s), idle);
        EXPECT_EQ(drive.value(ParId::powerMeterMode).as<u16>(), 0);
    }

    // The groups in which the channel reads 1143, and the number of all power-meter reads.
    std::pair<std::set<u8>, std::size_t> meterReads()
    {
        std::set<u8> groups;
        std::size_t count = 0;
        for (u8 group = 0; group < 8; ++group) {
            for (const mc::CyclReadSlot& slot : mc::readSlotsOf(recordOf(axis), group)) {
                const bool isValue = std::ranges::find(meterValues, slot.par_id) != std::end(meterValues);
                if (slot.par_id == ParId::powerMeterCycleCount)
                    groups.insert(group);
                // Counts values and counter copies alike: seven values in three groups give 7 + 3
                // = 10.
                count += isValue || slot.par_id == ParId::powerMeterCycleCount;
            }
        }
        return {groups, count};
    }

    // Placing a read in the channel and telling the drive of it are separate steps. This counts
    // the second, and clearLog sets it back to 0.
    std::size_t slotsToldToTheDrive() { return drive.writesOf(ParId::cyclicReadParId).size(); }
};

TEST_F(PowerMeterTest, ShowsTheValuesOfEachIntervalFromSeveralGroups)
{
    // Set before the block starts, so the first interval already has these values.
    meter().measurement = {.meanActive = 1500,
                           .minActive = -200,
                           .maxActive = 4000,
                           .meanReactive = 300,
                           .consumed = 12.5F,
                           .produced = 2.25F};
    auto& meterBlock = block();
    machine.trigger(meterBlock);
    awaitInterval(meterBlock);
    EXPECT_EQ(meterBlock.CycleTime, 100);
    EXPECT_EQ(meterBlock.MeanActivePower, 1500);
    EXPECT_EQ(meterBlock.MinActivePower, -200);
    EXPECT_EQ(meterBlock.MaxActivePower, 4000);
    EXPECT_EQ(meterBlock.MeanReactivePower, 300);
    EXPECT_FLOAT_EQ(meterBlock.ConsumedEnergy, 12.5F);
    EXPECT_FLOAT_EQ(meterBlock.ProducedEnergy, 2.25F);
    // Consumed less produced energy: 12.5 - 2.25.
    EXPECT_FLOAT_EQ(meterBlock.NetEnergy, 10.25F);
    EXPECT_EQ(meterBlock.MissedIntervals, 0);
    EXPECT_TRUE(meterBlock.Busy);

    // Over 100 ms, triggered by the level of the block's VAR instance.
    EXPECT_EQ(drive.value(ParId::powerMeterMode).as<u16>(), 1);
    // The block takes milliseconds and the drive microseconds, so 100 becomes 100'000.
    EXPECT_EQ(drive.value(ParId::powerMeterPeriod).as<u32>(), 100'000U);
    EXPECT_EQ(drive.value(ParId::powerMeterTriggerSource).as<ParId>(), firstInstance(ParId::var0I16));
    // Three values a group at most, and a copy of the counter in each group that has one.
    const auto [groups, count] = meterReads();
    // At three values a group, seven values need groups of 3, 3 and 1.
    EXPECT_EQ(groups, (std::set<u8>{0, 1, 2}));
    EXPECT_EQ(count, 7 + groups.size());
    EXPECT_EQ(slotsToldToTheDrive(), count);

    meter().measurement.meanActive = 1600;
    awaitInterval(meterBlock);
    EXPECT_EQ(meterBlock.MeanActivePower, 1600);
    end(meterBlock);
    // When it ends, the block clears its values as well as Valid, so no old measurement stays at
    // its outputs.
    EXPECT_FALSE(meterBlock.Valid);
    EXPECT_EQ(meterBlock.MeanActivePower, 0);
}

// Each value that shows is of the interval whose counter shows with it, although the groups arrive one by one.
TEST_F(PowerMeterTest, ValuesOfDifferentIntervalsNeverShowTogether)
{
    auto& meterBlock = block({.Mode = 1, .IntervalTime = 20});
    machine.trigger(meterBlock);
    int shown = 0;
    for (int cycle = 0; cycle < 600; ++cycle) {
        // The next interval's values, made from its counter.
        const auto next = static_cast<i32>(meter().count() + 1);
        meter().measurement = {.meanActive = 1000 + next, .consumed = static_cast<f32>(next), .produced = 0.5F * next};
        machine.runCycles(1);
        // Cycles without valid values are skipped, which is why the number of cycles that did show
        // values is checked at the end.
        if (!meterBlock.Valid)
            continue;
        const auto counter = static_cast<i32>(meterBlock.CycleCounter);
        ASSERT_EQ(meterBlock.MeanActivePower, 1000 + counter);
        ASSERT_FLOAT_EQ(meterBlock.ConsumedEnergy, static_cast<f32>(counter));
        ASSERT_FLOAT_EQ(meterBlock.ProducedEnergy, 0.5F * counter);
        ++shown;
    }
    // Without this lower bound the test would also pass for a block that hardly ever shows
    // anything.
    EXPECT_GT(shown, 500);
    EXPECT_GT(meterBlock.CycleCounter, 20U);
    end(meterBlock);
}

TEST_F(PowerMeterTest, CountsTheIntervalsThatItMissed)
{
    auto& meterBlock = block();
    machine.trigger(meterBlock);
    awaitInterval(meterBlock);
    awaitInterval(meterBlock);
    const u32 counter = meterBlock.CycleCounter;
    // The counter moves on by 3 at once. One of these intervals is the one that shows next, so 3 -
    // 1 = 2 were missed.
    drive.setValue(ParId::powerMeterCycleCount, counter + 3); // two intervals that the block never saw
    ASSERT_TRUE(machine.runUntil([&] { return meterBlock.CycleCounter == counter + 3; }, 2s));
    EXPECT_EQ(meterBlock.MissedIntervals, 2);
    awaitInterval(meterBlock);
    // A normal step of one adds nothing, and the 2 is kept rather than cleared by the next good
    // interval.
    EXPECT_EQ(meterBlock.MissedIntervals, 2);

    // A switch-on starts the count anew, and with it the missed ones.
    end(meterBlock);
    machine.trigger(meterBlock);
    awaitInterval(meterBlock);
    EXPECT_EQ(meterBlock.CycleCounter, 1U);
    EXPECT_EQ(meterBlock.MissedIntervals, 0);
    end(meterBlock);
}

// The reads stay in the channel, and the next run finds them: it tells the drive of no slot, and shows no value of the
// run before as one of its own.
TEST_F(PowerMeterTest, EnabledAgainItReusesTheReadsAndShowsOnlyNewValues)
{
    auto& meterBlock = block();
    machine.trigger(meterBlock);
    // Five intervals take the counter well past 1, so that a value left over from this run cannot
    // pass for the first one of the next.
    for (int interval = 0; interval < 5; ++interval)
        awaitInterval(meterBlock);
    end(meterBlock);
    const auto placed = meterReads();
    drive.clearLog();

    auto& again = block();
    machine.trigger(again);
    ASSERT_TRUE(machine.runUntil([&] { return again.Valid; }, 2s));
    // The first valid values must belong to the new run's first interval, although the buffer
    // still holds those of the run before.
    EXPECT_EQ(again.CycleCounter, 1U);
    EXPECT_EQ(slotsToldToTheDrive(), 0U);
    // The same groups and the same number of reads: the second run added no slots of its own.
    EXPECT_EQ(meterReads(), placed);
    end(again);
}

TEST_F(PowerMeterTest, WithoutAGroupToSpareTheReadsGoAgainAndNothingIsSent)
{
    // Another block's values fill all groups but one.
    for (u8 group = 0; group < 7; ++group)
        for (u8 index = 0; index < 4; ++index)
            ASSERT_EQ(mc::CycReadPMAlloc(recordOf(axis), ParId::actualTorque, 4, group).error, Error::none);
    const std::size_t before = recordOf(axis).channel().cyclic.read_cnt;
    auto& meterBlock = block();
    machine.trigger(meterBlock);
    EXPECT_EQ(machine.await(meterBlock), Error::cyclicReadFull);
    // Reads that the block had placed before it ran out of groups must be taken out again, or they
    // would use up room that other blocks need.
    EXPECT_EQ(recordOf(axis).channel().cyclic.read_cnt, before);
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(meterBlock);
}

TEST_F(PowerMeterTest, ForeignPowerMeterReadsAreNotTakenForItsOwn)
{
    auto& meterBlock = block();
    ASSERT_EQ(mc::CycReadPMAlloc(recordOf(axis), ParId::powerMeterMeanActive, 4, 0).error, Error::none);
    // The foreign read is in use, not merely reserved, so the block finds a live read of one of
    // its own parameters, in a group without a copy of the counter.
    ASSERT_EQ(mc::CycReadPMValid(recordOf(axis), 0, ParId::powerMeterMeanActive), Error::none);
    machine.trigger(meterBlock);
    EXPECT_EQ(machine.await(meterBlock), Error::cyclicReadFull);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_FALSE(meterBlock.Valid);
}

TEST_F(PowerMeterTest, BadInputGivesItsErrorAndChangesNothing)
{
    // Two modes that do not exist for the block, and one interval time on each outer side of the
    // range. The 20 ms used further up is accepted, while 19 is not.
    const MC_QV_PowerMeter_typ bad[] = {{.Mode = 3, .IntervalTime = 100},
                                        {.Mode = 6, .IntervalTime = 100},
                                        {.Mode = 1, .IntervalTime = 19},
                                        {.Mode = 5, .IntervalTime = 60001}};
    for (const MC_QV_PowerMeter_typ& inputs : bad) {
        SCOPED_TRACE(inputs.Mode);
        auto& meterBlock = block(inputs);
        // The error comes from the call that starts the block, before it has taken a lock, placed
        // a read or sent a write.
        EXPECT_EQ(machine.trigger(meterBlock), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(meterReads().second, 0U);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(meterBlock);
    }
}

// Mode 9 has its own period, and takes no IntervalTime.
TEST_F(PowerMeterTest, ModesOfTheFixedPeriodIgnoreTheIntervalTime)
{
    // The 19 would be refused in mode 1, so getting past the input check shows that it is not
    // looked at here.
    auto& meterBlock = block({.Mode = 9, .IntervalTime = 19});
    machine.trigger(meterBlock);
    ASSERT_TRUE(machine.runUntil([&] { return drive.value(ParId::powerMeterMode).as<u16>() == 1; }, 1s));
    // In microseconds, which makes 600 seconds or ten minutes. No interval can end in the 200 ms
    // that follow, so the block stays busy without valid values.
    EXPECT_EQ(drive.value(ParId::powerMeterPeriod).as<u32>(), 600'000'000U);
    machine.runFor(200ms);
    EXPECT_TRUE(meterBlock.Busy);
    EXPECT_FALSE(meterBlock.Valid);
    end(meterBlock);
}

// Only the set-up: the instance, its link, the period and the mode.
TEST_F(PowerMeterTest, ASetUpModeSendsNoReadsAndShowsNothing)
{
    auto& meterBlock = block({.Mode = 4, .IntervalTime = 50});
    machine.trigger(meterBlock);
    ASSERT_TRUE(machine.runUntil([&] { return drive.value(ParId::powerMeterMode).as<u16>() == 1; }, 1s));
    // The mode is written last, so the meter starts with its trigger source and period already
    // set. The instance is created by its I32 parameter, while the trigger reads an I16 parameter
    // of it.
    EXPECT_THAT(drive.writes(),
                ElementsAre(write(ParId::createInstance, Value::of(firstInstance(ParId::var0I32))),
                            write(ParId::powerMeterTriggerSource, Value::of(firstInstance(ParId::var0I16))),
                            write(ParId::powerMeterPeriod, 50'000), write(ParId::powerMeterMode, 1)));
    machine.runFor(300ms);
    // At 50 ms an interval, the 300 ms leave room for about six. The drive is measuring, then, and
    // it is the block that shows nothing.
    EXPECT_GT(meter().count(), 2);
    EXPECT_FALSE(meterBlock.Valid);
    EXPECT_TRUE(meterBlock.Busy);
    EXPECT_EQ(meterBlock.CycleCounter, 0U);
    end(meterBlock);
}

// Each change of Trigger goes to the VAR instance; the drive ends an interval at each rising edge.
TEST_F(PowerMeterTest, TheSoftwareTriggerEndsEachInterval)
{
    auto& meterBlock = block({.Mode = 2, .IntervalTime = 100});
    machine.trigger(meterBlock);
    ASSERT_TRUE(machine.runUntil([&] { return drive.value(ParId::powerMeterMode).as<u16>() == 2; }, 1s));
    // Three times the IntervalTime passes without an interval, so in this mode time alone does not
    // end one.
    machine.runFor(300ms);
    EXPECT_FALSE(meterBlock.Valid);
    for (u32 interval = 1; interval <= 3; ++interval) {
        meterBlock.Trigger = true;
        ASSERT_TRUE(machine.runUntil([&] { return meterBlock.CycleCounter == interval; }, 1s));
        EXPECT_EQ(drive.value(firstInstance(ParId::var0I16)).as<i16>(), 1);
        meterBlock.Trigger = false;
        // The drive must have seen the 0 before Trigger rises again. Otherwise the level would
        // stay at 1, with no edge to end the next interval.
        ASSERT_TRUE(machine.runUntil([&] { return drive.value(firstInstance(ParId::var0I16)).as<i16>() == 0; }, 1s));
        machine.runFor(50ms);
    }
    EXPECT_TRUE(meterBlock.Valid);
    // The loop waits 50 ms between two triggers, so an interval cannot be shorter than that.
    EXPECT_GE(meterBlock.CycleTime, 50);
    end(meterBlock);
}

// A trigger ParID goes through a CMP instance, whose mode TriggerType chooses; Trigger does nothing then.
TEST_F(PowerMeterTest, ATriggerParIdIsComparedByACmpInstance)
{
    // Pairs of TriggerType and the expected CMP mode: 0 gives mode 4, and 1 gives mode 2.
    for (const auto& [type, mode] : {std::pair{u8{0}, u16{4}}, std::pair{u8{1}, u16{2}}}) {
        auto& meterBlock = block({.Mode = 10, .TriggerParID = ParId::var0I32, .TriggerType = type});
        machine.trigger(meterBlock);
        ASSERT_TRUE(machine.runUntil([&] { return drive.value(ParId::powerMeterMode).as<u16>() == 2; }, 1s));
        const ParId cmp = firstInstance(ParId::cmpMode);
        EXPECT_EQ(drive.value(cmp).as<u16>(), mode);
        EXPECT_EQ(drive.value(firstInstance(ParId::cmpInput)).as<ParId>(), ParId::var0I32);
        // The meter follows the result of the comparison, not the parameter that was passed in.
        EXPECT_EQ(drive.value(ParId::powerMeterTriggerSource).as<ParId>(), firstInstance(ParId::cmpResult));
        drive.clearLog();
        meterBlock.Trigger = true;
        machine.runFor(100ms);
        // With a ParID in use Trigger has no instance to go to, so its change must cause no write
        // at all.
        EXPECT_THAT(drive.writes(), IsEmpty());
        meterBlock.Trigger = false;
        end(meterBlock);
    }
}

TEST_F(PowerMeterTest, OnePowerMeterAChannelUntilTheDriveHasTakenTheSwitchOff)
{
    auto& first = block();
    auto& second = block({.Mode = 1, .IntervalTime = 100}, &machine.initialisedAxis("Virtual"));
    machine.trigger(first);
    awaitInterval(first);
    EXPECT_EQ(machine.execute(second), Error::instanceAlreadyActive);
    machine.release(second);

    // The switch-off is under way: the channel's meter is still the first one's.
    drive.delay(Requests{ParId::powerMeterMode}.once(), 20ms);
    machine.release(first);
    machine.runCycles(2);
    EXPECT_TRUE(first.Busy);
    // Enable of the first block has fallen, but until the drive answers, a second block could have
    // its switch-on undone by the late write. It is therefore still refused.
    EXPECT_EQ(machine.execute(second), Error::instanceAlreadyActive);
    machine.release(second);
    EXPECT_EQ(machine.await(first, 1s), idle);
    EXPECT_EQ(drive.value(ParId::powerMeterMode).as<u16>(), 0);

    // Now that the first block is idle, the same second block gets the meter.
    machine.trigger(second);
    awaitInterval(second);
    end(second);
    EXPECT_THAT(heldLocks(machine.axis("Virtual")), IsEmpty());
}

// The channel's cyclic data run in the task class of 20 ms, so that the three groups take 60 ms, which an interval
// must exceed.
struct SlowCyclicData : PowerMeterTest {
    SlowCyclicData() : PowerMeterTest{meteringDrive(5, {{"PLCopen_CyclicData_TaskClass", "3"}})} {}
};

TEST_F(SlowCyclicData, AnIntervalThatOneRoundOfTheGroupsFillsIsRefusedAfterTheSwitchOff)
{
    // Exactly the 60 ms that one round takes. Equal is not enough, since a group could then be
    // overwritten before the last one has come.
    auto& meterBlock = block({.Mode = 1, .IntervalTime = 60});
    machine.trigger(meterBlock);
    ASSERT_TRUE(machine.runUntil([&] { return meterBlock.Error; }, 2s));
    EXPECT_EQ(outcomeOf(meterBlock), Error::intervalTimeTooSmall);
    // The meter was already running when the interval was found too short, so the block must
    // switch it off before it reports the error.
    EXPECT_EQ(drive.writesOf(ParId::powerMeterMode),
              (std::vector{write(ParId::powerMeterMode, 1), write(ParId::powerMeterMode, 0)}));
    EXPECT_EQ(meterBlock.CycleCounter, 0U);
    machine.release(meterBlock);
    EXPECT_THAT(heldLocks(axis), IsEmpty());

    // One millisecond more than a round is accepted, which fixes the limit from both sides.
    auto& longer = block({.Mode = 1, .IntervalTime = 61});
    machine.trigger(longer);
    awaitInterval(longer);
    EXPECT_EQ(longer.CycleTime, 61);
    end(longer);
}

// The buffer holds the last values of the run before until each group has come anew after the switch-on.
TEST_F(SlowCyclicData, EnabledAgainItShowsNoValueOfTheRunBefore)
{
    auto& meterBlock = block({.Mode = 1, .IntervalTime = 100});
    machine.trigger(meterBlock);
    for (int interval = 0; interval < 4; ++interval)
        awaitInterval(meterBlock);
    end(meterBlock);
    machine.trigger(meterBlock);
    ASSERT_TRUE(machine.runUntil([&] { return meterBlock.Valid; }, 2s));
    // The groups arrive 20 ms apart here, so the old values stay in the buffer for longer. A block
    // that trusted them would show the last counter of the first run instead of 1.
    EXPECT_EQ(meterBlock.CycleCounter, 1U);
    // Comparing the new counter with the one from the run before would count intervals as missed.
    EXPECT_EQ(meterBlock.MissedIntervals, 0);
    end(meterBlock);
}

TEST_F(PowerMeterTest, EnableFallingDuringTheSetUpFreesTheReadsWithoutAnError)
{
    auto& meterBlock = block();
    // A setup run holds the axis, so that no list can go out.
    Ticket setupRun{};
    ASSERT_TRUE(recordOf(axis)->setup_sema.take(setupRun));
    machine.trigger(meterBlock);
    machine.runCycles(3);
    // The reads are placed in the channel before any list goes out, so all ten are there although
    // the drive knows nothing of them.
    EXPECT_EQ(meterReads().second, 10U);
    EXPECT_TRUE(meterBlock.Busy);
    machine.release(meterBlock);
    EXPECT_EQ(machine.await(meterBlock), idle);
    // The drive was never told of these reads, so they are taken out again. After a complete run
    // they stay in place for the next one.
    EXPECT_EQ(meterReads().second, 0U);
    EXPECT_EQ(recordOf(axis).channel().cyclic.read_cnt, 0);
    recordOf(axis)->setup_sema.release(setupRun);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

TEST_F(PowerMeterTest, AFailedSetUpListEndsWithInvalidInput)
{
    auto& meterBlock = block();
    // The refused period comes after the trigger source and before the mode, so the meter never
    // starts.
    drive.refuse(ParId::powerMeterPeriod);
    machine.trigger(meterBlock);
    // The block reports the failed list as invalidInput, not as a transfer error.
    EXPECT_EQ(machine.await(meterBlock), Error::invalidInput);
    EXPECT_FALSE(meterBlock.Valid);
    machine.release(meterBlock);
    // After the error the block still has to come to rest, and the locks are checked when it has.
    EXPECT_EQ(machine.await(meterBlock), idle);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(PowerMeterTest, ALostDriveEndsTheBlock)
{
    auto& meterBlock = block();
    machine.trigger(meterBlock);
    awaitInterval(meterBlock);
    drive.unplug();
    ASSERT_TRUE(machine.runUntil([&] { return meterBlock.Error; }, 2s));
    EXPECT_EQ(outcomeOf(meterBlock), Error::communicationLost);
    // The loss clears the counter along with Valid, so no values from before it are left at the
    // outputs.
    EXPECT_FALSE(meterBlock.Valid);
    EXPECT_EQ(meterBlock.CycleCounter, 0U);
    drive.plugIn();
    machine.release(meterBlock);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// A restarted drive has lost the reads: they are placed and told to the drive anew.
TEST_F(PowerMeterTest, AfterADriveRestartTheReadsArePlacedAnew)
{
    auto& meterBlock = block();
    machine.trigger(meterBlock);
    awaitInterval(meterBlock);
    drive.powerCycle();
    ASSERT_TRUE(machine.runUntil([&] { return meterBlock.Error; }, 2s));
    EXPECT_EQ(outcomeOf(meterBlock), Error::communicationLost);
    machine.release(meterBlock);
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    machine.takeErrorRecords(axis);
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    // From here the log holds the new run alone, so the slots counted below were told to the drive
    // after the restart.
    drive.clearLog();
    machine.trigger(meterBlock);
    awaitInterval(meterBlock);
    EXPECT_EQ(meterBlock.CycleCounter, 1U);
    // Each of the ten reads is told again. If the block relied on the placement from before the
    // restart, this count would be lower.
    EXPECT_EQ(slotsToldToTheDrive(), meterReads().second);
    EXPECT_EQ(meterReads().second, 10U);
    end(meterBlock);
}

struct PowerMeterOnOtherDrives : PowerMeterTest, testing::WithParamInterface<u8> {
    // The parameter is needed while the base class is built. GetParam is static, and the test
    // framework sets the value before it creates the fixture.
    PowerMeterOnOtherDrives() : PowerMeterTest{meteringDrive(GetParam())} {}
};

TEST_P(PowerMeterOnOtherDrives, OnlyThreeHardwareTypesHaveOne)
{
    auto& meterBlock = block();
    machine.trigger(meterBlock);
    if (mc::isAnyOf(GetParam(), 5, 6, 8)) {
        awaitInterval(meterBlock);
        end(meterBlock);
        return;
    }
    // On the other types the block ends with an error before it sends anything, so a drive without
    // a meter gets no write to parameters that it does not have.
    EXPECT_EQ(machine.await(meterBlock), Error::wrongAxisType);
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(meterBlock);
}

// The list mixes the three types that have a meter with 4, 7 and 12, which must be refused.
INSTANTIATE_TEST_SUITE_P(HardwareTypes, PowerMeterOnOtherDrives, testing::Values(4, 5, 6, 7, 8, 12));

} // namespace
} // namespace vrd7::host
