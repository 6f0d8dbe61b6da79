// Building binary data of any length. Values are appended as they lie in memory, so little-endian.
#pragma once

#include "shared/bytes.h"

#include <vector>

namespace vrd7::host {

inline void appendBytes(std::vector<u8>& data, Bytes bytes)
{
    const std::size_t start = data.size();
    data.resize(start + bytes.size());
    copyBytes(MutableBytes{data}.subspan(start), bytes);
}

inline void appendBytes(std::vector<u8>& data, std::initializer_list<u8> bytes)
{
    appendBytes(data, Bytes{bytes.begin(), bytes.size()});
}

template <typename... Values>
void append(std::vector<u8>& data, const Values&... values)
{
    (appendBytes(data, bytesOf(values)), ...);
}

} // namespace vrd7::host
