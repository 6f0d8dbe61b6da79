#include "nc_manager/objects/user_records.h"

#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr AxisStopEntry real_axis_stop{.ramp = 20, .controller_state = 1};
constexpr AxisStopEntry virtual_axis_stop{.ramp = 10, .controller_state = 0};
constexpr u16 default_phasing_mode = 34;
constexpr u32 unknown_setup_state = 0xFFFFFFFF;

// The bits of `McAxisCfg::no_override`.
constexpr u8 no_override_by_flag = 0x01;
constexpr u8 no_override_by_library = 0x04;

// The period, any one character, and the units.
ModuloConfig read_modulo(std::string_view text)
{
    char field[80];
    copyText(field, text);
    char* end = nullptr;
    const u32 period = strtoul32(field, &end, 10);
    return {period, *end == '\0' ? 0 : strtoul32(end + 1, nullptr, 10)};
}

void set_real_axis_defaults(nc_obj& axis)
{
    VRD7AXIS_typ& record = axis.axis();
    record.network.init_flags = network_init_flags(axis.mod().network_init);
    record.controller.mode = AxisController::positionControl;
    record.setup.phasing.sub_mode = default_phasing_mode;
    axis.cfg().sent_controller_mode = AxisController::positionControl;
    axis.cfg().setup.last_state = unknown_setup_state;
}

void set_axis_defaults(nc_obj& axis)
{
    VRD7AXIS_typ& record = axis.axis();
    record.link.nc_obj = &axis;
    record.service.answer = AxisService::neverAsked;
    record.basis_move.vel_override = AxisBasisMove::fullOverride;
    record.basis_move.acc_override = AxisBasisMove::fullOverride;
    for (AxisStopEntry& entry : record.stop.entry)
        entry = axis.is_real_axis() ? real_axis_stop : virtual_axis_stop;
    if (axis.is_real_axis())
        set_real_axis_defaults(axis);
    else
        record.controller.ready = 1;
}

void apply_manager_flags(nc_obj& axis)
{
    const nc_mod& mod = axis.mod();
    axis.axis().nc_test.direct_mode = mod.man_flags.has(man_flag::nc_test_direct_mode);
    axis.axis().nc_test.keep_movement = mod.man_flags.has(man_flag::nc_test_keep_movement);
    axis.cfg().no_error_read = mod.man_flags.has(man_flag::no_error_read);
    if (mod.man_flags.has(man_flag::no_override))
        axis.cfg().no_override |= no_override_by_flag;
    if (mod.mc_lib_mode == motion_library::other_package)
        axis.cfg().no_override |= no_override_by_library;
}

} // namespace

UserRecordHeader user_header_of(nc_obj& object)
{
    UserRecordHeader header{.nc_obj = &object,
                            .size = object.user_size,
                            .sw_version = object.list().nc_sw_version,
                            .obj_type = object.obj_type,
                            .channel = object.channel};
    if (const nc_mod& mod = object.mod(); &mod != &object.list().manager_mod) {
        header.if_kind = interfaceKindOf(mod.mod_kind);
        header.if_idx = mod.if_idx;
        header.node_nr = mod.node_nr;
    }
    if (object.p_depl != nullptr)
        copyText(header.name, object.p_depl->name);
    return header;
}

void attach_axis_record(nc_obj& axis, VRD7AXIS_typ& record, McAxisCfg& cfg)
{
    attach_user_record(axis, record);
    axis.p_axis_cfg = &cfg;
    if (axis.p_depl != nullptr)
        cfg.modulo = read_modulo(axis.p_depl->mod_pos);
    set_axis_defaults(axis);
    apply_manager_flags(axis);
}

void nc_obj_init_after_read_initpar_mod(nc_list& list)
{
    for (const nc_mod& mod : list.modules()) {
        for (const nc_obj& axis : mod.real_axes()) {
            ControllerSetup& autotuning = axis.axis().setup.controller;
            autotuning.max_current_percent = 25;
            autotuning.max_speed_percent = 50;
            autotuning.max_lag = 2000;
        }
    }
}

u16 network_init_flags(const network_init_par& set)
{
    constexpr unsigned basis_init_on = 0x1, automatic_init_on = 0x2, node_selection = 0x4;
    unsigned flags = raw(set.source);
    if (!set.basis_init_off)
        flags |= basis_init_on;
    if (!set.automatic_init_off)
        flags |= automatic_init_on;
    if (set.sw_node_select)
        flags |= node_selection | raw(set.select_input) << 8 | set.select_level << 15;
    return static_cast<u16>(flags);
}

} // namespace vrd7::man
