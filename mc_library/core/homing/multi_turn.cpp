#include "mc_library/core/homing/multi_turn.h"

#include <bit>

namespace vrd7::mc {
namespace {

constexpr u64 largestRange = 0x7FFFFFFE;

constexpr u32 GCD(u32 a, u32 b)
{
    while (b != 0) {
        const u32 rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

constexpr bool InputIsTwoPowN(u32 value)
{
    return std::has_single_bit(value) && static_cast<i32>(value) > 0;
}

constexpr u64 NextDivisor(u64 atLeast)
{
    return std::bit_ceil(atLeast > 2 ? atLeast : 2);
}

i64 withDirection(const EncoderBlock& block, u64 distance)
{
    return static_cast<i64>(block.isInverse() ? 0 - distance : distance);
}

// Of the present revolution, in drive units times `ratio_revolutions`.
u64 scaledIncrements(const EncoderBlock& block)
{
    return u64{block.increment} * block.ratio_units / block.increments_per_revolution;
}

u64 wholeRange(const EncoderBlock& block)
{
    return u64{block.revolution_range} * block.ratio_units / block.ratio_revolutions;
}

i64 signedPhase(const EndlessPosition& endless)
{
    return withDirection(endless.enc_block, static_cast<u64>(RecoverMTPhase(endless)));
}

// An axis with a period can make do with a part of the revolutions, if that divides them. 0: there is none.
u32 revolutionsThatFit(const EncoderBlock& block)
{
    const u64 range = wholeRange(block);
    if (range <= largestRange)
        return block.revolution_range;
    if (!InputIsTwoPowN(block.revolution_range))
        return 0;
    return static_cast<u32>(block.revolution_range / NextDivisor(range / (largestRange + 1) + 1));
}

// The direction in which the encoder has wrapped, if its phase has jumped by more than half a range: 1, 0 or -1.
i32 wrapOf(i64 jump, i64 range)
{
    return jump < -(range / 2) ? 1 : jump > range / 2 ? -1 : 0;
}

// Counts the wraps that lie between the phase of a record and the present one.
template <typename CountWrap>
void catchUp(const EndlessPosition& endless, i64 jump, CountWrap count)
{
    // An inverse encoder has negative phases, which the cycle raises by one range before it stores them.
    if (endless.enc_block.isInverse()) {
        count(1);
        jump += endless.mt_range;
    }
    // The second round is for a record that lost its power before the cycle had done that.
    for (int round = 0; round < 2; ++round) {
        if (const i32 direction = wrapOf(jump, endless.mt_range); direction != 0) {
            count(direction);
            jump += i64{direction} * endless.mt_range;
        }
    }
}

// These two give the record with the wraps that it has missed, with a period and without.

EndlessCopy CorrectMTDiff(const EndlessPosition& endless, u32 period)
{
    EndlessCopy copy = endless.endless_rec->first;
    catchUp(endless, signedPhase(endless) - copy.enc_phase,
            [&](i32 direction) { countWrapInPeriod(copy, endless, period, direction); });
    return copy;
}

EndlessCopy CorrectRefOffset(const EndlessPosition& endless)
{
    EndlessCopy copy = endless.endless_rec->first;
    const auto phase = static_cast<i32>(CalculateAbsoluteEncoderPosition(endless.enc_block));
    catchUp(endless, i64{phase} - copy.enc_phase, [&](i32 direction) { countWrap(copy, endless, direction); });
    return copy;
}

// A range beyond 32 bits is passed once at most, so the record keeps the revolution in which the axis was homed.
i32 GetRefOffsetGTDINT(const EndlessPosition& endless)
{
    const EncoderBlock& block = endless.enc_block;
    const EndlessCopy& copy = endless.endless_rec->first;
    const i32 direction = wrapOf(i64{block.revolution} - static_cast<u32>(copy.enc_phase), block.revolution_range);
    return static_cast<i32>(copy.offset + i64{direction} * static_cast<i32>(withDirection(block, wholeRange(block))));
}

void CorrectRefOffsetExtEnc(ExtEndlessCopy& copy, const ExtEncoder& encoder)
{
    const i64 jump = CalculateAbsoluteEncoderPosition(encoder.enc_block) - copy.position;
    if (const i32 direction = wrapOf(jump, encoder.ext_range); direction != 0)
        countWrap(copy, encoder, direction);
}

void store(EndlessPosition& endless, const EndlessCopy& copy)
{
    endless.endless_rec->first = copy;
    seal(*endless.endless_rec);
    endless.endless_valid = true;
}

} // namespace

i64 CalculateAbsoluteEncoderPosition(const EncoderBlock& block)
{
    return withDirection(block, scaledIncrements(block) / block.ratio_revolutions +
                                    u64{block.revolution} * block.ratio_units / block.ratio_revolutions);
}

i64 RecoverMTPhase(const EndlessPosition& endless)
{
    const EncoderBlock& block = endless.enc_block;
    const u64 scaled = scaledIncrements(block) + u64{block.revolution % endless.enc_revs} * block.ratio_units;
    return static_cast<i64>(scaled / block.ratio_revolutions);
}

std::optional<u64> setUpRange(EndlessPosition& endless, u32 period)
{
    const EncoderBlock& block = endless.enc_block;
    if (!block.hasScaling())
        return std::nullopt;
    const u32 revolutions = period != 0 ? revolutionsThatFit(block) : block.revolution_range;
    if (revolutions == 0)
        return std::nullopt;

    // Stored remainders count in these fractions, so only an axis with a period has the ratio in its lowest terms.
    const u32 common = period != 0 ? GCD(block.ratio_units, block.ratio_revolutions) : 1;
    endless.enc_revs = revolutions;
    endless.enc_units_num = block.ratio_units / common;
    endless.enc_units_den = block.ratio_revolutions / common;
    const u64 scaledRange = u64{endless.enc_units_num} * revolutions;
    const u64 range = scaledRange / endless.enc_units_den;
    endless.mt_overflow = wholeRange(block) > largestRange;
    endless.mt_range = static_cast<i32>(range);
    endless.mt_range_rem = static_cast<i32>(scaledRange % endless.enc_units_den);
    if (period != 0) {
        endless.mt_period_step = static_cast<i32>(range % period);
        endless.mt_period_step_rem = endless.mt_range_rem;
    }
    return range / 2;
}

void recordHoming(EndlessPosition& endless, u32 period, i32 position, i32 homingOffset)
{
    const EncoderBlock& block = endless.enc_block;
    EndlessCopy copy{};
    if (period == 0) {
        copy.enc_phase = endless.mt_overflow ? static_cast<i32>(block.revolution) : wrappingSub(position, homingOffset);
        copy.offset = homingOffset;
    } else {
        copy.enc_phase = static_cast<i32>(signedPhase(endless));
        copy.offset = withinPeriod(i64{copy.enc_phase} - block.position, period);
        endless.mt_offset = wrappingSub(position, copy.enc_phase);
        endless.mt_offset_rem = 0;
    }
    store(endless, copy);
}

i32 restoreOffset(const EndlessPosition& endless, u32 period)
{
    if (period == 0)
        return endless.mt_overflow ? GetRefOffsetGTDINT(endless) : CorrectRefOffset(endless).offset;
    const EndlessCopy copy = CorrectMTDiff(endless, period);
    const i32 position = withinPeriod(copy.period_acc + signedPhase(endless) - copy.offset, period);
    return wrappingSub(position, static_cast<i32>(CalculateAbsoluteEncoderPosition(endless.enc_block)));
}

void recordRestore(EndlessPosition& endless, u32 period, i32 position)
{
    EndlessCopy copy = endless.endless_rec->first;
    if (period != 0 || !endless.mt_overflow) {
        copy = period != 0 ? CorrectMTDiff(endless, period) : CorrectRefOffset(endless);
        copy.enc_phase = static_cast<i32>(signedPhase(endless));
        endless.mt_offset = wrappingSub(position, copy.enc_phase);
    }
    store(endless, copy);
}

void recordModelledPosition(EndlessPosition& endless, i32 position)
{
    EndlessCopy copy = endless.endless_rec->first;
    copy.enc_phase = position;
    store(endless, copy);
}

bool setUpRange(ExtEncoder& encoder)
{
    const EncoderBlock& block = encoder.enc_block;
    if (!block.hasScaling())
        return false;
    encoder.ext_range = static_cast<i64>(wholeRange(block));
    encoder.ext_range_rem = static_cast<i32>(u64{block.revolution_range} * block.ratio_units % block.ratio_revolutions);
    encoder.ext_den = block.ratio_revolutions;
    encoder.ext_dir = block.isInverse() ? ExtEncoder::inverse : 0;
    return true;
}

void recordHoming(ExtEncoder& encoder, i32 homingOffset)
{
    ExtEndlessCopy& copy = encoder.record->first;
    copy.position = CalculateAbsoluteEncoderPosition(encoder.enc_block);
    copy.remainder = 0;
    copy.offset = homingOffset;
    encoder.ext_last_raw = encoder.enc_block.position;
    CalculateChecksumEndlessPosExtEnc(encoder);
}

i32 recordRestore(ExtEncoder& encoder)
{
    ExtEndlessCopy& copy = encoder.record->first;
    CorrectRefOffsetExtEnc(copy, encoder);
    copy.position = CalculateAbsoluteEncoderPosition(encoder.enc_block);
    encoder.ext_last_raw = wrappingAdd(static_cast<i32>(copy.position), copy.offset);
    CalculateChecksumEndlessPosExtEnc(encoder);
    return copy.offset;
}

} // namespace vrd7::mc
