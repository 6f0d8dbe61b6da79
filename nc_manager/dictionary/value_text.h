// Parameter values between their binary form and text. Everything here is pure and may run in any task.
#pragma once

#include "shared/bytes.h"
#include "shared/errors.h"
#include "shared/par_ids.h"

#include <array>
#include <string_view>

namespace vrd7 {
class TextBuilder;
}

namespace vrd7::man {

// What one request of the cyclic parameter channel can carry.
inline constexpr u16 max_par_value_length = 6;

// No value's text is longer than this, with its terminator.
inline constexpr u16 max_par_text_size = 32;

// A value that is longer than `bytes` is not in it: only its length is told, and the caller must test that.
struct par_value {
    std::array<u8, max_par_value_length> bytes{};
    u16 length = 0;
};

// Reads as many bytes at `source` as the ParID's type has; 6 for a ParID without descriptor.
par_value copy_service_par_dat(ParId id, const void* source);

struct value_from_text {
    Error error = Error::none; // textParIdInvalid or textToDataNotPossible
    par_value value{};
};

// Numbers are decimal, or hexadecimal after "0x"; the members of a structure are separated by one character. Neither
// range nor syntax is checked, as stored tables rely on that: "300" for a byte gives 44, no digits give 0.
value_from_text convert_text_to_wr_dat(ParId id, std::string_view text);

struct text_from_value {
    Error error = Error::none; // textParIdInvalid or dataToTextNotPossible
    u16 length = 0;            // of the value, not of the text
};

// The text is terminated and cut to its field. It is empty after an error and for a byte string of more than 6 bytes.
text_from_value convert_rd_dat_to_text(ParId id, Bytes data, std::span<char> text);

// Appends the number that `data` begins with. False, and nothing appended, when the type is not that of a number.
bool append_number(TextBuilder& text, ParType type, Bytes data);

} // namespace vrd7::man
