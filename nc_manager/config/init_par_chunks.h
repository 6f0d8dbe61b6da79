// The one walk through the chunks of an init-parameter module, for loading and for saving.
#pragma once

#include "nc_manager/config/init_par.h"

namespace vrd7::man {

// Calls `bool visit(offset in the user record, values)` for each chunk of section 2. The walk ends with an error, whose
// info is the position in the section, at a chunk that is cut off or that the visitor refuses.
template <typename Byte, typename Visitor>
err_rec for_each_initpar_chunk(std::span<Byte> data, Visitor visit)
{
    const auto refusal_at = [](std::size_t position) {
        return err_rec{ParId::none, Error::initParRangeExceeded, static_cast<u32>(position)};
    };

    ByteCursor<Byte> cursor{data};
    cursor.seek(load<initpar_header>(data).first_chunk());
    if (!cursor.ok())
        return refusal_at(offsetof(initpar_header, info));
    while (cursor.remaining() < sizeof(u16) || load<u16>(cursor.rest()) != 0) {
        const std::size_t position = cursor.position();
        const auto chunk = load<initpar_chunk>(cursor.take(sizeof(initpar_chunk)));
        const std::span<Byte> values = cursor.take(chunk.length);
        if (!cursor.ok() || !visit(u32{chunk.offset}, values))
            return refusal_at(position);
    }
    return {};
}

} // namespace vrd7::man
