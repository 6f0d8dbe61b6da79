// Lays texts out in a buffer that is a sequence of lines of equal width, as a display wants them.
#pragma once

#include "shared/types.h"

#include <span>
#include <string_view>

namespace vrd7::man {

struct line_format {
    u16 columns = 0;         // the last line is shorter when the buffer is no multiple of this
    bool terminated = false; // each line is a terminated text; else it is filled up with blanks
    bool wrap_at_blanks = false;
};

class line_writer {
public:
    line_writer(std::span<char> buffer, line_format format) : rest_{buffer}, format_{format} {}

    // The text begins a new line and takes as many as it needs.
    void write(std::string_view text);

    u16 lines() const { return lines_; }
    bool ran_out() const { return ran_out_; }

private:
    std::size_t fitting_length(std::string_view text, std::size_t room) const;

    std::span<char> rest_;
    line_format format_;
    u16 lines_ = 0;
    bool ran_out_ = false;
};

} // namespace vrd7::man
