#include "host/drive/value.h"

#include "shared/par_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vrd7::host {

namespace {

// A ParID that has no row is taken for a 32-bit integer.
ParType firstNumberType(ParId id)
{
    const ParRow* row = findParRow(id);
    if (row == nullptr)
        return ParType::int32;
    return row->type == ParType::structure ? row->members[0] : row->type;
}

f64 numberOf(ParType type, Bytes bytes)
{
    switch (type) {
    case ParType::int8: return load<i8>(bytes);
    case ParType::int16: return load<i16>(bytes);
    case ParType::int32: return load<i32>(bytes);
    case ParType::float32: return load<f32>(bytes);
    default: return load<u32>(bytes.first(std::min<std::size_t>(bytes.size(), fixedLength(type))));
    }
}

template <typename Number>
std::string formatted(const char* format, Number number)
{
    char text[48];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

std::string inHexadecimal(Bytes data)
{
    constexpr std::size_t mostShown = 16;
    std::string text;
    for (const u8 byte : data.first(std::min(data.size(), mostShown)))
        text += formatted(text.empty() ? "%02X" : " %02X", byte);
    return data.size() > mostShown ? text + formatted(" ... (%zu bytes)", data.size()) : text;
}

} // namespace

Value Value::fromNumber(ParId id, f64 number)
{
    const ParType type = firstNumberType(id);
    if (type == ParType::float32)
        return of(static_cast<f32>(number));
    const i64 integer = std::llround(number);
    return Value{bytesOf(integer).first(fixedLength(type))};
}

f64 Value::toNumber(ParId id) const
{
    return numberOf(firstNumberType(id), bytes_);
}

ParForm formOf(ParId id)
{
    const ParRow* row = findParRow(id);
    return row != nullptr ? ParForm{true, row->type, row->length} : ParForm{};
}

std::string toString(ParId id)
{
    const ParRow* row = findParRow(id);
    const std::string number = formatted(isReserved(id) ? "0x%X" : "%d", toNumber(id));
    return row != nullptr ? number + " (" + row->name + ")" : number;
}

std::string toString(ParId id, Bytes data)
{
    const ParRow* row = findParRow(id);
    if (row == nullptr || data.size() != row->length || firstNumberType(id) == ParType::dateTime ||
        fixedLength(firstNumberType(id)) == 0)
        return inHexadecimal(data);

    std::string text;
    ByteReader reader{data};
    for (const ParType type : row->type == ParType::structure ? row->members : decltype(row->members){row->type}) {
        if (type != ParType::none)
            text += formatted(text.empty() ? "%.10g" : ", %.10g", numberOf(type, reader.take(fixedLength(type))));
    }
    return text;
}

} // namespace vrd7::host
