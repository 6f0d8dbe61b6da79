// What stored records rely on: the numbers that go into them, worked out by hand.
#include "mc_library/core/homing/multi_turn.h"

#include <gtest/gtest.h>

namespace vrd7::mc {
namespace {

// The increment 0x800 is half of the 0x1000 in a revolution, so 3.5 revolutions of 10000 units
// make 35000.
constexpr EncoderBlock threeAndAHalfTurns{.increment = 0x800,
                                          .revolution = 3,
                                          .position = 100,
                                          .revolution_range = 4096,
                                          .ratio_revolutions = 1,
                                          .ratio_units = 10000,
                                          .increments_per_revolution = 0x1000,
                                          .count_direction = 0};

auto wordsOf(const EndlessCopy& copy)
{
    return std::tuple{copy.enc_phase, copy.period_acc, copy.acc_rem, copy.offset};
}

TEST(MultiTurn, ThePositionRoundsTwiceAndThePhaseOnce)
{
    EndlessPosition endless{.enc_revs = 4, .enc_block = threeAndAHalfTurns};
    EncoderBlock& block = endless.enc_block;
    EXPECT_EQ(CalculateAbsoluteEncoderPosition(block), 35000);
    block.count_direction = EncoderBlock::inverse;
    block.revolution = 2;
    block.ratio_revolutions = 3;
    // The two parts round down separately: 10000 / 3 / 2 gives 1666 and 2 * 10000 / 3 gives 6666.
    // The phase below rounds their sum once, 2.5 * 10000 / 3 = 8333, takes revolution 6 as 6 - 4 =
    // 2, and stays positive despite the inverse direction.
    EXPECT_EQ(CalculateAbsoluteEncoderPosition(block), -(1666 + 6666));
    block.revolution = 6;
    EXPECT_EQ(RecoverMTPhase(endless), 8333);
}

TEST(MultiTurn, OnlyAnAxisWithAPeriodHasItsRatioReducedAndItsRangeCut)
{
    EndlessPosition endless{.enc_block = threeAndAHalfTurns};
    endless.enc_block.ratio_revolutions = 6;
    const auto range = [&] { return std::tuple{endless.mt_range, endless.mt_range_rem, endless.enc_units_den}; };
    EXPECT_EQ(setUpRange(endless, 0), 3'413'333U);
    EXPECT_EQ(range(), std::tuple(6'826'666, 4, 6U));
    EXPECT_EQ(setUpRange(endless, 1000), 3'413'333U);
    // 4096 * 10000 / 6 leaves a remainder of 4. With a period the ratio becomes 5000 / 3, which
    // leaves 2. The value returned by setUpRange is half the range.
    EXPECT_EQ(range(), std::tuple(6'826'666, 2, 3U));
    EXPECT_EQ(endless.mt_period_step, 666);

    endless.enc_block.ratio_revolutions = 1;
    endless.enc_block.ratio_units = 3600;
    endless.enc_block.revolution_range = 1 << 20;
    EXPECT_EQ(setUpRange(endless, 0), 1'887'436'800U);
    EXPECT_TRUE(endless.mt_overflow);
    // The full range, 3600 * 2^20 = 3774873600, does not fit in an i32. With the period, half the
    // revolutions are used, and the range of 1887436800 fits.
    EXPECT_EQ(setUpRange(endless, 3600), 943'718'400U);
    EXPECT_EQ(endless.enc_revs, 1U << 19);
}

TEST(MultiTurn, AHomingWritesPhaseAndOffset)
{
    EndlessRecord record{};
    EndlessPosition endless{.endless_rec = &record, .enc_block = threeAndAHalfTurns};
    ASSERT_TRUE(setUpRange(endless, 0));
    recordHoming(endless, 0, 100, -34900);
    // Without a period the given offset is stored as it is: 35000 - 34900 = 100, the homed
    // position.
    EXPECT_EQ(wordsOf(record.second), std::tuple(35000, 0, 0, -34900));

    endless.enc_block.count_direction = EncoderBlock::inverse;
    ASSERT_TRUE(setUpRange(endless, 3600));
    recordHoming(endless, 3600, 100, 0);
    // With a period the offset is worked out instead: -35000 - 900 = -35900, which is 100 in a
    // period of 3600.
    EXPECT_EQ(wordsOf(record.second), std::tuple(-35000, 0, 0, 900));

    endless.enc_block.ratio_units = 1 << 20;
    ASSERT_TRUE(setUpRange(endless, 0));
    recordHoming(endless, 0, 100, 55);
    // The range of 4096 * 2^20 = 2^32 units is too large, so the phase holds the revolution, 3,
    // and not a position in units.
    EXPECT_EQ(wordsOf(record.second), std::tuple(3, 0, 0, 55));
}

} // namespace
} // namespace vrd7::mc
