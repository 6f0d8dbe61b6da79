/*
 * Keeps the position of an endless axis as a phase within one encoder range plus an offset that
 * absorbs each range left behind, so that it outlasts encoder overflows. Ranges need not be whole
 * numbers: a remainder over a common denominator carries the fraction, so no error builds up. Work
 * is done on the record's first copy, and sealing comes last, once all its fields agree.
 */
#include "mc_library/core/axis/endless_position.h"

#include <array>

namespace vrd7::mc {
namespace {

// Built at compile time: the byte table of the reflected CRC-32.
constexpr std::array<u32, 256> crcTable = [] {
    std::array<u32, 256> table{};
    for (u32 byte = 0; byte < table.size(); ++byte) {
        u32 crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320 : 0);
        table[byte] = crc;
    }
    return table;
}();

// Adds (direction 1) or takes away (-1) a fraction, and answers the carry: 1, 0 or -1.
i32 addFraction(i32& remainder, i32 direction, i32 fraction, i64 denominator)
{
    // With denominator 10, remainder 7 plus 5 gives 12: carry 1, remainder 2. Taking 5 from 2
    // gives -3: carry -1, remainder 7. One carry is enough only while the remainder and fraction
    // lie below the denominator.
    const i64 sum = i64{remainder} + i64{direction} * fraction;
    const i32 carry = (direction > 0 ? sum >= denominator : sum < 0) ? direction : 0;
    remainder = static_cast<i32>(sum - carry * denominator);
    return carry;
}

i32 addSteps(i32 value, i32 direction, i32 step, i32 carry = 0)
{
    return static_cast<i32>(i64{value} + i64{direction} * step + carry);
}

// Takes one range off a phase that has left it, and answers the direction in which it did: 1, 0 or -1.
i32 wrapPhase(EndlessCopy& copy, i32 range)
{
    // At most one range is taken off per call. With range 4096, a phase of -3 becomes 4093 and the
    // answer is -1.
    const i32 direction = copy.enc_phase >= range ? 1 : copy.enc_phase < 0 ? -1 : 0;
    copy.enc_phase = addSteps(copy.enc_phase, -direction, range);
    return direction;
}

} // namespace

u32 CalculateChecksum(std::span<const u8> bytes)
{
    u32 crc = 0xFFFFFFFF;
    for (const u8 byte : bytes)
        crc = (crc >> 8) ^ crcTable[(crc ^ byte) & 0xFF];
    return ~crc;
}

void countWrap(EndlessCopy& copy, const EndlessPosition& endless, i32 direction)
{
    const i32 carry = addFraction(copy.acc_rem, direction, endless.mt_range_rem, endless.enc_units_den);
    copy.offset = addSteps(copy.offset, direction, endless.mt_range, carry);
}

void countWrapInPeriod(EndlessCopy& copy, const EndlessPosition& endless, u32 period, i32 direction)
{
    const i32 carry = addFraction(copy.acc_rem, direction, endless.mt_period_step_rem, endless.enc_units_den);
    const i64 sum = copy.period_acc + i64{direction} * endless.mt_period_step + carry;
    copy.period_acc = withinPeriod(sum, period);
}

void countWrap(ExtEndlessCopy& copy, const ExtEncoder& encoder, i32 direction)
{
    const i32 carry = addFraction(copy.remainder, direction, encoder.ext_range_rem, encoder.ext_den);
    // The position loses exactly what the offset gains, carry included, so their sum is unchanged.
    copy.position -= direction * encoder.ext_range + carry;
    copy.offset = addSteps(copy.offset, direction, static_cast<i32>(encoder.ext_range), carry);
}

void HandleEncoderOverflow(EndlessPosition& endless)
{
    EndlessCopy& copy = endless.endless_rec->first;
    if (const i32 direction = wrapPhase(copy, endless.mt_range); direction != 0)
        countWrap(copy, endless, direction);
}

void ModuloMT(EndlessPosition& endless, u32 period)
{
    EndlessCopy& copy = endless.endless_rec->first;
    const i32 direction = wrapPhase(copy, endless.mt_range);
    if (direction == 0)
        return;
    // The offset has to follow the wrap. The next cycle derives the phase from it again, and would
    // otherwise count the same wrap once more.
    const i32 offsetCarry = addFraction(endless.mt_offset_rem, direction, endless.mt_range_rem, endless.enc_units_den);
    endless.mt_offset = addSteps(endless.mt_offset, direction, endless.mt_range, offsetCarry);
    countWrapInPeriod(copy, endless, period, direction);
}

void updateEndlessRecord(EndlessPosition& endless, const ModuloRec& modulo, i32 position, bool modelled)
{
    // With a range of 0 the phase would wrap in every cycle, and the record drift under a good CRC.
    if (!modelled && endless.enc_units_den == 0)
        return;
    EndlessCopy& copy = endless.endless_rec->first;
    if (modelled) {
        copy.enc_phase = modulo.pos_in_period;
    } else if (modulo.isPeriodic()) {
        // The difference may wrap around, so an overflow of the 32-bit position does no harm.
        copy.enc_phase = wrappingSub(position, endless.mt_offset);
        ModuloMT(endless, modulo.period);
    } else if (!endless.mt_overflow) {
        copy.enc_phase = wrappingSub(position, copy.offset);
        HandleEncoderOverflow(endless);
    }
    // Reached also when `mt_overflow` has left the phase as it was.
    seal(*endless.endless_rec);
}

void HandleEncoderOverflowExtEncoder(ExtEncoder& encoder)
{
    ExtEndlessCopy& copy = encoder.record->first;
    const i64 lowest = encoder.ext_dir == ExtEncoder::inverse ? -encoder.ext_range : 0;
    // With range 4096 the position may lie from 0 to 4096, or from -4096 to 0 when inverse. Both
    // bounds belong to the range, whereas wrapPhase() already wraps at its upper one.
    const i32 direction = copy.position > lowest + encoder.ext_range ? 1 : copy.position < lowest ? -1 : 0;
    if (direction != 0)
        countWrap(copy, encoder, direction);
}

void ValidateChecksumEndlessPosExtEnc(ExtEncoder& encoder)
{
    encoder.ext_valid = restore(*encoder.record);
}

void CalculateChecksumEndlessPosExtEnc(ExtEncoder& encoder)
{
    seal(*encoder.record);
    encoder.ext_valid = true;
}

} // namespace vrd7::mc
