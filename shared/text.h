// Texts in fields of a fixed size: nothing here reads or writes past the field.
#pragma once

#include "shared/bytes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vrd7 {

// The text in a field: up to its terminator, or all of the field when it has none.
constexpr std::string_view textOf(std::span<const char> field)
{
    const std::string_view all{field.data(), field.size()};
    return all.substr(0, all.find('\0'));
}

// The text at an address from outside, of at most `limit` characters.
inline std::string_view textAt(const char* text, std::size_t limit)
{
    std::size_t length = 0;
    while (text != nullptr && length < limit && text[length] != '\0')
        ++length;
    return {text, length};
}

inline std::string_view asText(Bytes bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes asBytes(std::string_view text)
{
    return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

// Builds a text in the caller's field. The text is always terminated; what does not fit is cut off.
class TextBuilder {
public:
    explicit TextBuilder(std::span<char> field) : field_{field} { advance(0); }

    TextBuilder& append(std::string_view text)
    {
        if (!text.empty() && room() != 0)
            std::memmove(&field_[length_], text.data(), text.size() < room() ? text.size() : room());
        return advance(text.size());
    }

    TextBuilder& append(char character) { return append({&character, 1}); }

    // As printf. Numbers are 32 bits wide: write %d and %u, never %ld or %lu.
    [[gnu::format(printf, 2, 3)]] TextBuilder& format(const char* pattern, ...)
    {
        std::va_list arguments;
        va_start(arguments, pattern);
        formatList(pattern, arguments);
        va_end(arguments);
        return *this;
    }

    [[gnu::format(printf, 2, 0)]] TextBuilder& formatList(const char* pattern, std::va_list arguments)
    {
        const int wanted = std::vsnprintf(field_.data() + length_, field_.size() - length_, pattern, arguments);
        return advance(wanted > 0 ? static_cast<std::size_t>(wanted) : 0);
    }

    std::string_view text() const { return {field_.data(), length_}; }
    const char* c_str() const { return field_.empty() ? "" : field_.data(); }
    std::size_t size() const { return length_; }
    std::size_t room() const { return field_.empty() ? 0 : field_.size() - 1 - length_; }
    bool wasCut() const { return cut_; }

private:
    TextBuilder& advance(std::size_t wanted)
    {
        cut_ = cut_ || wanted > room();
        length_ += wanted < room() ? wanted : room();
        if (!field_.empty())
            field_[length_] = '\0';
        return *this;
    }

    std::span<char> field_;
    std::size_t length_ = 0;
    bool cut_ = false;
};

// Copies a text into a field, cut so that its terminator fits. False when it was cut.
inline bool copyText(std::span<char> field, std::string_view text)
{
    return !TextBuilder{field}.append(text).wasCut();
}

// strtol as on the controller, where a long has 32 bits: larger values saturate.
inline i32 strtol32(const char* text, char** end, int base)
{
    const long long value = std::strtoll(text, end, base);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<i32>(value);
}

// strtoul likewise: a minus sign negates modulo 2^32, and a magnitude beyond 32 bits gives the largest value.
inline u32 strtoul32(const char* text, char** end, int base)
{
    const long long value = std::strtoll(text, end, base);
    return value > i64{UINT32_MAX} || value < -i64{UINT32_MAX} ? UINT32_MAX : static_cast<u32>(value);
}

} // namespace vrd7
