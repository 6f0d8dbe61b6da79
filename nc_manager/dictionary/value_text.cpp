/*
 * Converts parameter values to text and back, guided by the ParID's descriptor. Single numbers and
 * structures take the same path, as number_types presents both as a list of number types; byte
 * strings are copied and dates can only be turned into text. Numbers pass through u32 bit patterns
 * when parsed and are cut to the width of their field. Values above six bytes are never copied,
 * and the length returned with them is what tells the caller.
 */
#include "nc_manager/dictionary/value_text.h"

#include "nc_manager/dictionary/date_time.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "shared/par_table.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr std::size_t max_input_size = 128;

bool is_byte_string(const par_desc& desc)
{
    return desc.type == ParType::text || desc.type == ParType::bytes;
}

bool fits_value(const par_desc& desc)
{
    return desc.length <= max_par_value_length;
}

bool is_number(ParType type)
{
    // A date has to be excluded by name; the other types that are no numbers are recognised by
    // having no fixed length.
    return type != ParType::dateTime && fixedLength(type) != 0;
}

// The types of the numbers that a value is made of: none, one, or the members of a structure.
std::span<const ParType> number_types(const par_desc& desc)
{
    // The span refers to the descriptor itself and is valid only as long as that is.
    if (desc.type != ParType::structure)
        return {&desc.type, desc.type == ParType::none ? 0U : 1U};
    std::size_t count = 0;
    // The list ends at the first none, or with the array when every place is taken.
    while (count < desc.members.size() && desc.members[count] != ParType::none)
        ++count;
    return std::span{desc.members}.first(count);
}

bool converts_as_numbers(const par_desc& desc)
{
    // The type none passes this loop, having no numbers to test, and converts to an empty text.
    for (const ParType type : number_types(desc)) {
        if (!is_number(type))
            return false;
    }
    return fits_value(desc);
}

// The bits of the number that `text` begins with.
u32 parse_number(ParType type, const char* text, char** end)
{
    // A float travels as its bit pattern, so 1.5 is returned as 0x3FC00000 and not as the number
    // 1.
    if (type == ParType::float32)
        return std::bit_cast<u32>(static_cast<f32>(std::strtod(text, end)));
    // Hexadecimal is tested before the sign matters, so signed types accept bit patterns too:
    // "0xFFFF" for an int16 stores -1.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return strtoul32(text, end, 16);
    const bool is_signed = type == ParType::int8 || type == ParType::int16 || type == ParType::int32;
    return is_signed ? static_cast<u32>(strtol32(text, end, 10)) : strtoul32(text, end, 10);
}

void parse_numbers(const par_desc& desc, std::string_view text, MutableBytes value)
{
    char terminated[max_input_size];
    // The C number parsers stop at a terminator, which a string_view does not promise.
    copyText(terminated, text);

    char* next = terminated;
    ByteWriter writer{value};
    for (const ParType type : number_types(desc)) {
        // Only the low bytes that fit the field are kept: 300 is 0x12C, and a byte keeps 0x2C.
        store(writer.take(fixedLength(type)), parse_number(type, next, &next));
        // One character is skipped whatever it is, but never the terminator. A text that is too
        // short therefore leaves its last members 0: "5,7" for three members gives 5, 7 and 0.
        if (*next != '\0')
            ++next;
    }
}

void append_numbers(TextBuilder& text, const par_desc& desc, Bytes data)
{
    ByteReader reader{data};
    const char* separator = "";
    for (const ParType type : number_types(desc)) {
        // Each take moves the reader on by one member, so the fields must lie packed and in the
        // order of the type list.
        append_number(text.append(separator), type, reader.take(fixedLength(type)));
        separator = " ";
    }
}

void append_date_time(TextBuilder& text, Bytes data)
{
    const calendar_time time = unpack_date_time_t5(load<date_time_t5>(data));
    // Only the year is not padded, as in 2024/03/07,09:05:00.00.
    text.format("%u/%02u/%02u,%02u:%02u:%02u.%02u", time.year, time.month, time.day, time.hour, time.minute,
                time.second, time.hundredths);
}

} // namespace

bool append_number(TextBuilder& text, ParType type, Bytes data)
{
    // Testing first keeps types without a number form out of the default case below, which reads
    // four bytes.
    if (!is_number(type))
        return false;
    switch (type) {
    case ParType::int8: text.format("%d", load<i8>(data)); break;
    case ParType::int16: text.format("%d", load<i16>(data)); break;
    case ParType::int32: text.format("%d", load<i32>(data)); break;
    case ParType::boolean:
    case ParType::uint8: text.format("%u", load<u8>(data)); break;
    case ParType::uint16: text.format("%u", load<u16>(data)); break;
    // Eight significant digits hide the rounding of a float: 0.1 shows as 0.1, where nine digits
    // would show 0.100000001.
    case ParType::float32: text.format("%.8g", static_cast<f64>(load<f32>(data))); break;
    default: text.format("%u", load<u32>(data)); break;
    }
    return true;
}

par_value copy_service_par_dat(ParId id, const void* source)
{
    const par_desc* desc = ptr_par_desc(id);
    par_value value{.length = desc != nullptr ? u16{desc->length} : max_par_value_length};
    // For a longer type the source is not read at all, and the bytes stay zero.
    if (value.length <= max_par_value_length)
        copyBytes(value.bytes, {static_cast<const u8*>(source), value.length});
    return value;
}

value_from_text convert_text_to_wr_dat(ParId id, std::string_view text)
{
    const par_desc* desc = ptr_par_desc(id);
    if (desc == nullptr)
        return {.error = Error::textParIdInvalid};

    par_value value{.length = desc->length};
    // A structure that is longer than six bytes or has a member that is no number fails this test
    // and ends in the error below, as does a date. A byte string that is too long is no error: its
    // bytes stay zero and its length is returned.
    if (converts_as_numbers(*desc))
        parse_numbers(*desc, text, value.bytes);
    else if (!is_byte_string(*desc))
        return {.error = Error::textToDataNotPossible};
    else if (fits_value(*desc))
        copyBytes(std::span{value.bytes}.first(value.length), asBytes(text));
    return {.value = value};
}

text_from_value convert_rd_dat_to_text(ParId id, Bytes data, std::span<char> text)
{
    TextBuilder builder{text};
    const par_desc* desc = ptr_par_desc(id);
    if (desc == nullptr)
        return {.error = Error::textParIdInvalid};

    // Dates are handled first because the tests below would refuse them. The length reported is 6,
    // although the date itself is read from five bytes.
    if (desc->type == ParType::dateTime) {
        append_date_time(builder, data);
        return {.length = max_par_value_length};
    }
    if (converts_as_numbers(*desc))
        append_numbers(builder, *desc, data);
    else if (!is_byte_string(*desc))
        return {.error = Error::dataToTextNotPossible};
    else if (fits_value(*desc))
        builder.append(asText(data).substr(0, desc->length));
    return {.length = desc->length};
}

} // namespace vrd7::man
