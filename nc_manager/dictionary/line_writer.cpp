/*
 * Cuts each text into pieces that fit a line and lays them from the front of the buffer on, until
 * the texts end or the room does.
 */
#include "nc_manager/dictionary/line_writer.h"

#include <cstring>

namespace vrd7::man {

void line_writer::write(std::string_view text)
{
    const std::size_t terminator = format_.terminated ? 1 : 0;
    // The loop runs at least once, so an empty text still takes a line.
    do {
        const std::span<char> line = rest_.first(rest_.size() < format_.columns ? rest_.size() : format_.columns);
        if (line.size() <= terminator) {
            ran_out_ = true;
            return;
        }
        // Filling the whole line first supplies both the padding and the terminator.
        std::memset(line.data(), format_.terminated ? '\0' : ' ', line.size());
        text.remove_prefix(text.copy(line.data(), fitting_length(text, line.size() - terminator)));
        rest_ = rest_.subspan(line.size());
        ++lines_;
    } while (!text.empty());
}

std::size_t line_writer::fitting_length(std::string_view text, std::size_t room) const
{
    if (text.size() <= room)
        return text.size();
    // The blank stays on the line it ends: with room for 10, "axis not ready" splits after 9
    // characters into "axis not " and "ready".
    const std::size_t last_blank = text.substr(0, room).rfind(' ');
    return format_.wrap_at_blanks && last_blank != std::string_view::npos ? last_blank + 1 : room;
}

} // namespace vrd7::man
