// The value of a short drive parameter as it travels, and what the dictionary says about its form.
#pragma once

#include "shared/bytes.h"
#include "shared/par_ids.h"

#include <array>
#include <string>

namespace vrd7::host {

// As many bytes as one cyclic request carries, little-endian; those that a parameter does not use are 0.
class Value {
public:
    static constexpr std::size_t capacity = 6;

    Value() = default;
    // Takes as many as there is room for.
    explicit Value(Bytes bytes) { copyBytes(bytes_, bytes); }

    // The members one behind the other, without padding: Value::of(i32{900}, u8{1}).
    template <typename... Members>
    static Value of(Members... members)
    {
        static_assert((sizeof(Members) + ...) <= capacity);
        Value value;
        ByteWriter writer{value.bytes_};
        (writer.write(members), ...);
        return value;
    }

    // The number in the data type of the parameter; of a structure, as its first member.
    static Value fromNumber(ParId id, f64 number);
    f64 toNumber(ParId id) const;

    template <typename T>
    T as(std::size_t offset = 0) const
    {
        return load<T>(bytes().subspan(offset));
    }

    Bytes bytes() const { return bytes_; }
    bool operator==(const Value&) const = default;

private:
    std::array<u8, capacity> bytes_{};
};

struct ParForm {
    bool known = false;
    ParType type = ParType::none;
    u8 length = 0;

    bool isDataBlock() const { return type == ParType::dataBlock || type == ParType::binaryBlock; }
    // Whether it travels as its length, followed by segments.
    bool isSegmented() const { return isDataBlock() || length > Value::capacity; }
};

ParForm formOf(ParId id);

// As "115 (Basis movements: ...)".
std::string toString(ParId id);
// As "900, 1" for a structure of two members; in hexadecimal for what is no number.
std::string toString(ParId id, Bytes data);

} // namespace vrd7::host
