#include "nc_manager/diagnostics/xml_writer.h"

#include "shared/text.h"

#include <bit>

namespace vrd7::man {
namespace {

constexpr u8 first_non_ascii = 0x80;

bool is_xml_character(u32 code)
{
    return code < 0xD800 || (code >= 0xE000 && code < 0xFFFE) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The length of the multi-byte UTF-8 character that the text begins with; 0 when there is none that XML allows.
std::size_t utf8_length(std::string_view text)
{
    constexpr u32 lowest_code_of_length[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<u8>(text.front());
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    if (length < 2 || length >= std::size(lowest_code_of_length) || length > text.size())
        return 0;
    u32 code = lead & (0x7FU >> length);
    for (const u8 next : asBytes(text.substr(1, length - 1))) {
        if (std::countl_one(next) != 1)
            return 0;
        code = code << 6 | (next & 0x3FU);
    }
    return code >= lowest_code_of_length[length] && is_xml_character(code) ? length : 0;
}

std::string_view entity_of(char character)
{
    switch (character) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
    }
}

} // namespace

xml_writer& xml_writer::markup(std::string_view text)
{
    const u64 needed = u64{length_} + text.size() + 1;
    complete_ = complete_ && (needed <= room_.size() || grow(2 * needed));
    if (complete_)
        length_ += text.copy(room_.data() + length_, text.size());
    room_[length_] = '\0';
    return *this;
}

xml_writer& xml_writer::attribute(std::string_view name, std::string_view text)
{
    return escaped_attribute(name, text, ampersands::escaped);
}

xml_writer& xml_writer::attribute(std::string_view name, u32 number)
{
    return formatted_attribute(name, "%u", number);
}

xml_writer& xml_writer::formatted_attribute(std::string_view name, const char* pattern, ...)
{
    char field[48];
    TextBuilder value{field};
    std::va_list arguments;
    va_start(arguments, pattern);
    value.formatList(pattern, arguments);
    va_end(arguments);
    return attribute(name, value.text());
}

xml_writer& xml_writer::undecoded_attribute(std::string_view name, std::string_view text)
{
    return escaped_attribute(name, text, ampersands::kept);
}

xml_writer& xml_writer::escaped_attribute(std::string_view name, std::string_view text, ampersands treatment)
{
    markup(" ").markup(name).markup("=\"");
    while (!text.empty()) {
        const std::size_t as_it_stands = treatment == ampersands::kept && text.front() == '&' ? 1 : utf8_length(text);
        if (as_it_stands != 0)
            markup(text.substr(0, as_it_stands));
        else
            escape(text.front());
        text.remove_prefix(as_it_stands != 0 ? as_it_stands : 1);
    }
    return markup("\"");
}

void xml_writer::escape(char character)
{
    const auto code = static_cast<u8>(character);
    char field[8];
    if (const std::string_view entity = entity_of(character); !entity.empty())
        markup(entity);
    else if (code >= first_non_ascii || character == '\t' || character == '\n' || character == '\r')
        markup(TextBuilder{field}.format("&#%u;", code).text());
    else
        markup(character < ' ' ? "?" : std::string_view{&character, 1});
}

bool xml_writer::grow(u64 size)
{
    pool_memory larger;
    if (err_rec ignored{}; !larger.allocate(ignored, size))
        return false;
    const std::span<char> room = larger.as<char>();
    copyText(room, text());
    room_ = room;
    grown_.swap(larger);
    return true;
}

} // namespace vrd7::man
