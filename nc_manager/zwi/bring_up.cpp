#include "nc_manager/zwi/bring_up.h"

#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/zwi/nodes.h"
#include "nc_manager/zwi/task.h"

namespace vrd7::man {
namespace {

// How a group differs from the other two.
struct group_kind {
    zwi_kind drives;
    const char* module;
    const char* start_name;
    Error module_missing;
    void (*init_interface)(nc_list& list, zwi_group& group, std::size_t position);
};

constexpr group_kind first_zwi{zwi_kind::zwi, "vrd7zwi", "VRD7ZWI", Error::zwiModuleMissing, ZWI_IF_Init};
constexpr group_kind second_zwi{zwi_kind::zwi, "vrd7zwi2", "VRD7ZWI2", Error::zwiInitFailed, ZWI_IF_Init};
constexpr group_kind simulation{zwi_kind::simulated, "vrd7sim", "VRD7SIM", Error::simModuleMissing, SIM_IF_Init};

void log_timeouts(const char* name, const zwi_group_rec& group)
{
    if (group.timeout_acyc_resp_usec != 0)
        log_warning(group.timeout_acyc_resp_usec, "%s CFG timeout_acyc_resp_usec", name);
    if (group.timeout_cyc_resp_usec != 0)
        log_warning(group.timeout_cyc_resp_usec, "%s CFG timeout_cyc_resp_usec", name);
}

// Where a section of a module begins; 0 when there is no such module or section.
u32 section_address(const ncmod_props& module, u16 section)
{
    return module ? Addr32<const u8>{read_section(module.address, section).data.data()}.bits() : 0;
}

// A copy that does not know it is one has entered its start function where the original's belongs. Both have the
// function at the same place in their code.
void sort_out_start_functions(nc_list& list)
{
    constexpr u16 code_section = 1;
    const ncmod_props copy = get_ncmod_properties_by_name(list.os_fn, second_zwi.module);
    const u32 copy_code = section_address(copy, code_section);
    const u32 own_code = section_address(get_ncmod_properties_by_name(list.os_fn, first_zwi.module), code_section);
    Addr32<ZwiStartFunction>& start = list.zwi.first.record.start_function;
    if (own_code == 0 || copy_code == 0 || start.bits() <= copy_code ||
        start.bits() >= section_address(copy, code_section + 1))
        return;
    list.zwi.second.record.start_function = start;
    start = Addr32<ZwiStartFunction>::fromBits(start.bits() - copy_code + own_code);
}

Error ZWI_CallStartFunction(zwi_group_rec& group, const char* name)
{
    ZwiStartFunction* const start = group.start_function;
    if (start == nullptr) {
        log_error(0, "%s StartFunction missing", name);
        return Error::zwiInitFailed;
    }
    if (const u32 result = start(&group, &group, name, group.if_count); result != 0) {
        log_error(result, "%s StartFunction error", name);
        return Error::zwiInitFailed;
    }
    return Error::none;
}

Error start_group(nc_list& list, zwi_group& group, const group_kind& kind, const ncmod_props& module)
{
    const task_class_info info = nc_get_taskclass_info(group.record.task_class);
    if (info.error != Error::none)
        return info.error;
    group.record.cycle_us = info.cycle_us;
    group.record.tolerance_us = info.tolerance_us;

    if (!module) {
        if (kind.module_missing == Error::zwiInitFailed) // which refers to the logbook
            log_error(0, "Library %s does not exist", kind.module);
        return kind.module_missing;
    }
    for (std::size_t position = 0; position < group.tables.interfaces.size(); ++position)
        kind.init_interface(list, group, position);
    return ZWI_CallStartFunction(group.record, kind.start_name);
}

bool is_member(const nc_mod& mod, const zwi_group& group, const group_kind& kind)
{
    return mod.on_zwi == kind.drives &&
           (kind.drives == zwi_kind::simulated || mod.list->cfg.zwi[mod.if_idx].task_class == group.record.task_class);
}

// `error` is that of the group's task, if it needs one.
void bring_up(nc_list& list, zwi_group& group, const group_kind& kind, err_rec error = {})
{
    const ncmod_props module = get_ncmod_properties_by_name(list.os_fn, kind.module);
    if (error.number == Error::none)
        error.number = start_group(list, group, kind, module);
    for (nc_mod& mod : list.modules()) {
        if (!is_member(mod, group, kind))
            continue;
        if (error.number == Error::none)
            ZWI_Node_InitNcSysModDat(mod, module);
        else if (!mod.has_init_error())
            mod.init_err = mod.net_err = error;
    }
}

} // namespace

void ZWI_NcCfg_SpecialPar_Info(const nc_list& list)
{
    log_timeouts("ZWI", list.zwi.first.record);
    log_timeouts("SIM", list.zwi.simulation.record);
}

void bring_up_zwi_and_simulation(nc_list& list)
{
    zwi_state& groups = list.zwi;
    sort_out_start_functions(list);
    if (groups.first.record.node_count != 0)
        bring_up(list, groups.first, first_zwi);
    if (groups.second.record.node_count != 0)
        bring_up(list, groups.second, second_zwi, extra_ZWI_task_install(list));
    if (groups.simulation.record.node_count != 0) {
        groups.simulation.record.task_class = list.nc_tc;
        groups.simulation.record.time = &list.system_time;
        bring_up(list, groups.simulation, simulation);
    }
}

} // namespace vrd7::man
