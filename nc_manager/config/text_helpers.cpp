#include "nc_manager/config/text_helpers.h"

#include <algorithm>

namespace vrd7::man {
namespace {

// The C library wants a terminator.
struct terminated_number {
    explicit terminated_number(std::string_view from) { copyText(text, from); }
    char text[128];
};

char upper_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view without_blanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

} // namespace

i32 text_to_i32(std::string_view text, int base)
{
    return strtol32(terminated_number{text}.text, nullptr, base);
}

u32 text_to_u32(std::string_view text, int base)
{
    return strtoul32(terminated_number{text}.text, nullptr, base);
}

u32 nc_text_to_ulong(std::string_view text)
{
    return text_to_u32(text, text.starts_with("0x") || text.starts_with("0X") ? 16 : 10);
}

u16 nc_text_to_UINT(std::string_view text)
{
    return static_cast<u16>(nc_text_to_ulong(text));
}

f32 nc_text_to_REAL(std::string_view text)
{
    return static_cast<f32>(std::strtod(terminated_number{text}.text, nullptr));
}

void nc_strupr(std::span<char> text)
{
    for (char& c : text.first(textOf(text).size()))
        c = upper_case(c);
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper_case(x) == upper_case(y); });
}

list_item string_copy_until_separator(std::string_view list, char separator)
{
    const std::size_t end = list.find(separator);
    if (end == std::string_view::npos)
        return {without_blanks(list), {}, false};
    return {without_blanks(list.substr(0, end)), list.substr(end + 1), true};
}

void strcat_number_and_string(TextBuilder& text, i32 number, std::string_view suffix)
{
    text.format("%d", number).append(suffix);
}

TextBuilder& nc_version_to_string(u16 version, TextBuilder& text)
{
    return text.format("%X.%02X.%X", version >> 12, version >> 4 & 0xFF, version & 0xF);
}

} // namespace vrd7::man
