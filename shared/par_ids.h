// The drive's parameter IDs (ParIDs) by name, and their data types. The rows are in par_ids.def; par_table.h looks up
// the type, length and English name of a ParID.
#pragma once

#include "shared/types.h"

namespace vrd7 {

// Any 16-bit value is a valid ParId: programs may address parameters that have no name here.
enum class ParId : u16 {
    none = 0,
#define VRD7_PAR(number, constant, ...) constant = (number),
#include "shared/par_ids.def"
#undef VRD7_PAR
    errorResponse = 0xFFFF, // stands in place of the ParID in a drive's error answer
};

// The numbers are the type codes that programs pass and receive as "DataType".
enum class ParType : u8 {
    none = 0, // a command without data
    boolean = 1,
    int8 = 2,
    int16 = 3,
    int32 = 4,
    uint8 = 5,
    uint16 = 6,
    uint32 = 7,
    float32 = 8,
    dateTime = 9,
    text = 10,
    bytes = 11,
    structure = 12,   // up to four members, packed without padding
    dataBlock = 13,   // the value is the block's 32-bit length; its content follows in segments
    binaryBlock = 14, // transferred like dataBlock
};

// The ParIDs of drive function-block instances. They are reserved for the library: an action must ask for them.
inline constexpr u16 firstInstanceParId = 0x8000;
inline constexpr u16 lastInstanceParId = 0xF7FF;
inline constexpr u16 instanceParIdShift = 0x7800;

constexpr u16 toNumber(ParId id)
{
    return static_cast<u16>(id);
}

constexpr bool isReserved(ParId id)
{
    return toNumber(id) >= firstInstanceParId && toNumber(id) <= lastInstanceParId;
}

// The ParID `offset` numbers behind `first`: a unit of the digital I/O, or one of the three current filters.
constexpr ParId offsetParId(ParId first, unsigned offset)
{
    return static_cast<ParId>(static_cast<u16>(toNumber(first) + offset));
}

// A parameter of a drive function-block type (ParId::latchMode, say) in the instance that occupies `slot` (0 to 7).
constexpr ParId instanceParId(ParId parameter, unsigned slot)
{
    return offsetParId(parameter, instanceParIdShift + slot);
}

} // namespace vrd7
