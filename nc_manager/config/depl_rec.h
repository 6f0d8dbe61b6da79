// One "NcObject" of the NC deployment. Its texts lie in the deployment module; one that was not given is empty.
#pragma once

#include "shared/nc_records.h"

#include <span>
#include <string_view>

namespace vrd7::man {

struct nc_obj;

enum class simulation_source : u8 { none = 0, deployment = 1, target = 2 };

struct nc_depl_rec {
    InterfaceKind if_kind{}; // this and the next two mean nothing in a manager record
    u16 if_idx = 0;          // among the configuration's interfaces of that kind
    u16 node_nr = 0;
    NcObjectType obj_type{};
    u16 channel = 0;    // from 0
    HardwareId hw_id{}; // of the package that wrote the module
    u8 cnc_enabled = 0;
    simulation_source simulation_given = simulation_source::none;
    u8 simulation_mode = 0; // 0 off, 1 standard, 2 complete
    bool standard_module = false;

    std::string_view name;
    std::string_view if_name;
    std::string_view init_par_module;
    std::string_view parameter_modules;
    std::string_view man_ctrl;
    std::string_view mod_pos;
    std::string_view network_init;
    std::string_view plcopen_disabled;
    std::string_view net_basis_init_nr;
    std::string_view zwi_hw_variable;
    std::string_view cyclic_data_task_class;

    bool init_par_module_found = false;
    nc_obj* object = nullptr;
    void* variable = nullptr; // the user's variable of that name, once it is bound

    bool is_axis() const { return obj_type == ncAXIS || obj_type == ncV_AXIS; }
};

inline const nc_depl_rec* find_deployed(std::span<const nc_depl_rec> deployment, std::string_view name)
{
    for (const nc_depl_rec& record : deployment) {
        if (record.name == name)
            return &record;
    }
    return nullptr;
}

} // namespace vrd7::man
