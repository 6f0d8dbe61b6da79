// Writes an XML text of any length. It begins in the caller's buffer and moves into the system pool when it outgrows
// that, so it is not for cyclic code.
#pragma once

#include "nc_manager/storage/memory.h"

#include <string_view>

namespace vrd7::man {

class xml_writer {
public:
    // The buffer must not be empty.
    explicit xml_writer(std::span<char> buffer) : room_{buffer} {}

    // As it stands.
    xml_writer& markup(std::string_view text);

    // Each writes ` name="value"`. The text may hold any bytes: what is not UTF-8 is taken for Latin-1, and a
    // character that XML cannot express becomes "?".
    xml_writer& attribute(std::string_view name, std::string_view text);
    xml_writer& attribute(std::string_view name, u32 number);
    // As printf, for numbers and times.
    [[gnu::format(printf, 3, 4)]] xml_writer& formatted_attribute(std::string_view name, const char* pattern, ...);
    // For a value as the XML reader gives it: its entities are not decoded, so its ampersands stay.
    xml_writer& undecoded_attribute(std::string_view name, std::string_view text);

    // False when memory ran out and some of the text is missing.
    bool complete() const { return complete_; }
    // A terminator follows it.
    std::string_view text() const { return {room_.data(), length_}; }

private:
    enum class ampersands : u8 { escaped, kept };

    xml_writer& escaped_attribute(std::string_view name, std::string_view text, ampersands treatment);
    void escape(char character);
    bool grow(u64 size);

    std::span<char> room_;
    pool_memory grown_;
    std::size_t length_ = 0;
    bool complete_ = true;
};

} // namespace vrd7::man
