// The fixed-width number types, and the macros that pin an interface layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vrd7 {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using f32 = float;
using f64 = double;

// The number behind a named constant.
template <typename Enum>
constexpr std::underlying_type_t<Enum> raw(Enum value)
{
    return static_cast<std::underlying_type_t<Enum>>(value);
}

} // namespace vrd7

#define VRD7_FIELD_AT(Record, field, offset) static_assert(offsetof(Record, field) == (offset))
#define VRD7_SIZE_IS(Record, size) static_assert(sizeof(Record) == (size))
