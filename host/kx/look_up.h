// Finding a value in a map without handling iterators.
#pragma once

namespace vrd7::host::os {

// Null when the map has no such key.
template <typename Map>
auto* lookUp(Map& map, const typename Map::key_type& key)
{
    const auto entry = map.find(key);
    return entry != map.end() ? &entry->second : nullptr;
}

} // namespace vrd7::host::os
