// What the three kinds of interface record have in common, for the code that reads the configuration.
#pragma once

#include "nc_manager/config/nc_cfg.h"
#include "shared/text.h"

#include <algorithm>

namespace vrd7::man {

// A POWERLINK record with this in front of its name stands for a ZWI interface.
inline constexpr std::string_view zwi_name_prefix = "ZWI.";

struct cfg_interface {
    InterfaceKind kind;
    u16 index; // among its kind
    std::string_view name;
    u8* node_count;
    std::span<u16> node_list; // all of its room

    std::span<u16> listed_nodes() const
    {
        return {node_list.begin(), std::find(node_list.begin(), node_list.end(), 0)};
    }
};

// Visits the CAN, then the POWERLINK, then the ZWI interfaces.
template <typename Visit>
void for_each_interface(const nc_cfg_summary& summary, Visit visit)
{
    const auto visit_all = [&](InterfaceKind kind, auto records) {
        u16 index = 0;
        for (auto& record : records)
            visit(cfg_interface{kind, index++, textOf(record.name), &record.node_count, record.node_list});
    };
    visit_all(InterfaceKind::can, summary.can);
    visit_all(InterfaceKind::powerlink, summary.plk);
    visit_all(InterfaceKind::zwi, summary.zwi);
}

constexpr u32 highest_node(InterfaceKind kind)
{
    switch (kind) {
    case InterfaceKind::can: return std::extent_v<decltype(can_if_cfg::node_list)>;
    case InterfaceKind::powerlink: return std::extent_v<decltype(plk_if_cfg::node_list)>;
    case InterfaceKind::zwi: return std::extent_v<decltype(zwi_if_cfg::node_list)>;
    }
    return 0;
}

} // namespace vrd7::man
