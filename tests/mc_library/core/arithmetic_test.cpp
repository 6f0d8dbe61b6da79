// Units, periods and endless positions: the pure arithmetic of an axis.
#include "mc_library/core/axis/endless_position.h"
#include "mc_library/core/runtime/report.h"
#include "shared/text.h"

#include <gmock/gmock.h>

namespace vrd7::mc {
namespace {

// Checks the conversions and the wrap handling of axis positions with plain records, without a
// machine. Expected values come from 64-bit or whole-number arithmetic that does not wrap, and are
// compared with what the library functions build up step by step. Since those functions carry
// offsets and remainders from call to call, the order of the calls within a test matters.
ModuloRec moduloOf(u32 period, u32 units = 1)
{
    ModuloRec modulo{.period = period};
    modulo.setUnits(units);
    return modulo;
}

// Division in C++ rounds towards zero, but periods below zero need rounding down: -7 / 3 gives -2
// with remainder -1, so the result becomes -3. Holds for positive b only.
i64 floorDiv(i64 a, i64 b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

TEST(Units, RoundHalvesAwayFromZeroAndRefuseWhatDoesNotFit)
{
    // With 4 units, 0.125 becomes 0.5 and rounds to 1, while 0.124 becomes 0.496 and gives 0. 6e8
    // becomes 2.4e9, beyond the 32-bit range, so no value comes back.
    const ModuloRec modulo = moduloOf(0, 4);
    const std::pair<f32, std::optional<i32>> cases[] = {
        {0.0F, 0}, {0.124F, 0}, {0.125F, 1}, {-0.125F, -1}, {-0.124F, 0},
        {90, 360}, {6e8F, {}},  {-6e8F, {}}, {NAN, {}},     {INFINITY, {}},
    };
    for (const auto& [position, expected] : cases)
        EXPECT_EQ(modulo.toDrive(position), expected) << position;
    // Zero units count as one.
    EXPECT_EQ(moduloOf(0, 0).toDrive(7), 7);
}

TEST(Modulo, FollowsThePositionThroughPeriodsAndThroughItsWrapAt32Bits)
{
    for (const i32 step : {1777, -1777}) {
        ModuloRec modulo = moduloOf(3600, 10);
        // Starts 20000 before the 32-bit limit, so the twelfth step of 1777 (21324 in all) crosses
        // it. The 64-bit position goes on, while the cast hands the library the wrapped value.
        i64 position = step > 0 ? INT32_MAX - 20000 : INT32_MIN + 20000;
        ModuloInit(modulo, static_cast<i32>(position));
        for (int cycle = 0; cycle < 30; ++cycle) {
            position += step;
            Modulo(modulo, static_cast<i32>(position));
            const i64 expected = position - floorDiv(position, 3600) * 3600;
            ASSERT_EQ(modulo.pos_in_period, expected);
            ASSERT_EQ(modulo.pos_units, static_cast<f32>(expected) / 10);
        }
    }
}

TEST(Modulo, StartsAtTheEndOfThePeriodAtANegativeMultiple)
{
    ModuloRec modulo = moduloOf(3600);
    ModuloInit(modulo, -7200);
    // Both pairs add up to -7200. The start puts a negative multiple at the end of a period, and
    // the next cycle moves it to the beginning of the following one.
    EXPECT_EQ(std::pair(modulo.pos_in_period, modulo.period_offset), std::pair(3600, -10800));
    Modulo(modulo, -7200);
    EXPECT_EQ(std::pair(modulo.pos_in_period, modulo.period_offset), std::pair(0, -7200));
}

// A range of 1000 2/3 units: after n wraps the offset must be n times that, rounded down.
TEST(EndlessPosition, CountsWrapsOfTheEncoderWithTheirFractions)
{
    for (const u32 period : {0U, 360U}) {
        EndlessRecord record{};
        EndlessPosition endless{.endless_rec = &record,
                                .mt_range = 1000,
                                .mt_range_rem = 2,
                                .mt_period_step = 1000 % 360,
                                .mt_period_step_rem = 2,
                                .enc_units_den = 3};
        for (const i32 wraps : {1, 2, 3, 4, 3, 2, 1, 0, -1, -2, -3, -4}) {
            // One wrap gives 1000, two give 2001 and three give 3002; one wrap backwards gives
            // -1001. Dropping the remainder would show from the second wrap on.
            const auto travelled = static_cast<i32>(floorDiv(wraps * 3002, 3));
            // Adding 500 keeps the encoder near the middle of its range, clear of the wrap.
            updateEndlessRecord(endless, moduloOf(period), travelled + 500, false);
            EXPECT_EQ(period != 0 ? endless.mt_offset : record.first.offset, travelled);
            EXPECT_EQ(record.first.period_acc, period != 0 ? travelled - floorDiv(travelled, 360) * 360 : 0);
            EXPECT_NEAR(record.first.enc_phase, 500, 1);
            EXPECT_EQ(record.second.crc, checksumOf(record.first));
        }
    }
}

TEST(EndlessPosition, LeavesTheRecordAloneUntilAHomingHasSetTheRange)
{
    EndlessRecord record{.first = {.enc_phase = 5, .offset = 7}};
    // mt_range is still zero here.
    EndlessPosition endless{.endless_rec = &record};
    updateEndlessRecord(endless, moduloOf(0), 100, false);
    EXPECT_EQ(std::pair(record.first.enc_phase, record.first.offset), std::pair(5, 7));
}

TEST(ExternalEncoder, KeepsItsPositionInTheWindowOfItsDirectionAndLosesNoDistance)
{
    for (const i32 direction : {0, ExtEncoder::inverse}) {
        ExtEndlessRecord record{};
        ExtEncoder encoder{
            .record = &record, .ext_range = 1000, .ext_range_rem = 2, .ext_den = 3, .ext_dir = direction};
        i64 travelled = 0;
        for (int cycle = 0; cycle < 60; ++cycle) {
            // Goes up to 7400 and then down to -7400, so the window is left several times in both
            // directions.
            const i32 step = cycle < 20 ? 370 : -370;
            travelled += step;
            record.first.position += step;
            HandleEncoderOverflowExtEncoder(encoder);
            ASSERT_EQ(record.first.position + record.first.offset, travelled);
            // Allows -1 to 1001, or -1001 to 1 for the inverse direction; the extra 1 covers the
            // fraction of the range.
            ASSERT_NEAR(record.first.position, direction == 0 ? 500 : -500, 501);
        }
    }
}

TEST(ExternalEncoder, RestoresFromWhicheverCopyIsIntact)
{
    // The CRC-32 of "abc".
    EXPECT_EQ(CalculateChecksum(asBytes("abc")), 0x352441C2U);
    ExtEndlessRecord record{.first = {.position = 42}};
    ExtEncoder encoder{.record = &record};
    CalculateChecksumEndlessPosExtEnc(encoder);
    // The second round relies on the first: the copy spoilt there must have been repaired to
    // restore the other.
    for (ExtEndlessCopy* torn : {&record.first, &record.second}) {
        torn->position = 1;
        ValidateChecksumEndlessPosExtEnc(encoder);
        EXPECT_TRUE(encoder.ext_valid);
        EXPECT_EQ(i64{torn->position}, 42);
    }
    // The copies agree with each other but not with their checksums, so agreement alone must not
    // count as valid.
    record.first.position = record.second.position = 1;
    ValidateChecksumEndlessPosExtEnc(encoder);
    EXPECT_FALSE(encoder.ext_valid);
}

// Decimal digits become hexadecimal ones; 65535 needs five of them, more than 16 bits hold.
static_assert(dec2hex(1234) == 0x1234 && dec2hex(65535) == 0x65535 && dec2hex(0) == 0);

} // namespace
} // namespace vrd7::mc
