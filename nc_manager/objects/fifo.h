// A FIFO that lives in place. `Slots` is a std::array, or a std::span over memory of the manager's allocation. It has
// no lock of its own: writer and reader hold one critical section.
#pragma once

#include "shared/types.h"

#include <optional>

namespace vrd7::man {

template <typename Slots>
struct nc_fifo {
    using element = typename Slots::value_type;

    Slots slots{}; // a slot keeps its element after it was read
    u16 write_index = 0;
    u16 read_index = 0;
    bool full = false;

    bool empty() const { return read_index == write_index && !full; }
    u16 after(u16 index) const { return index + 1u == slots.size() ? u16{0} : static_cast<u16>(index + 1); }

    // False when there is no room.
    bool push(const element& value);
    std::optional<element> pop();

    void clear()
    {
        read_index = write_index;
        full = false;
    }
};

template <typename Slots>
void nc_fifo_init(nc_fifo<Slots>& fifo, Slots slots)
{
    fifo = {.slots = slots};
}

// The slot that the next element goes into; null when the FIFO is full.
template <typename Slots>
typename Slots::value_type* nc_fifo_get_p_wr_data(nc_fifo<Slots>& fifo)
{
    return fifo.full ? nullptr : &fifo.slots[fifo.write_index];
}

// The oldest element; null when the FIFO is empty.
template <typename Slots>
typename Slots::value_type* nc_fifo_get_p_rd_data(nc_fifo<Slots>& fifo)
{
    return fifo.empty() ? nullptr : &fifo.slots[fifo.read_index];
}

template <typename Slots>
bool nc_fifo<Slots>::push(const element& value)
{
    element* const slot = nc_fifo_get_p_wr_data(*this);
    if (slot == nullptr)
        return false;
    *slot = value;
    write_index = after(write_index);
    full = write_index == read_index;
    return true;
}

template <typename Slots>
auto nc_fifo<Slots>::pop() -> std::optional<element>
{
    const element* const slot = nc_fifo_get_p_rd_data(*this);
    if (slot == nullptr)
        return std::nullopt;
    read_index = after(read_index);
    full = false;
    return *slot;
}

} // namespace vrd7::man
