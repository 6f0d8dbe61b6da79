// Numbers and lists in the texts of the configuration. The texts need no terminator.
#pragma once

#include "shared/text.h"

namespace vrd7::man {

// As strtol and strtoul at 32 bits: the number ends at the first other character, and no digits give 0.
i32 text_to_i32(std::string_view text, int base = 10);
u32 text_to_u32(std::string_view text, int base = 10);

// Hexadecimal after "0x" or "0X", otherwise decimal: a leading 0 does not mean octal.
u32 nc_text_to_ulong(std::string_view text);
u16 nc_text_to_UINT(std::string_view text); // the low 16 bits of that
f32 nc_text_to_REAL(std::string_view text);

// Turns the ASCII letters of a text into upper case.
void nc_strupr(std::span<char> text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

struct list_item {
    std::string_view text; // without blanks at either end
    std::string_view rest; // what follows the separator
    bool separated;        // false for the last item
};

// The first item of a list.
list_item string_copy_until_separator(std::string_view list, char separator = ',');

void strcat_number_and_string(TextBuilder& text, i32 number, std::string_view suffix);

// Appends 0x5012 as "5.01.2".
TextBuilder& nc_version_to_string(u16 version, TextBuilder& text);

// Versions that differ only in their last digit work together.
constexpr bool versions_compatible(u16 a, u16 b)
{
    return ((a ^ b) & 0xFFF0) == 0;
}

} // namespace vrd7::man
