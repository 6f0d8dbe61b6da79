/*
 * Produces the settings that decide how drives are brought up on the network, either from the
 * header of the configuration or from the text in a deployment record. Texts are compared as a
 * whole with two keyword tables. An axis record is tried against the switches first and then
 * against the node selections, any other record against the node selections alone. The settings
 * are changed even when no keyword fits and an error is returned.
 */
#include "nc_manager/config/network_init_par.h"

#include "nc_manager/config/depl_rec.h"
#include "nc_manager/config/vrd7cfg.h"

namespace vrd7::man {
namespace {

struct switch_keyword {
    std::string_view text;
    bool basis_init_off;
    bool automatic_init_off;
};

// Automatic initialisation stays off unless the text names AutomaticInitOn, so "BasisInitOn" alone
// does not enable it. Pairs match in this order and without a space after the comma.
constexpr switch_keyword switch_keywords[] = {
    {"BasisInitOff", true, true},
    {"BasisInitOn", false, true},
    {"AutomaticInitOff", false, true},
    {"AutomaticInitOn", false, false},
    {"BasisInitOff,AutomaticInitOff", true, true},
    {"BasisInitOff,AutomaticInitOn", true, false},
    {"BasisInitOn,AutomaticInitOff", false, true},
    {"BasisInitOn,AutomaticInitOn", false, false},
};

struct selection_keyword {
    std::string_view text;
    node_select_input input;
    u8 level;
};

// The digit at the end of a keyword is the level stored with the input.
constexpr selection_keyword selection_keywords[] = {
    {"SwNodeSelectHwConditionOff", node_select_input::none, 0},
    {"SwNodeSelectDigInReference_0", node_select_input::reference_switch, 0},
    {"SwNodeSelectDigInReference_1", node_select_input::reference_switch, 1},
    {"SwNodeSelectDigInPosHwEnd_0", node_select_input::pos_hw_end, 0},
    {"SwNodeSelectDigInPosHwEnd_1", node_select_input::pos_hw_end, 1},
    {"SwNodeSelectDigInNegHwEnd_0", node_select_input::neg_hw_end, 0},
    {"SwNodeSelectDigInNegHwEnd_1", node_select_input::neg_hw_end, 1},
    {"SwNodeSelectDigInTrigger1_0", node_select_input::trigger1, 0},
    {"SwNodeSelectDigInTrigger1_1", node_select_input::trigger1, 1},
    {"SwNodeSelectDigInTrigger2_0", node_select_input::trigger2, 0},
    {"SwNodeSelectDigInTrigger2_1", node_select_input::trigger2, 1},
};

bool apply_switches(network_init_par& set, std::string_view text)
{
    // Runs before the search, so an axis record that moves on to apply_node_selection starts from
    // the defaults and not from the caller's earlier values.
    setDefaultNetworkInitPar(set);
    for (const switch_keyword& keyword : switch_keywords) {
        if (keyword.text == text) {
            set.basis_init_off = keyword.basis_init_off;
            set.automatic_init_off = keyword.automatic_init_off;
            return true;
        }
    }
    return false;
}

// Also for a text that is no keyword, the drive is left to the application to bring up.
bool apply_node_selection(network_init_par& set, std::string_view text)
{
    set.basis_init_off = true;
    set.automatic_init_off = true;
    set.sw_node_select = true;
    for (const selection_keyword& keyword : selection_keywords) {
        if (keyword.text == text) {
            set.select_input = keyword.input;
            set.select_level = keyword.level;
            return true;
        }
    }
    return false;
}

} // namespace

network_init_par configured_network_init(const vrd7cfg_header& header)
{
    // Two flags come from the one basis_init setting, so drives_off and wait_for_drive cannot both
    // be set.
    return {.basis_init_off = header.basis_init == basis_init_setting::drives_off,
            .automatic_init_off = header.automatic_init == 0,
            .wait_for_drive = header.basis_init == basis_init_setting::wait_for_drive,
            .report_boot_order = header.report_boot_order,
            .live_sign_monitoring = header.live_sign_monitoring};
}

void setDefaultNetworkInitPar(network_init_par& set)
{
    // Assigns a whole new record: every field that is not named here returns to its initial value.
    set = {.automatic_init_off = true};
}

Error read_NetworkInit(network_init_par& set, const nc_depl_rec& record)
{
    const bool axis = record.obj_type == ncAXIS;
    // For an axis, "BasisInitOn" is settled by the switches. In any other record the same text is
    // refused with globalNetworkInitTextInvalid, and `source` is not updated.
    if (!(axis && apply_switches(set, record.network_init)) && !apply_node_selection(set, record.network_init))
        return axis ? Error::networkInitTextInvalid : Error::globalNetworkInitTextInvalid;
    set.source = axis ? network_init_source::axis_record : network_init_source::manager_record;
    return Error::none;
}

} // namespace vrd7::man
