// What the homing blocks need to know of a drive's encoders: their numbers, the drive's homing modes, and how their
// position data are read.
#pragma once

#include "mc_library/core/runtime/nc_action.h"

namespace vrd7::mc {

// The mode byte of a homing start, as the drive takes it.
namespace driveHoming {
inline constexpr u8 direct = 0;
inline constexpr u8 referenceSwitch = 1;
inline constexpr u8 switchGate = 2;
inline constexpr u8 endSwitch = 4;
inline constexpr u8 absolute = 5;
inline constexpr u8 distanceCoded = 7;
inline constexpr u8 blockTorque = 9;
inline constexpr u8 blockLag = 10;
inline constexpr u8 corrected = 0x80; // goes with `absolute` and `distanceCoded`
} // namespace driveHoming

// How a drive numbers its further encoders, by its hardware type.
enum class EncoderLayout : u8 {
    cards,      // 2 to 4 are the plug-in cards that the ParIDs call encoders 1 to 3
    simulated,  // the same, and 1 is taken for 2
    secondOnly, // it has only what the ParIDs call encoder 2
    builtIn,    // 0 is the virtual encoder, and the ParIDs number the others likewise
};

EncoderLayout encoderLayoutOf(AxisView axis);

// The index in McMod::ext_encoders for an `Encoder` input; nothing when the drive has no such encoder. Of the built-in
// ones, those up to `lastBuiltIn` count.
std::optional<u8> encoderIndex(EncoderLayout layout, u8 encoder, u8 lastBuiltIn);

// Has the position data of an encoder read into a record of the library's. Index 0 is the encoder of the axis itself.
// True when the manager has accepted that; the list lock is then held under the ticket until the answer is in.
bool requestEncoderBlock(AxisView axis, Ticket& ticket, u16 index, EncoderBlock& into, FbId id);
Answer pollEncoderBlock(AxisView axis, Ticket& ticket);

} // namespace vrd7::mc
