// The arithmetic of absolute multi-turn encoders: what a homing writes into an endless position, and how a position is
// found again from that. Values in, values out; positions are in drive units.
//
// The phase is the encoder's position within its range. Without a period, position = phase + offset; with one,
// position = (phase + period_acc - offset) mod period. Every wrap of the encoder moves `offset` or `period_acc` by one
// range, whose fraction is carried along so that no error builds up.
#pragma once

#include "mc_library/core/axis/endless_position.h"

namespace vrd7::mc {

// As the drive computes it, with the sign of the counting direction. The block must have a scaling.
i64 CalculateAbsoluteEncoderPosition(const EncoderBlock& block);

// The same within the range of `enc_revs`, and without the sign. It rounds once, where the drive rounds twice.
i64 RecoverMTPhase(const EndlessPosition& endless);

// Derives the range from `enc_block`, and answers half of it. Nothing, and nothing changed, when the block describes no
// range, or one that is too large for an axis with a period and cannot be halved to fit. All below need this done.
std::optional<u64> setUpRange(EndlessPosition& endless, u32 period);

// Write and seal the record when the axis has been homed, or restored, to `position`. The homing offset is the drive's.
void recordHoming(EndlessPosition& endless, u32 period, i32 position, i32 homingOffset);
void recordRestore(EndlessPosition& endless, u32 period, i32 position);
// The same for an axis without an encoder, virtual or simulated, whose record is just its position. Needs no range.
void recordModelledPosition(EndlessPosition& endless, i32 position);

// What the drive must add to its encoder's position to be where the record says. The record stays as it is, so that a
// restore which is cut short leaves no trace.
i32 restoreOffset(const EndlessPosition& endless, u32 period);

// The same three for an external encoder. The first is false when `enc_block` has no scaling. The last writes the
// record, since it has the new phase at hand, and answers the offset.
bool setUpRange(ExtEncoder& encoder);
void recordHoming(ExtEncoder& encoder, i32 homingOffset);
i32 recordRestore(ExtEncoder& encoder);

} // namespace vrd7::mc
