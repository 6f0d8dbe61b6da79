// Reading and writing binary data at any alignment, within bounds. Values are little-endian unless named big.
#pragma once

#include "shared/types.h"

#include <bit>
#include <cstring>
#include <span>

namespace vrd7 {

static_assert(std::endian::native == std::endian::little);

using Bytes = std::span<const u8>;
using MutableBytes = std::span<u8>;

template <typename T>
Bytes bytesOf(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<const u8*>(&value), sizeof value};
}

template <typename T>
MutableBytes mutableBytesOf(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<u8*>(&value), sizeof value};
}

// Copies as much as both sides hold and returns that length.
inline std::size_t copyBytes(MutableBytes to, Bytes from)
{
    const std::size_t length = from.size() < to.size() ? from.size() : to.size();
    if (length != 0)
        std::memmove(to.data(), from.data(), length);
    return length;
}

// The value that the bytes begin with; missing bytes count as 0.
template <typename T>
T load(Bytes from)
{
    T value{};
    copyBytes(mutableBytesOf(value), from);
    return value;
}

// Stores as much of the value as there is room for.
template <typename T>
void store(MutableBytes to, const T& value)
{
    copyBytes(to, bytesOf(value));
}

constexpr u16 byteSwapped(u16 value)
{
    return __builtin_bswap16(value);
}

constexpr u32 byteSwapped(u32 value)
{
    return __builtin_bswap32(value);
}

// A position in a buffer. The first access that does not fit, and every one after it, gets nothing and turns ok()
// false, so a run of accesses needs one test at its end.
template <typename Byte>
class ByteCursor {
public:
    explicit ByteCursor(std::span<Byte> buffer) : buffer_{buffer} {}

    // The next bytes, or none when there are not that many.
    std::span<Byte> take(std::size_t length)
    {
        ok_ = ok_ && length <= remaining();
        if (!ok_)
            return {};
        position_ += length;
        return buffer_.subspan(position_ - length, length);
    }

    void skip(std::size_t length) { take(length); }

    void seek(std::size_t position)
    {
        position_ = 0;
        skip(position);
    }

    bool ok() const { return ok_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return buffer_.size() - position_; }
    std::span<Byte> passed() const { return buffer_.first(position_); }
    std::span<Byte> rest() const { return buffer_.subspan(position_); }

private:
    std::span<Byte> buffer_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

class ByteReader : public ByteCursor<const u8> {
public:
    using ByteCursor::ByteCursor;

    template <typename T>
    T read()
    {
        return load<T>(take(sizeof(T)));
    }

    template <typename T>
    T readBig()
    {
        return byteSwapped(read<T>());
    }
};

class ByteWriter : public ByteCursor<u8> {
public:
    using ByteCursor::ByteCursor;

    ByteWriter& append(Bytes bytes)
    {
        copyBytes(take(bytes.size()), bytes);
        return *this;
    }

    template <typename T>
    ByteWriter& write(const T& value)
    {
        return append(bytesOf(value));
    }

    template <typename T>
    ByteWriter& writeBig(T value)
    {
        return write(byteSwapped(value));
    }
};

} // namespace vrd7
