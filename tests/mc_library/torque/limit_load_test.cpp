// MC_LimitLoad against the drive model.
#include "tests/mc_library/torque/fixture.h"

namespace vrd7::host {
namespace {

// Of the first instance that a channel gives out.
constexpr ParId variable0{0x8827};
// The next variable of the same instance, 8 above the first: 0x8827 + 8 = 0x882F.
constexpr ParId variable1{0x882F};

// These two hold the id of the parameter that a limit is taken from, not the limit itself.
constexpr ParId positiveInput = ParId::accelTorqueLimitPosSource;
constexpr ParId negativeInput = ParId::accelTorqueLimitNegSource;

struct LimitTest : AxisTest {
    explicit LimitTest(bool inverse = false) : AxisTest{motorAxis(inverse)}
    {
        // Gives the limiter a known state for expectGivenBack to find again. These commands do not
        // show up in drive.writes(), which RefusesInvalidInputs expects to be empty without
        // clearing it.
        drive.command(write(positiveInput, 248));
        drive.command(write(negativeInput, 249));
        drive.command(write(ParId::torqueLimiterMode, 1));
    }

    MC_LimitLoad_typ& limiter(LoadDirection direction, f32 load = 1.5F)
    {
        return machine.block(MC_LimitLoad, {&axis, load, direction});
    }

    void enable(MC_LimitLoad_typ& limit)
    {
        machine.trigger(limit);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(machine.runUntil([&] { return limit.Active; }, 1s));
    }

    void disable(MC_LimitLoad_typ& limit)
    {
        machine.release(limit);
        // Active falls with the release, before the block has finished giving the limiter back and
        // turns idle.
        EXPECT_FALSE(limit.Active);
        EXPECT_EQ(machine.await(limit, 1s), idle);
    }

    ParId sourceOf(ParId input) { return drive.value(input).as<ParId>(); }

    void expectGivenBack()
    {
        EXPECT_EQ(sourceOf(positiveInput), ParId::maxAccelTorquePos);
        EXPECT_EQ(sourceOf(negativeInput), ParId::maxAccelTorqueNeg);
        EXPECT_EQ(drive.number(ParId::torqueLimiterMode), 1);
        EXPECT_EQ(recordOf(axis)->load_limit_mask, 0);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }

    bool limitsAtStatus(const MC_LimitLoad_typ& limit, u16 status)
    {
        drive.setValue(ParId::torqueLimiterStatus, status);
        // Gives the new status time to reach the block before Limiting is read.
        machine.runCycles(6);
        return limit.Limiting;
    }
};

struct InverseLimitTest : LimitTest {
    InverseLimitTest() : LimitTest{true} {}
};

TEST_F(LimitTest, TwoDirectionsShareOneInstanceOfVariables)
{
    auto& positive = limiter(LoadDirection::positive, 1.5F);
    auto& negative = limiter(LoadDirection::negative, 2.5F);
    // Only sets the input; the cycles that enable runs next start both blocks together, and still
    // just one instance may be created.
    positive.Enable = true;
    enable(negative);
    machine.runFor(100ms);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), ElementsAre(write(ParId::createInstance, 0x8827)));
    EXPECT_EQ(sourceOf(positiveInput), variable0);
    EXPECT_EQ(sourceOf(negativeInput), variable1);
    // A new load is taken over while the block is active, without a new edge of Enable, and leaves
    // the other direction's variable alone.
    negative.Load = 4;
    machine.runCycles(4);
    EXPECT_EQ(drive.number(variable0), 1.5);
    EXPECT_EQ(drive.number(variable1), 4);
    // Bits 0 and 2 stand for the positive side, bits 1 and 3 for the negative: a status of 1 << 2
    // = 4 sets Limiting on the positive block alone.
    for (u16 bit = 0; bit < 4; ++bit) {
        EXPECT_EQ(limitsAtStatus(positive, static_cast<u16>(1 << bit)), bit % 2 == 0);
        EXPECT_EQ(negative.Limiting, bit % 2 == 1);
    }

    disable(positive);
    EXPECT_EQ(sourceOf(positiveInput), ParId::maxAccelTorquePos);
    // The mode stays at 2 as long as one direction is limited; it is back at 1 only after the
    // second block has gone.
    EXPECT_EQ(drive.number(ParId::torqueLimiterMode), 2);
    disable(negative);
    // The drive still shows status 8 from the last pass of the loop, so Limiting has to fall with
    // the block, not with the status.
    EXPECT_FALSE(negative.Limiting);
    expectGivenBack();
}

TEST_F(InverseLimitTest, TakesTheMotorsOtherSide)
{
    auto& limit = limiter(LoadDirection::positive);
    enable(limit);
    // With the count direction inverted, a positive load is the motor's negative side, so source
    // and status bits are those of the other side.
    EXPECT_EQ(sourceOf(negativeInput), variable0);
    EXPECT_THAT(drive.writesOf(positiveInput), IsEmpty());
    EXPECT_FALSE(limitsAtStatus(limit, 0b0101));
    EXPECT_TRUE(limitsAtStatus(limit, 0b0010));
    disable(limit);
    expectGivenBack();
}

