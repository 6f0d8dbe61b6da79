// The one allocation that holds the manager's whole object model. It is taken at start-up and never freed.
#pragma once

#include "nc_manager/coupling/records.h"
#include "nc_manager/errors/net_trace_control.h"
#include "nc_manager/objects/records.h"
#include "shared/multi_ax_trace.h"

#include <optional>

namespace vrd7::man {

// The regions of the allocation, in their order. Each record in them has its default values.
struct object_memory {
    nc_list* list = nullptr;
    std::span<nc_idle_msg> hprio_fifo;
    std::span<nc_mod> modules;
    std::span<nc_obj> objects;
    MutableBytes net_trace;
    std::span<PlkIfInfo> plk_ifs;
    std::span<nwc_brc_rec> plk_broadcasts;
    zwi_tables first_zwi;
    zwi_tables second_zwi;
    MutableBytes buffer;
    // The user records of the objects for which the user's program has no variable.
    std::span<VRD7AXIS_typ> axis_records;
    std::span<mod_obj_user> channel_records;
    std::span<McAxisCfg> axis_cfgs;
    ncMULTI_AX_TRACE* trace_record = nullptr;
    nc_obj* diagnostics_trace_object = nullptr;
    ncMULTI_AX_TRACE* diagnostics_trace_record = nullptr;
    ncNET_GLOBAL* net_global = nullptr;
};

net_trace_size net_trace_size_of(const nc_cfg_summary& summary);

// Binds the user's variables to the deployment records and takes memory for all the rest. Nothing after a logged error.
std::optional<object_memory> allocate_object_memory(const nc_cfg_summary& summary);

} // namespace vrd7::man
