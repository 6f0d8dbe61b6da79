// The parameter groups of an axis: which fields of the axis record each of them sends, and where its result shows.
#pragma once

#include "nc_manager/commands/command.h"
#include "shared/axis.h"

namespace vrd7::man {

struct nc_obj;

struct par_group {
    command_state state;
    u16 bit;         // in `init_done_bits`
    bool on_virtual; // otherwise a virtual axis has nothing to send
    u8& (*result)(VRD7AXIS_typ& record);
    void (*build)(par_init_list& list, const nc_obj& axis);

    bool applies_to(const nc_obj& axis) const;
};

// Those of the first current filter, in the order of AxisCurrentFilter::coefficients. The other two filters follow
// each.
inline constexpr ParId filter_coefficient_ids[] = {ParId::currentFilter1A0, ParId::currentFilter1A1,
                                                   ParId::currentFilter1B0, ParId::currentFilter1B1,
                                                   ParId::currentFilter1B2};

// The drive takes a row of switches as one byte: bit i tells whether the i-th of them is on.
template <typename Switch, std::size_t count, typename Test>
u8 as_bits(const Switch (&switches)[count], Test is_on)
{
    unsigned bits = 0;
    for (std::size_t i = 0; i < count; ++i)
        bits |= unsigned{is_on(switches[i])} << i;
    return static_cast<u8>(bits);
}

// In the order in which a global initialisation sends them.
std::span<const par_group> par_groups();

// `state` is that of a group.
const par_group& par_group_of(command_state state);

// Shows a group as initialised, and the whole axis when it was the last one missing.
void mark_initialised(nc_obj& axis, const par_group& group);

// The opposite, for one group and for all of them.
void mark_uninitialised(nc_obj& axis, const par_group& group);
void DeleteInitStatusAxObj(nc_obj& axis);

} // namespace vrd7::man
