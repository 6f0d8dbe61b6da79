// The endless position of an axis, held against how far its shaft has really turned.
#include "tests/mc_library/homing/restarts.h"

namespace vrd7::host {
namespace {

// One axis set-up under test, with the answers worked out by hand. The range is units *
// revolutionRange / revolutions: 1000 / 7 * 16 = 2285.7 gives 2285 for LinearFraction. A row whose
// values disagree with each other tests the wrong limits, so change them together.
struct Mechanics {
    const char* name;
    // 0 stands for a linear axis, whose deviation is then taken as it is and not reduced to a
    // period.
    u32 period;
    EncoderScaling scaling;
    u32 revolutionRange;
    i64 range;     // that the library can use, rounded down
    i64 step;      // the most that the axis moves in a cycle
    i32 tolerance; // a ratio with a fraction is rounded in the drive, in the record and in between
};

// GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName builds the test
// names from it. The names in the parameter tables must therefore be unique and consist of
// letters, digits and underscores.
void PrintTo(const Mechanics& mechanics, std::ostream* out)
{
    *out << mechanics.name;
}

constexpr Mechanics linear{"Linear", 0, {1000, 1, false}, 8, 8000, 900, 0};
constexpr Mechanics smallRanges[] = {
    linear,
    {"LinearInverse", 0, {1000, 1, true}, 8, 8000, 900, 0},
    {"LinearFraction", 0, {1000, 7, false}, 16, 2285, 300, 2},
    {"LinearFractionInverse", 0, {2000, 6, true}, 16, 5333, 700, 2},
    {"Periodic", 3600, {1000, 1, false}, 8, 8000, 900, 0},
    {"PeriodicInverse", 3600, {1000, 1, true}, 8, 8000, 900, 0},
    {"PeriodicFraction", 3600, {2000, 14, false}, 16, 2285, 300, 2},
    {"PeriodicFractionInverse", 3600, {1000, 3, true}, 16, 5333, 700, 2},
};
// Positions wrap at 32 bits here too. The first has a range just below that, the others one that must be cut down.
constexpr Mechanics largeRanges[] = {
    {"PeriodicAlmostTooLarge", 7'200'000, {520'000, 1, false}, 4096, 2'129'920'000, 7'000'000, 1},
    {"PeriodicReduced", 7'200'000, {1 << 20, 1, false}, 4096, 1 << 30, 7'000'000, 0},
    {"PeriodicReducedInverse", 7'200'000, {1 << 21, 3, true}, 4096, 1'431'655'765, 7'000'000, 2},
};

// The lambda holds its own copy of the scaling, so the description stays usable after the
// Mechanics passed in is gone, which matters where a test passes a temporary.
MachineDescription describe(const Mechanics& mechanics)
{
    const auto scale = [scaling = mechanics.scaling](VRD7AXIS_typ& axis) {
        axis.encoder.units = scaling.units;
        axis.encoder.revolutions = scaling.revolutions;
        axis.encoder.count_direction = scaling.countDirection();
    };
    return drivesWithAxes({{.name = "Axis", .period = mechanics.period, .parameters = scale}});
}

// Keeps a second account of the position beside the library's: the simulated encoder's total
// travel, which does not wrap, less the origin noted at homing. The tests move the shaft with or
// without power and then compare the two. The references below are bound to parts of the machine,
// so the machine has to be declared before them.
class Rig {
public:
    static constexpr i32 homePosition = 1234;

    explicit Rig(const Mechanics& chosen, u32 revolution = 3) : mechanics{chosen}, machine{describe(chosen)}
    {
        // The encoder gets its range and its shaft position before the axis is initialised. The
        // registration that follows must succeed even on a record that no homing has filled yet.
        encoder.revolutionRange = mechanics.revolutionRange;
        encoder.setShaft(revolution);
        machine.initialisedAxis();
        EXPECT_EQ(machine.execute(init), done);
    }

    Outcome home()
    {
        // Chosen so that travel less origin equals the home position at this moment: with a travel
        // of 5000 the origin is 3766, and 5000 - 3766 = 1234. The shaft must not turn between this
        // line and the end of the homing.
        origin_ = encoder.travel() - homePosition;
        return machine.execute(homing);
    }

    // The record is registered anew before each restore. If that fails, its outcome is returned
    // and no homing is tried.
    Outcome restore() { return machine.execute(init) == done ? machine.execute(restoring) : outcomeOf(init); }

    // Movement with the power on, split into steps no larger than the axis may move in a cycle, so
    // that the library can follow it.
    void travel(i64 distance)
    {
        travelInSteps(machine, distance, mechanics.step, [this](i32 step) { machine.drive().axis().displace(step); });
    }

    // The encoder turns in the callback, during the outage, so the library sees no intermediate
    // position and must work out the distance afterwards.
    void blackOut(Outage outage, i64 distance)
    {
        machine.blackOut(outage, [this, distance] { encoder.turn(distance); });
    }

    // From the position that the library shows to the true one.
    i64 deviation()
    {
        const i64 error = encoder.travel() - origin_ - recordOf(axis)->modulo.pos_in_period;
        const i64 period = mechanics.period;
        // Brings the error into -period / 2 up to just under period / 2, so that whole periods do
        // not count. With a period of 3600, an error of 3599 gives (3599 + 3600 + 1800) % 3600 -
        // 1800 = -1. Adding the period first is needed because % keeps the sign of a negative
        // error.
        return period == 0 ? error : (error % period + period + period / 2) % period - period / 2;
    }

    testing::AssertionResult restoresTruly()
    {
        // A failed restore is reported by its outcome, since a deviation measured after it would
        // say nothing about the record.
        if (const Outcome outcome = restore(); outcome != done)
            return testing::AssertionFailure() << "the restore gave " << testing::PrintToString(outcome);
        return testing::AssertionResult{std::abs(deviation()) <= mechanics.tolerance} << "off by " << deviation();
    }

    const Mechanics mechanics;
    RestartingMachine machine;
    VRD7AXIS_typ& axis = machine.axis("Axis");
    Encoder& encoder = machine.drive().encoder();
    mc::EndlessRecord& record = machine.controller().make<mc::EndlessRecord>();
    MC_QV_InitEndlessPosition_typ& init =
        machine.volatileBlock(MC_QV_InitEndlessPosition, {.Axis = &axis, .DataAddress = &record});
    MC_Home_typ& homing =
        machine.volatileBlock(MC_Home, {.Axis = &axis, .Position = homePosition, .HomingMode = HomingMode::direct});
    MC_Home_typ& restoring = machine.volatileBlock(MC_Home, {.Axis = &axis, .HomingMode = HomingMode::restore});

private:
    i64 origin_ = 0;
};

using AnyRange = testing::TestWithParam<Mechanics>;
INSTANTIATE_TEST_SUITE_P(Small, AnyRange, testing::ValuesIn(smallRanges), testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(Large, AnyRange, testing::ValuesIn(largeRanges), testing::PrintToStringParamName());

TEST_P(AnyRange, SurvivesRandomTravelAndOutages)
{
    Rig rig{GetParam()};
    const i64 range = rig.mechanics.range;
    // The small ranges are passed many times in a round, the large ones only about once or twice,
    // which keeps the number of cycles down.
    const i64 rangesARound = range < 10'000 ? 12 : 2;
    // The fixed seed makes each run repeat the same travels and outages.
    std::mt19937_64 random{7};
    ASSERT_EQ(rig.home(), done);
    // Half the range is an integer division here, 2285 / 2 = 1142. The comparison allows for float
    // rounding because a value such as 715'827'882 has more digits than an f32 can hold.
    EXPECT_FLOAT_EQ(recordOf(rig.axis)->plcopen.half_encoder_range, static_cast<f32>(range / 2));
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // First far in one direction and then far in the other, so that a lost fraction would add up.
        rig.travel(randomWithin(random, rangesARound * range) + (round < 10 ? 1 : -1) * rangesARound * range / 2);
        ASSERT_LE(std::abs(rig.deviation()), rig.mechanics.tolerance);
        // Kinds 0 to 2 are outages, and 3 restores without one. The turn in the dark stays below
        // half the range, because beyond that its direction is ambiguous: in a range of 8000, 5000
        // forwards ends at the same encoder value as 3000 backwards.
        if (const u64 kind = random() % 4; kind < 3)
            rig.blackOut(static_cast<Outage>(kind), randomWithin(random, range / 2 - 5));
        ASSERT_TRUE(rig.restoresTruly());
        if (round == 20) {
            // Homing again midway moves the origin too, so the remaining rounds also show that a
            // record already in use can be replaced.
            ASSERT_EQ(rig.home(), done);
        }
    }
    EXPECT_THAT(heldLocks(rig.axis), IsEmpty());
}

struct Interruption : testing::TestWithParam<Mechanics> {};
INSTANTIATE_TEST_SUITE_P(Small, Interruption, testing::ValuesIn(smallRanges), testing::PrintToStringParamName());

// The encoder passes the end of its range before each restore, and again while the power is away in the middle of it.
TEST_P(Interruption, InAnyCycleOfARestoreLeavesThePositionTrue)
{
    Rig rig{GetParam(), 0};
    const i64 swing = rig.mechanics.range / 4;
    ASSERT_EQ(rig.home(), done);
    // The shaft starts at revolution 0, so this puts it just below the end of the range. With a
    // range of 8000 it stands at -1000, and each later turn of 2000 leads across the end to +1000
    // or back.
    rig.travel(-swing / 2);
    i64 across = swing;
    for (const Outage outage : {Outage::both, Outage::drive}) {
        // Cuts the restore off one cycle later each time, until it has been finished before the
        // cut three times. That way no cycle of it is skipped, however many it takes.
        for (u32 cycles = 1, cyclesPastDone = 0; cyclesPastDone < 3; ++cycles) {
            SCOPED_TRACE(testing::Message{} << "after " << cycles << " cycles of outage " << raw(outage));
            // Ends the loop if the restore never gets done.
            ASSERT_LT(cycles, 100U);
            for (const bool turnsBack : {false, true}) {
                rig.blackOut(Outage::both, across);
                ASSERT_EQ(rig.machine.execute(rig.init), done);
                rig.machine.trigger(rig.restoring);
                rig.machine.runCycles(cycles - 1);
                // Done is read before the outage that follows, and counted in one of the two
                // passes only, so that a cycle count is not counted twice.
                cyclesPastDone += rig.restoring.Done && turnsBack ? 1 : 0;
                // In the second pass the shaft goes back over the end that it has just crossed, so
                // a half-finished restore may already have noted a wrap that no longer holds.
                rig.blackOut(outage, turnsBack ? -across : 0);
                // A block caught by the outage must not stay busy, even when only the drive lost
                // its power.
                ASSERT_NE(outcomeOf(rig.restoring), busy);
                ASSERT_TRUE(rig.restoresTruly());
                // Keeps the next turn pointing across the end. From -1000, the first pass goes to
                // +1000 and flips the sign; the second goes to -1000 and back to +1000, so the
                // sign stays.
                across = turnsBack ? across : -across;
            }
        }
    }
}

TEST(EndlessPosition, OfARangeBeyond32BitsIsFoundOnEitherSideOfTheWrap)
{
    for (const bool inverse : {false, true}) {
        for (const u32 revolution : {1U, 4094U}) {
            // 3 * 2^20 units times 4096 revolutions is 3 * 2^32, more than 32 bits hold. The range
            // is given as 0 because this test does not read it. Revolutions 1 and 4094 lie close
            // to the two ends.
            Rig rig{{"", 0, {3 << 20, 1, inverse}, 4096, 0, 50'000'000, 0}, revolution};
            rig.encoder.incrementsPerRevolution = 3 << 20;
            // The shaft is placed again after the change of resolution, and both come before the
            // homing that fixes the origin.
            rig.encoder.setShaft(revolution);
            ASSERT_EQ(rig.home(), done);
            // The distances add up to 0 and take the axis to +400 million, -400 million and back,
            // so either starting revolution sees its end of the range crossed. Half of each
            // distance is covered without power.
            for (const i64 distance : {400'000'000, -800'000'000, 400'000'000}) {
                rig.travel(distance / 2);
                rig.blackOut(Outage::both, distance / 2);
                EXPECT_TRUE(rig.restoresTruly()) << inverse << ' ' << revolution << ' ' << distance;
            }
        }
    }
}

TEST(EndlessPosition, FollowsMovesAndLeadsThemToTheSamePlace)
{
    Rig rig{{"", 3600, {1000, 1, false}, 8, 8000, 900, 0}};
    ASSERT_EQ(rig.home(), done);
    const i64 homed = rig.encoder.travel();
    rig.machine.poweredAxis();
    // 50'000 is more than six encoder ranges of 8000 and more than thirteen periods, so wraps of
    // both kinds have to be followed during a commanded move.
    ASSERT_EQ(rig.machine.execute(MC_MoveAdditive, {&rig.axis, 50'000, 1e5, 1e6, 1e6}), done);
    rig.machine.release(rig.machine.power(rig.axis));
    rig.blackOut(Outage::drive, -3000);
    ASSERT_TRUE(rig.restoresTruly());
    rig.machine.poweredAxis();
    ASSERT_EQ(rig.machine.execute(MC_MoveAbsolute, {&rig.axis, Rig::homePosition, 1e5, 1e6, 1e6}), done);
    // The absolute move may end any number of periods away from the first homing, so only the
    // remainder is compared.
    EXPECT_EQ((rig.encoder.travel() - homed) % 3600, 0);
}

TEST(EndlessPosition, IsRepairedFromEitherCopyButNotFromNone)
{
    Rig rig{linear};
    EXPECT_EQ(rig.restore(), Error::permanentMemoryInvalid); // never written
    ASSERT_EQ(rig.home(), done);
    rig.travel(30'000);
    for (mc::EndlessCopy* damaged : {&rig.record.first, &rig.record.second}) {
        const mc::EndlessCopy intact = *damaged;
        // Only one copy is damaged at a time, so the other still has a matching CRC and
        // registration can mend the damaged one from it.
        rig.machine.blackOut(Outage::both, [damaged] { damaged->offset ^= 0x100; });
        ASSERT_EQ(rig.machine.execute(rig.init), done);
        EXPECT_EQ(damaged->offset, intact.offset);
        // This damage comes after registration. The restore has to mend it as well: the second
        // pass spoils the other copy and relies on this one being whole again.
        damaged->enc_phase ^= 0x1000; // the restore looks again
        ASSERT_EQ(rig.machine.execute(rig.restoring), done);
        EXPECT_EQ(rig.deviation(), 0);
    }
    // The copies agree with each other, but their CRCs no longer match, and agreement alone must
    // not be enough.
    rig.machine.blackOut(Outage::both, [&rig] { rig.record.first.offset = rig.record.second.offset = 5; });
    EXPECT_EQ(rig.restore(), Error::permanentMemoryInvalid);
    // One start for the homing and one for each of the two good restores. The refused restores
    // must not have reached the drive.
    EXPECT_THAT(rig.machine.drive().writesOf(ParId::startHoming), testing::SizeIs(3));
}

TEST(EndlessPosition, IsLeftAloneWhenTheEncoderDataAreOfNoUse)
{
    Rig rig{{"", 3600, {3600, 1, false}, 8, 28'800, 900, 0}};
    Drive& drive = rig.machine.drive();
    ASSERT_EQ(rig.home(), done);
    rig.travel(40'000);
    const Buffer good = drive.block(ParId::encoderDataBlock);
    const u32 crc = rig.record.first.crc;
    // Restoring and direct homing must both fail with the same error, and the extra cycles give
    // the library time to touch the record, whose CRC must stay as it was.
    const auto expectRefusal = [&](Error error) {
        EXPECT_EQ(rig.machine.execute(rig.restoring), error);
        EXPECT_EQ(rig.machine.execute(rig.homing), error);
        rig.machine.runCycles(3);
        EXPECT_EQ(stateOf(rig.axis), AxisState::disabled);
        EXPECT_EQ(rig.record.first.crc, crc);
    };
    using mc::EncoderBlock;
    const std::pair<u32 EncoderBlock::*, u32> faults[] = {{&EncoderBlock::ratio_revolutions, 0},
                                                          {&EncoderBlock::increments_per_revolution, 0},
                                                          {&EncoderBlock::revolution_range, 0},
                                                          {&EncoderBlock::revolution_range, 1'000'000},
                                                          {&EncoderBlock::ratio_units, 0xF0000000}};
    for (const auto& [word, value] : faults) {
        // Each fault is put into a fresh copy of the good block, so the faults do not add up.
        auto block = load<EncoderBlock>(good);
        block.*word = value;
        drive.setBlock(ParId::encoderDataBlock, {bytesOf(block).begin(), bytesOf(block).end()});
        expectRefusal(Error::homingNotPossible);
    }
    drive.refuse(ParId::encoderDataBlock);
    expectRefusal(Error::driveError);
    // After 40'000 of travel the position would be 41'234 - 11 * 3600 = 1634, so 1234 is not left
    // over from the travel.
    EXPECT_EQ(recordOf(rig.axis)->modulo.pos_in_period, Rig::homePosition); // it does not stay frozen
    EXPECT_THAT(heldLocks(rig.axis), IsEmpty());
}

TEST(EndlessPosition, ARestoreThatIsStoppedOrStartedOverCountsAWrapOnce)
{
    Rig rig{linear, 0};
    ASSERT_EQ(rig.home(), done);
    auto& stop = rig.machine.block(MC_Stop, {.Axis = &rig.axis});
    rig.machine.poweredAxis();
    for (u32 cycles = 0; cycles < 40; ++cycles) {
        SCOPED_TRACE(cycles);
        rig.machine.trigger(rig.restoring);
        // Starting at revolution 0, the shaft goes to -1000 and back to 0 in turn, so each pass
        // crosses the end of the range. A wrap counted twice would show as an error of 8000.
        rig.encoder.turn(cycles % 2 == 0 ? -1000 : 1000); // the record has just been put on hold
        rig.machine.runCycles(cycles);
        // Passes 0 and 1 of every four stop the restore, 2 and 3 just start it over, so both cases
        // meet both directions of turning.
        if (cycles % 4 < 2) {
            ASSERT_EQ(rig.machine.execute(stop), done);
            rig.machine.release(stop);
        }
        rig.machine.trigger(rig.restoring);
        ASSERT_EQ(rig.machine.await(rig.restoring), done);
        ASSERT_TRUE(rig.restoresTruly());
    }
}

TEST(EndlessPosition, GoesOnFollowingAnAxisThatStaysHomedThroughAFailedRestore)
{
    Rig rig{linear};
    ASSERT_EQ(rig.home(), done);
    rig.machine.poweredAxis();
    auto& stop = rig.machine.block(MC_Stop, {.Axis = &rig.axis});
    rig.machine.trigger(rig.restoring);
    ASSERT_EQ(rig.machine.execute(stop), done);
    ASSERT_EQ(outcomeOf(rig.restoring), aborted);
    rig.machine.release(stop);
    // 50'000 is six ranges of 8000 and 2000 more. If the record were no longer kept up after the
    // aborted restore, those wraps would be lost.
    rig.travel(50'000);
    ASSERT_TRUE(rig.restoresTruly());

    rig.machine.drive().refuse(ParId::encoderDataBlock);
    ASSERT_EQ(rig.restore(), Error::driveError);
    // The drive answers again from here on, but no homing is done: the next restore relies on the
    // travel having been followed since the failure.
    rig.machine.drive().behave();
    rig.travel(50'000);
    ASSERT_TRUE(rig.restoresTruly());
}

TEST(EndlessPosition, OfAnAxisWithoutAnEncoderIsItsLastPosition)
{
    for (const NcObjectType type : {ncV_AXIS, ncAXIS}) {
        RestartingMachine machine{periodicAxis(type)};
        VRD7AXIS_typ& axis = machine.axis("Axis");
        auto& data = machine.controller().make<EndlessPositionData>();
        auto& init = machine.volatileBlock(MC_QV_InitEndlessPosition, {.Axis = &axis, .DataAddress = &data});
        auto& home = machine.volatileBlock(MC_Home, {.Axis = &axis, .HomingMode = HomingMode::restore});
        // Needed after each start of the machine. A failing ASSERT in this lambda leaves only the
        // lambda, not the test.
        const auto start = [&] {
            machine.initialisedAxis();
            machine.drive().overrideStatus(StatusBit::simulation, type == ncAXIS);
            ASSERT_EQ(machine.execute(init), done);
            machine.runCycles(5);
        };
        start();
        MC_Home_typ& first =
            machine.volatileBlock(MC_Home, {.Axis = &axis, .Position = 10, .HomingMode = HomingMode::direct});
        ASSERT_EQ(machine.execute(first), done);
        travelInSteps(machine, 8000, 500, [&](i32 step) { machine.driveAxis("Axis").displace(step); });
        // The encoder turns by 77 during the outage, which must not show in the restored position.
        machine.blackOut(Outage::both, [&] { machine.drive().encoder().turn(77); });
        start();
        // A second restore must give the same position and not add to the first. The axis was at
        // 10 + 8000 = 8010, which is 90 once whole periods worth 7920 are taken off.
        for (int time = 0; time < 2; ++time) {
            EXPECT_EQ(machine.execute(home), done);
            EXPECT_EQ(recordOf(axis)->modulo.pos_units, 90);
        }
    }
}

using Registration = AxisTest;

TEST_F(Registration, NeedsAnAddressAndAnAxisAtRest)
{
    EndlessPositionData data{};
    EXPECT_EQ(machine.execute(MC_QV_InitEndlessPosition, {.Axis = &axis}), Error::invalidInput);
    longMove();
    EXPECT_EQ(machine.execute(MC_QV_InitEndlessPosition, {.Axis = &axis, .DataAddress = &data}), Error::wrongState);
}

// The standard CRC-32, bit by bit.
u32 crc32(std::span<const u32> words)
{
    u32 crc = 0xFFFFFFFF;
    for (const u32 word : words) {
        for (int byte = 0; byte < 4; ++byte) {
            // Each word goes in with its low byte first, whatever the byte order of the host.
            crc ^= (word >> (8 * byte)) & 0xFF;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320 & (0U - (crc & 1)));
        }
    }
    return ~crc;
}

// Two copies of four words, each followed by its CRC.
EndlessPositionData sealedRecord()
{
    // Words 0 to 3 are the first copy with its CRC in 4, and words 5 to 8 the second with its CRC
    // in 9.
    EndlessPositionData data{{7, 0, 0, 1234, 0, 7, 0, 0, 1234, 0}};
    data.words[4] = crc32(std::span{data.words}.subspan(0, 4));
    data.words[9] = crc32(std::span{data.words}.subspan(5, 4));
    return data;
}

TEST_F(Registration, IsCheckedWithoutAChange)
{
    auto& check = machine.block(MC_QV_CheckEndlessPosition, {.Axis = &axis});
    EXPECT_EQ(machine.execute(check), done) << "nothing to check";
    EXPECT_FALSE(check.DataValid || check.RegisteredRecord);

    EndlessPositionData& data = machine.controller().make<EndlessPositionData>();
    check.DataAddress = &data;
    struct Case {
        std::vector<u32> damaged; // words
        bool valid;
    };
    // One sound copy is enough: damage to word 1 hits the data of the first, and to word 9 the CRC
    // of the second. Words 3 and 6 spoil both copies.
    for (const Case& each : {Case{{}, true}, Case{{1}, true}, Case{{9}, true}, Case{{3, 6}, false}}) {
        data = sealedRecord();
        for (const u32 word : each.damaged)
            data.words[word] ^= 0x10;
        // Unlike registration, the check must not mend a damaged copy, so the words are compared
        // with their state before it.
        const EndlessPositionData before = data;
        EXPECT_EQ(machine.execute(check), done);
        EXPECT_EQ(check.DataValid, each.valid) << testing::PrintToString(each.damaged);
        EXPECT_FALSE(check.RegisteredRecord);
        EXPECT_THAT(data.words, testing::ElementsAreArray(before.words));
        EXPECT_EQ(machine.release(check), idle);
        EXPECT_FALSE(check.DataValid);
    }

    data = sealedRecord();
    ASSERT_EQ(machine.execute(MC_QV_InitEndlessPosition, {.Axis = &axis, .DataAddress = &data}), done);
    data.words[2] ^= 0x10;
    // Once a record is registered, an empty address and the record's own address must both lead to
    // it. It is still valid because only its first copy is damaged.
    for (const Addr32<void> address : {Addr32<void>{}, Addr32<void>{&data}}) {
        check.DataAddress = address;
        EXPECT_EQ(machine.execute(check), done);
        EXPECT_TRUE(check.RegisteredRecord && check.DataValid);
    }
    // Now the second copy is damaged too. The record is no longer valid but still counts as
    // registered.
    data.words[7] ^= 0x10;
    EXPECT_EQ(machine.execute(check), done);
    EXPECT_FALSE(check.DataValid);
    EXPECT_TRUE(check.RegisteredRecord);
}

} // namespace
} // namespace vrd7::host
