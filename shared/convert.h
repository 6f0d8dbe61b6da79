// Number conversions without undefined behaviour.
#pragma once

#include "shared/types.h"

#include <limits>
#include <optional>

namespace vrd7 {

// The value cut toward zero; nothing for NaN or a value that the integer cannot hold.
template <typename Integer>
constexpr std::optional<Integer> truncated(f64 value)
{
    using Limits = std::numeric_limits<Integer>;
    if (value > static_cast<f64>(Limits::min()) - 1.0 && value < static_cast<f64>(Limits::max()) + 1.0)
        return static_cast<Integer>(value);
    return std::nullopt;
}

// Drive positions wrap modulo 2^32.
constexpr i32 wrappingAdd(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b));
}

constexpr i32 wrappingSub(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b));
}

} // namespace vrd7
