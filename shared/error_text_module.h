// The format of an error-text module, which brings the messages in another language. It holds two tables, each an
// index in one section and terminated texts in the next. An index is a u16 count, the u32 length of the texts and the
// entries, which follow the order of errors.def or par_ids.def; the last entry has the number 65535.
#pragma once

#include "shared/types.h"

namespace vrd7::errorTextModule {

inline constexpr u8 ncType = 13;

inline constexpr u32 errorIndexSection = 1;
inline constexpr u32 errorTextSection = 2;
inline constexpr u32 parameterIndexSection = 3;
inline constexpr u32 parameterNameSection = 4;

inline constexpr u16 closingNumber = 0xFFFF;

struct ErrorEntry {
    u16 number;
    u16 offsetLow;
    u8 offsetHigh;
    u8 infoTextDistance; // of the second text from the start of the first; 0 = none

    constexpr u32 offset() const { return offsetLow | u32{offsetHigh} << 16; }
    constexpr u32 lastTextOffset() const { return offset() + infoTextDistance; }
};
VRD7_SIZE_IS(ErrorEntry, 6);

struct ParameterEntry {
    u16 number;
    u16 offsetLow;
    u16 offsetHigh;

    constexpr u32 offset() const { return offsetLow | u32{offsetHigh} << 16; }
    constexpr u32 lastTextOffset() const { return offset(); }
};
VRD7_SIZE_IS(ParameterEntry, 6);

} // namespace vrd7::errorTextModule