TEST_F(LimitTest, TheDriveHasTheLoadBeforeTheLimiterLooksAtIt)
{
    auto& limit = limiter(LoadDirection::both);
    // The second pass is the telling one: variable0 still holds 1 from the first, so a source
    // switched over too early would show 1 instead of 2.
    for (const f32 load : {1.0F, 2.0F}) {
        limit.Load = load;
        limit.Enable = true;
        ASSERT_TRUE(machine.runUntil([&] { return sourceOf(positiveInput) == variable0; }));
        EXPECT_EQ(drive.number(variable0), load);
        disable(limit);
    }
}

TEST_F(LimitTest, OnlyOneBlockGetsADirection)
{
    auto& first = limiter(LoadDirection::positive);
    auto& second = limiter(LoadDirection::both);
    first.Enable = second.Enable = true;
    machine.runFor(200ms);
    EXPECT_TRUE(first.Active);
    EXPECT_EQ(outcomeOf(second), Error::instanceAlreadyActive);
    // A new edge does not help while the first block holds the direction. Nor does second step in
    // later, though its Enable stays set when first is released.
    EXPECT_EQ(machine.trigger(second), Error::instanceAlreadyActive);
    EXPECT_EQ(sourceOf(positiveInput), variable0);
    disable(first);
    expectGivenBack();
}

TEST_F(LimitTest, RefusesInvalidInputs)
{
    EXPECT_EQ(machine.execute(limiter(LoadDirection{3})), Error::invalidInput);
    EXPECT_EQ(machine.execute(limiter(LoadDirection::both, -1)), Error::invalidInput);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

struct WayOut {
    void (*take)(MC_LimitLoad_typ&);
    Outcome outcome;
};

// Each on a new machine, since only the first start has all the steps.
TEST(LimitLoad, GivesTheLimiterBackOnEveryWayOutAtAnyMoment)
{
    // A fixture made by hand, so that each call gets a new machine; TestBody is there only because
    // the class could not be instantiated without it.
    struct Run : LimitTest {
        void TestBody() override {}
        // True when the limit was in force by then.
        bool leaveAfter(u32 cycles, const WayOut& way)
        {
            auto& limit = limiter(LoadDirection::both);
            machine.trigger(limit);
            machine.runCycles(cycles);
            const bool wasActive = limit.Active;
            way.take(limit);
            machine.runCycles(1);
            EXPECT_EQ(machine.await(limit, 1s), way.outcome);
            machine.runFor(50ms);
            expectGivenBack();

            // The ways out may have spoilt Axis or Load, so both are set again. The load of 7
            // differs from the 1.5 of the first start, so finding it proves that the new start
            // sent it.
            machine.release(limit);
            limit.Axis = &axis;
            limit.Load = 7;
            enable(limit);
            EXPECT_EQ(drive.number(sourceOf(negativeInput)), 7);
            return wasActive;
        }
    };
    const WayOut ways[] = {{[](MC_LimitLoad_typ& limit) { limit.Enable = false; }, idle},
                           {[](MC_LimitLoad_typ& limit) { limit.Load = -1; }, Error::invalidInput},
                           {[](MC_LimitLoad_typ& limit) { limit.Axis = nullptr; }, Error::axisChanged}};
    for (const WayOut& way : ways) {
        bool wasActive = false;
        // Leaves after 0, 1, 2 and more cycles until the limit was in force before leaving, which
        // covers each moment of the start. A failure ends the loop too, as a limit that never
        // becomes active would keep it running for ever.
        for (u32 cycles = 0; !wasActive && !testing::Test::HasFailure(); ++cycles) {
            SCOPED_TRACE(cycles);
            wasActive = Run{}.leaveAfter(cycles, way);
        }
    }
}

TEST_F(LimitTest, GivesTheLimiterBackWhenTheDriveRefusesAnything)
{
    auto& limit = limiter(LoadDirection::both);
    for (const ParId refused : {ParId::createInstance, ParId::cyclicReadParId, ParId::cyclicWriteParId, negativeInput,
                                ParId::torqueLimiterMode}) {
        SCOPED_TRACE(toString(refused));
        drive.refuse(Requests{refused}.once());
        EXPECT_EQ(machine.execute(limit, 1s), Error::listTransferFailed);
        expectGivenBack();
    }
    enable(limit);
    // Without once() the refusal lasts and meets the writes that give the limiter back, so the
    // release ends in an error instead of idle.
    drive.refuse(positiveInput);
    machine.release(limit);
    EXPECT_EQ(machine.await(limit), Error::listTransferFailed);
}

TEST_F(LimitTest, TheChannelRestoresTheLimiterWhenALostDriveReturns)
{
    auto& limit = limiter(LoadDirection::both);
    enable(limit);
    drive.unplug();
    EXPECT_EQ(machine.await(limit), Error::communicationLost);
    // The drive is still unplugged, so the block cannot put the sources back itself.
    machine.release(limit);
    drive.plugIn();
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    machine.takeErrorRecords(axis);
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    EXPECT_NE(sourceOf(positiveInput), variable0);
    EXPECT_EQ(recordOf(axis)->load_limit_mask, 0);
    enable(limit);
    // Looked up through the source, so the new start need not get the same variable as before.
    EXPECT_EQ(drive.number(sourceOf(positiveInput)), 1.5);
}

} // namespace
} // namespace vrd7::host
