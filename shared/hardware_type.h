// The hardware types that drives report, also called their hardware classes.
#pragma once

#include "shared/types.h"

namespace vrd7::hardware_type {

inline constexpr u8 first_generation = 1;
inline constexpr u8 last_with_one_channel = 4;
inline constexpr u8 first_with_two_channels = 5;
inline constexpr u8 second_with_two_channels = 6;
inline constexpr u8 third_with_two_channels = 7;
inline constexpr u8 three_channels = 12; // from here on a drive also needs a PDO mapping
inline constexpr u8 zwi = 128;
inline constexpr u8 simulated = 129;
inline constexpr u8 unknown = 255;

} // namespace vrd7::hardware_type
