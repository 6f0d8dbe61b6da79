// Info type and English texts of every error number. The table is large: only the manager's dictionary and the builder
// of error-text modules include it, everything else needs just errors.h.
#pragma once

#include "shared/errors.h"

#include <span>

namespace vrd7 {

// What the info word of an error record holds. The number types have the codes of the parameters' data types.
enum class InfoType : u8 {
    none = 0,
    int8 = 2,
    int16 = 3,
    int32 = 4,
    uint8 = 5,
    uint16 = 6,
    uint32 = 7,
    float32 = 8,
    parValue = 15, // a value of the record's ParID
    parId = 16,    // in the low 16 bits
};

struct ErrorRow {
    Error number;
    InfoType infoType;
    const char* text;
    const char* infoText; // empty when messages do not show the info
};

namespace error_table_detail {

inline constexpr ErrorRow rows[] = {
#define VRD7_ERROR(number, name, infoType, text, infoText) {Error::name, InfoType::infoType, text, infoText},
#include "shared/errors.def"
#undef VRD7_ERROR
};

constexpr bool ascends()
{
    Error previous = Error::none;
    for (const ErrorRow& row : rows) {
        if (row.number <= previous)
            return false;
        previous = row.number;
    }
    return previous == Error::responseError;
}

static_assert(ascends(), "errors.def must be sorted by number, with each number once, and end with 65535");

} // namespace error_table_detail

inline constexpr std::span<const ErrorRow> errorTable{error_table_detail::rows};

} // namespace vrd7
