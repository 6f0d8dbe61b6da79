// Endless positions: the records in the program's permanent memory that count how often an absolute encoder has passed
// through its range, and their upkeep in every cycle. Each record is kept twice with a CRC, so that one copy is whole
// whenever the power fails.
#pragma once

#include "mc_library/core/axis/modulo.h"

#include <span>

namespace vrd7::mc {

// The standard CRC-32 (reflected, polynomial 0xEDB88320).
u32 CalculateChecksum(std::span<const u8> bytes);

// A program's variable is aligned to four bytes at most.
#pragma pack(push, 4)

struct EndlessCopy {
    i32 enc_phase;  // the encoder's position within its range
    i32 period_acc; // with a period: how far whole ranges have moved the position within it
    i32 acc_rem;    // the fractions of that, over `enc_units_den`
    i32 offset;     // without a period: position minus phase; with one: the reference phase
    u32 crc;
};

struct ExtEndlessCopy {
    i64 position;
    i32 remainder; // over `ext_den`
    i32 offset;    // grows by a range with every wrap
    i32 channel_words[3];
    u32 crc;
};

template <typename Copy>
struct PermanentRecord {
    Copy first; // the one to work on
    Copy second;
};

#pragma pack(pop)

using EndlessRecord = PermanentRecord<EndlessCopy>;
using ExtEndlessRecord = PermanentRecord<ExtEndlessCopy>;
VRD7_SIZE_IS(EndlessRecord, 40);
VRD7_SIZE_IS(ExtEndlessRecord, 64);

template <typename Copy>
u32 checksumOf(const Copy& copy)
{
    return CalculateChecksum({reinterpret_cast<const u8*>(&copy), offsetof(Copy, crc)});
}

// Completes a change of the first copy.
template <typename Copy>
void seal(PermanentRecord<Copy>& record)
{
    record.first.crc = checksumOf(record.first);
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // the first copy must be whole before the second is touched
    record.second = record.first;
}

// Makes both copies equal to an intact one. False, and nothing changed, when neither is.
template <typename Copy>
bool restore(PermanentRecord<Copy>& record)
{
    if (record.first.crc == checksumOf(record.first))
        record.second = record.first;
    else if (record.second.crc == checksumOf(record.second))
        record.first = record.second;
    else
        return false;
    return true;
}

// Where an absolute encoder stands and how it counts, as the drive sends it.
struct EncoderBlock {
    static constexpr u32 inverse = 255;

    u32 increment;  // within the revolution
    u32 revolution; // below `revolution_range`
    i32 position;   // what the drive makes of the two, homing included
    u32 revolution_range;
    u32 ratio_revolutions; // so many revolutions make
    u32 ratio_units;       // so many drive units
    u32 increments_per_revolution;
    u32 count_direction;

    bool isInverse() const { return count_direction == inverse; }
    bool hasScaling() const { return ratio_revolutions != 0 && increments_per_revolution != 0; }
};
VRD7_SIZE_IS(EncoderBlock, 32);

// The endless position of an axis. A homing sets the range; each `_rem` is a fraction over `enc_units_den`.
struct EndlessPosition {
    EndlessRecord* endless_rec = nullptr;
    bool endless_valid = false;
    bool mt_overflow = false; // the encoder's range does not fit a position
    i32 mt_range = 0;         // in drive units
    i32 mt_range_rem = 0;
    i32 mt_period_step = 0; // how far one range moves the position within the period
    i32 mt_period_step_rem = 0;
    u32 enc_units_den = 0; // 0 until a homing has set the range
    i32 mt_offset = 0;     // with a period: position minus phase
    i32 mt_offset_rem = 0;
    u32 enc_units_num = 0; // drive units per `enc_units_den` revolutions
    u32 enc_revs = 0;      // the revolutions of `mt_range`: the encoder's, or a part of them that fits a position
    EncoderBlock enc_block{};
};

// Enter one wrap of the encoder, upward (direction 1) or downward (-1): without a period, and with one.
void countWrap(EndlessCopy& copy, const EndlessPosition& endless, i32 direction);
void countWrapInPeriod(EndlessCopy& copy, const EndlessPosition& endless, u32 period, i32 direction);

// Bring `enc_phase` of the record back into the encoder's range: without a period, and with one.
void HandleEncoderOverflow(EndlessPosition& endless);
void ModuloMT(EndlessPosition& endless, u32 period);

// Brings a valid record up to the present position. A modelled axis, virtual or simulated, has no encoder.
void updateEndlessRecord(EndlessPosition& endless, const ModuloRec& modulo, i32 position, bool modelled);

// The endless position of an external encoder, whose raw value comes with the channel's cyclic data. Whether the cycle
// follows it is McMod::ext_active.
struct ExtEncoder {
    static constexpr i32 inverse = 255;

    ExtEndlessRecord* record = nullptr;
    bool ext_valid = false;
    i64 ext_range = 0;
    i32 ext_range_rem = 0;
    u16 buf_off = 0; // of the raw value in the channel's receive buffer
    i32 ext_last_raw = 0;
    u32 ext_den = 0;
    i32 ext_dir = 0; // 0 keeps the position in 0 .. range, `inverse` in -range .. 0

    u8 enc_home_cnt = 0; // the number of the homing that was started last
    EncoderBlock enc_block{};
};

// Enters one wrap of the encoder, and takes it off the position.
void countWrap(ExtEndlessCopy& copy, const ExtEncoder& encoder, i32 direction);

void HandleEncoderOverflowExtEncoder(ExtEncoder& encoder);
void ValidateChecksumEndlessPosExtEnc(ExtEncoder& encoder);
void CalculateChecksumEndlessPosExtEnc(ExtEncoder& encoder);

} // namespace vrd7::mc
