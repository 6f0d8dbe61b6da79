#include "nc_manager/diagnostics/service.h"
#include "nc_manager/dictionary/text_modules.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/object_list.h"
#include "nc_manager/objects/user_records.h"
#include "nc_manager/powerlink/interface.h"
#include "nc_manager/startup/element.h"
#include "nc_manager/startup/kernel_objects.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/startup/startup.h"
#include "nc_manager/transfer/cfg_parameters.h"
#include "nc_manager/zwi/simulation.h"
#include "nc_manager/zwi/tables.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// What start-up learns of the controller before there is a list to keep it in.
struct platform_facts {
    os_fn os;
    ncmod_props own_module;
    motion_library library = motion_library::none;
    bool simulation_target = false;
};

bool module_present(const os_fn& os, const char* name)
{
    return static_cast<bool>(get_ncmod_properties_by_name(os, name));
}

motion_library find_motion_library(const os_fn& os)
{
    if (module_present(os, "QlwVrdAx"))
        return motion_library::other_package;
    return module_present(os, "vrd7_mc") ? motion_library::mc : motion_library::none;
}

// False, with the reason in the logbook, when the manager cannot run on this controller.
bool examine_platform(platform_facts& facts)
{
    if (!KX_has_min_version(anchor_record().version, "V282")) {
        log_error(manager_info, "VRD7MAN: QG7 KX < V2.82");
        return false;
    }
    if (!InitKxFunct(facts.os)) {
        log_error(0, "KX functions not available");
        return false;
    }
    facts.own_module = get_ncmod_properties_by_name(facts.os, "vrd7man");
    if (!facts.own_module) {
        log_failure(Status::ownModuleMissing);
        return false;
    }
    if (module_present(facts.os, "QlwVrdDrv")) {
        log_error(manager_info, "\"vrd7man\" and \"QlwVrdDrv\" exist on target");
        return false;
    }
    facts.library = find_motion_library(facts.os);
    facts.simulation_target = anchor_record().targetKind == kx::simulationTarget;
    return true;
}

cfg_result check_interfaces(const nc_cfg_summary& summary)
{
    if (!summary.can.empty())
        return {cfg_outcome::failed, errorNumber(Error::cfgHasCanInterface)};
    if (summary.plk.empty() && summary.zwi.empty())
        return {cfg_outcome::failed, errorNumber(Error::cfgHasNoInterface)};
    return {};
}

phase_result read_configuration(const platform_facts& facts, nc_cfg_summary& summary)
{
    const nc_cfg_context context{.os = facts.os,
                                 .nc_sw_version = facts.own_module.version,
                                 .other_motion_library = facts.library == motion_library::other_package,
                                 .simulation_target = facts.simulation_target};
    cfg_result result = read_nc_cfg(context, summary);
    if (result.outcome == cfg_outcome::ok)
        result = check_interfaces(summary);
    if (result.outcome == cfg_outcome::ok)
        return phase_result::ok;
    if (result.outcome == cfg_outcome::no_axis)
        return phase_result::nothing_to_manage;

    if (result.info != 0)
        log_failure(Status::configurationErrorInfo, result.info);
    if (result.number != 0)
        log_failure(Status::configurationError, result.number);
    return phase_result::failed;
}

void keep_facts(nc_list& list, const platform_facts& facts)
{
    list.os_fn = facts.os;
    list.anchor = &anchor_record();
    list.tick_us = kx::tickMicroseconds;
    list.own_module = facts.own_module;
    list.nc_sw_version = facts.own_module.version;
    list.mc_lib_mode = facts.library;
    list.simulation_target = facts.simulation_target;
}

void prepare_task_class_slots(nc_list& list)
{
    for (u8 task_class = 1; task_class <= kx::taskClassCount; ++task_class) {
        task_class_slot& slot = list.slot_of(task_class);
        slot.list = &list;
        slot.task_class = task_class;
        TextBuilder{slot.task.name}.format("Vrd7McCycTC%u", task_class);
    }
}

// Null after a logged error.
nc_list* build_objects(const platform_facts& facts, const nc_cfg_summary& summary)
{
    const std::optional<object_memory> memory = allocate_object_memory(summary);
    if (!memory)
        return nullptr;
    nc_list& list = *memory->list;
    keep_facts(list, facts);
    nc_list_init(list, summary, *memory);
    if (!prepare_zwi_task_classes(list))
        return nullptr;

    if (list.simulation_target) {
        log_information(manager_info, "KXsim: VORDAN Simulation");
        trace_global_value(list, ParId::simulationCommand, 1);
    }
    if (!list.man_flags.has(man_flag::profile_cycle))
        list.os_fn._UserLogEvent = nullptr;
    prepare_task_class_slots(list);
    if (!Init_SIM_NcCfg(list) || !nc_net_read_plk_fkt(list))
        return nullptr;

    if (list.mc_lib_mode != motion_library::other_package)
        read_initpar_mod(list);
    nc_obj_init_after_read_initpar_mod(list);
    return &list;
}

// What fails from here on becomes the start-up error.
void start_services(nc_list& list)
{
    const bool texts_read = read_nc_etx(list);
    append_built_in_texts(list.texts);
    if (!texts_read)
        return;
    if (const err_rec failure = create_kernel_objects(list); failure.number != Error::none)
        list.init_err = failure;
    if (list.has_init_error())
        return;

    if (list.cfg.cfg_parameters_off != 0)
        trace_global_value(list, TraceEvent::cfgParametersDisabled, list.cfg.cfg_parameters_off);
    else
        read_p_cfg_vrd_par(list);
    XtvMotionInit(list);
}

} // namespace

phase_result nc_man_init_sys1()
{
    p_nc_list_GLOBAL = nullptr;
    platform_facts facts;
    if (!examine_platform(facts))
        return phase_result::failed;

    reset_nc_list_ele();
    if (anchor_record().passive != 0)
        return phase_result::ok;
    nc_list_ele* const element = find_or_append_element();
    if (element == nullptr)
        return phase_result::failed;

    nc_cfg_summary summary;
    if (const phase_result result = read_configuration(facts, summary); result != phase_result::ok)
        return result;
    nc_list* const list = build_objects(facts, summary);
    if (list == nullptr)
        return phase_result::failed;

    publish_element(*element, *list);
    start_services(*list);
    return phase_result::ok;
}

} // namespace vrd7::man
