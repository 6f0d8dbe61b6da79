/*
 * Turns the attributes of one element into a deployment record and decides whether the record is
 * kept, dropped in silence or refused with a logged reason. Attributes are taken in the order of
 * the text: a table of rules picks the reader for each, and the state gathered so far decides
 * whether the object may carry it, so type and interface type have to stand before the attributes
 * that depend on them. The checks of the whole element follow, and they rely on the records and
 * node lists already in the shared summary. Settings of the manager go straight into that summary.
 */
#include "nc_manager/config/depl_element.h"

#include "nc_manager/config/deployment.h"
#include "nc_manager/config/interfaces.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/startup/logbook.h"
#include "shared/axis.h"

namespace vrd7::man {
namespace {

// Values are cut to this length before a reader sees them, so the 80th character and those after
// it are lost without a message.
constexpr std::size_t longest_value = 79;

// The element as far as it has been read. Node and channel keep all their bits until they are checked.
struct element {
    const nc_cfg_context& context;
    nc_cfg_summary& summary;
    nc_depl_rec& record;
    xml_attribute attribute{}; // the last one read
    // Empty until a valid type has been read, which check_address later reports as not defined.
    std::optional<InterfaceKind> if_kind{};
    // Empty means that the attribute was not given. A given 0 is a different case and fails the
    // range check.
    std::optional<u32> node{};
    // Counted from 0, so an element without a channel attribute gets the first channel.
    u32 channel_index = 0;

    bool of_cnc_package() const { return record.hw_id == HardwareId::cnc; }
    // False as long as the type has not been read, even if the element turns out to be a manager
    // later.
    bool is_manager() const { return record.obj_type == ncMANAGER; }
    // An empty `if_kind` compares unequal, so this is also false before the interface type is
    // known.
    bool at_zwi() const { return if_kind == InterfaceKind::zwi; }
};

// Returns the verdict so that a check can log and leave in one statement.
verdict refuse(std::string_view reason, u32 info = 0)
{
    log_deployment_error(reason, info);
    return verdict::refused;
}

// Makes two logbook entries, the subject first and then the reason, which carries the info number.
verdict refuse_about(std::string_view subject, std::string_view reason, u32 info = 0)
{
    log_deployment_error(subject);
    return refuse(reason, info);
}

// A terminated copy of an attribute's name or value, for a logbook format.
struct printable {
    // The views are not terminated, but "%s" needs an end. A temporary of this type lives until
    // the logging call that uses its text has returned.
    explicit printable(std::string_view from) { copyText(text, from); }
    char text[longest_value + 1];
};

// Logs the name, the type and the reason itself when nothing matches, so callers just pass the
// failure on. The result is a copy of the description, but its node list still refers to the
// shared one, which enter_node extends.
std::optional<cfg_interface> find_interface(const nc_cfg_summary& summary, InterfaceKind kind, std::string_view name)
{
    std::optional<cfg_interface> found;
    for_each_interface(summary, [&](const cfg_interface& candidate) {
        // The walk goes on after a hit, and the test of `found` makes the first match win.
        if (!found && candidate.kind == kind && candidate.name == name)
            found = candidate;
    });
    if (!found) {
        log_deployment_error(name);
        log_deployment_error(kind == InterfaceKind::powerlink ? "IF Type: Powerlink"
                             : kind == InterfaceKind::can     ? "IF Type: CAN"
                                                              : "IF Type: ZWI");
        log_deployment_error("IF not in NC configuration");
    }
    return found;
}

// Serves the attributes that need no check. The record gets a view, not a copy, so the module's
// text must outlive it. Where two attributes share a field, as "Name" and "AccessName" do, the
// later one in the element wins.
template <std::string_view nc_depl_rec::*field>
verdict keep_text(element& e)
{
    e.record.*field = e.attribute.value;
    return verdict::accepted;
}

// In a module of the CNC package the ZWI interface is called "Virtual", and a value other than
// that or "Powerlink" drops the element without a message. "CAN" is therefore accepted in one
// package and ignored in the other. Outside the CNC package an empty value counts as not given.
verdict read_interface_type(element& e)
{
    const std::string_view value = e.attribute.value;
    if (value == "Powerlink")
        e.if_kind = InterfaceKind::powerlink;
    else if (value == (e.of_cnc_package() ? "Virtual" : "ZWI"))
        e.if_kind = InterfaceKind::zwi;
    else if (e.of_cnc_package())
        return verdict::ignored;
    else if (value == "CAN")
        e.if_kind = InterfaceKind::can;
    else if (value.empty())
        e.if_kind.reset();
    else
        return refuse_about(value, "Invalid Interface Type");
    return verdict::accepted;
}

verdict read_node(element& e)
{
    // A negative number turns into a very large one: -1 becomes 4294967295. The range check thus
    // needs just a test for zero and an upper limit.
    e.node = static_cast<u32>(text_to_i32(e.attribute.value));
    return verdict::accepted;
}

verdict read_channel(element& e)
{
    // The text counts from 1 and the record from 0, so "2" gives 1. "0" wraps to 4294967295, which
    // check_address refuses as too high.
    e.channel_index = static_cast<u32>(text_to_i32(e.attribute.value)) - 1;
    return verdict::accepted;
}

// The German and English spellings mean the same. A CNC module contributes real axes alone; its
// other types are passed over in silence.
verdict read_type(element& e)
{
    const std::string_view value = e.attribute.value;
    if (value == "ncAXIS" || value == "ncACHSE")
        e.record.obj_type = ncAXIS;
    else if (e.of_cnc_package())
        return verdict::ignored;
    else if (value == "ncV_AXIS" || value == "ncV_ACHSE")
        e.record.obj_type = ncV_AXIS;
    else if (value == "ncMODULE" || value == "ncMODUL")
        e.record.obj_type = ncMODULE;
    else if (value == "ncMANAGER")
        e.record.obj_type = ncMANAGER;
    else
        return refuse_about(value, "Invalid NC Object Type");
    return verdict::accepted;
}

verdict read_disabled(element& e)
{
    // "TRUE" in any mix of cases ends the element here, so later attributes and the final checks
    // are not reached and cannot cause an error.
    return equal_ignoring_case(e.attribute.value, "TRUE") ? verdict::ignored : verdict::accepted;
}

// This setting and "CNC_Enabled" exclude each other. Either may come first, so both readers test
// what the other has stored; a value of 0 on one side is no conflict.
verdict read_plcopen_disabled(element& e)
{
    if (e.record.cnc_enabled != 0 && text_to_i32(e.attribute.value) != 0)
        return refuse_about(e.attribute.name, "Not, if also 'CNC_Enabled' is set");
    return keep_text<&nc_depl_rec::plcopen_disabled>(e);
}

verdict read_cnc_enabled(element& e)
{
    if (e.of_cnc_package())
        return refuse_about(e.attribute.name, "Not for axis of CNC software");
    e.record.cnc_enabled = static_cast<u8>(text_to_i32(e.attribute.value));
    if (e.record.cnc_enabled != 0 && text_to_i32(e.record.plcopen_disabled) != 0)
        return refuse_about(e.attribute.name, "Not, if also 'PLCopen_Disabled' is set");
    return verdict::accepted;
}

verdict read_simulation(element& e)
{
    // The position in this list is the stored mode, so the order has to match the values of
    // `simulation_mode`: "standard" gives 1.
    constexpr std::string_view modes[] = {"OFF", "STANDARD", "COMPLETE"};
    for (std::size_t mode = 0; mode < std::size(modes); ++mode) {
        if (equal_ignoring_case(e.attribute.value, modes[mode])) {
            // Set for "OFF" as well, so the record shows that the deployment named a mode.
            e.record.simulation_given = simulation_source::deployment;
            e.record.simulation_mode = static_cast<u8>(mode);
            return verdict::accepted;
        }
    }
    return refuse_about(e.attribute.value, "Invalid for 'VordanSimulation':");
}

verdict read_cyclic_data_task_class(element& e)
{
    // Judged by the interface type read so far; it has to stand before this attribute for the
    // refusal to take effect.
    if (e.at_zwi())
        return refuse_about(e.attribute.name, "Not for axes at ZWI IF");
    return keep_text<&nc_depl_rec::cyclic_data_task_class>(e);
}

verdict read_cfg_parameters_off(element& e)
{
    // Goes into the summary and not into the record, so it holds for the whole configuration. The
    // warning leaves a trace of the setting in the logbook although it is accepted.
    e.summary.cfg_parameters_off = static_cast<u32>(text_to_i32(e.attribute.value));
    log_warning(manager_info, "%s=\"%s\"", printable{e.attribute.name}.text, printable{e.attribute.value}.text);
    return verdict::accepted;
}

verdict read_idle_priority(element& e)
{
    e.summary.prio_idle_task = static_cast<u32>(text_to_i32(e.attribute.value));
    // Prints the converted number, so the logbook shows the value in effect and not the text that
    // was given.
    log_warning(manager_info, "%s: %u", printable{e.attribute.name}.text, e.summary.prio_idle_task);
    return verdict::accepted;
}

// An attribute whose value is an interface name, a comma and a number.
struct pair_syntax {
    InterfaceKind kind;
    // Logged ahead of the reason, to show the user the expected form.
    std::string_view pattern;
    std::string_view number_missing;
    std::string_view not_decimal;
};

struct interface_setting {
    cfg_interface interface;
    u8 value;
};

// An empty result has been logged already, here or in find_interface, so callers return their
// refusal without another entry.
std::optional<interface_setting> read_pair(const element& e, const pair_syntax& syntax)
{
    const list_item name = string_copy_until_separator(e.attribute.value);
    // With no comma, as in "IF1", the number is reported as missing. With "IF1,", "IF1,2x" or
    // "IF1,-1" the comma is there, and the complaint is that no decimal number follows.
    if (name.rest.empty() || name.rest.find_first_not_of("0123456789") != std::string_view::npos) {
        refuse_about(syntax.pattern, name.separated ? syntax.not_decimal : syntax.number_missing);
        return std::nullopt;
    }
    const std::optional<cfg_interface> interface = find_interface(e.summary, syntax.kind, name.text);
    if (!interface)
        return std::nullopt;
    // Limits before narrowing: 300 becomes 255, where a bare cast would give 44.
    return interface_setting{*interface, static_cast<u8>(std::min<u32>(text_to_u32(name.rest), UINT8_MAX))};
}

verdict read_zwi_task_class(element& e)
{
    const auto setting =
        read_pair(e, {InterfaceKind::zwi, "ZWI_IF_TaskClass=\"<ZWI_IF_Name>,<TaskClassNumber>\"",
                      "Syntax error: TaskClassNumber missing", "Syntax error: TaskClassNumber is no decimal number"});
    if (!setting)
        return verdict::refused;
    // A reference into the summary, so the value is compared across all elements that name this
    // interface.
    u8& task_class = e.summary.zwi[setting->interface.index].task_class;
    // Zero stands for "not set yet", which is why it is refused as a value below. After a first 3,
    // another 3 passes and a 4 is refused.
    if (task_class != 0 && task_class != setting->value)
        return refuse("Different values for TaskClassNumber for one ZWI IF");
    if (setting->value == 0)
        return refuse("\"TaskClassNumber = 0\" is not allowed");
    task_class = setting->value;
    log_information(manager_info, "%s: TaskClassNumber = %u", printable{setting->interface.name}.text, task_class);
    return verdict::accepted;
}

verdict read_cycle_time_mode(element& e)
{
    const auto setting = read_pair(
        e, {InterfaceKind::powerlink, "VordanCycleTimeMode=\"<PLK_IF_Name>,<DriveCycleTimeMode>\"",
            "Syntax error: DriveCycleTimeMode missing", "Syntax error: DriveCycleTimeMode is no decimal number"});
    if (!setting)
        return verdict::refused;
    // Nothing is compared here: a later setting for the same interface replaces the earlier one.
    e.summary.plk[setting->interface.index].cycle_time_mode = setting->value;
    log_information(manager_info, "%s: VordanCycleTimeMode = %u", printable{setting->interface.name}.text,
                    setting->value);
    return verdict::accepted;
}

// The objects that may carry an attribute, judged by the attributes that stand before it.
struct audience {
    // A plain function pointer, so the tests must be lambdas without captures; they see the
    // element as far as it has been read.
    bool (*includes)(const element&);
    std::string_view refusal;
};

constexpr audience any_object{[](const element&) { return true; }, {}};
// Before the type is read this refuses, because an unset type is no axis.
constexpr audience axes{[](const element& e) { return e.record.is_axis(); }, "Only for 'ncAXIS', 'ncV_AXIS'"};
// Elements of the CNC package pass even before their type is read, since that package contributes
// no other objects.
constexpr audience real_axes{[](const element& e) { return e.record.obj_type == ncAXIS || e.of_cnc_package(); },
                             "Only for 'ncAXIS'"};
constexpr audience zwi_axes{[](const element& e) { return e.record.obj_type == ncAXIS && e.at_zwi(); },
                            "Only for 'ncAXIS' at ZWI IF"};
constexpr audience axes_and_manager{[](const element& e) { return e.record.obj_type == ncAXIS || e.is_manager(); },
                                    "Only for 'ncAXIS', 'ncMANAGER'"};
constexpr audience manager{[](const element& e) { return e.is_manager(); }, "Only for 'ncMANAGER'"};
// The same test as `manager`, with another wording in the logbook.
constexpr audience manager_setting{manager.includes, "Attribute only for 'ncMANAGER'"};

// Where an attribute is passed over without a word.
enum skipped : u8 { never = 0, in_manager = 1, in_cnc_package = 2, with_other_library = 4 };

struct attribute_rule {
    std::string_view name;
    audience allowed;
    // Bits of the enumeration above, combined with "|". A bit that applies takes precedence over
    // `allowed`: "PLCopen_Disabled" in a manager is passed over, although `axes` would refuse it.
    u8 skipped;
    verdict (*read)(element&);
};

// Names are compared exactly, including case. A new attribute needs a row here; without one it is
// accepted and has no effect.
constexpr attribute_rule attribute_rules[] = {
    {"Name", any_object, never, keep_text<&nc_depl_rec::name>},
    {"AccessName", any_object, never, keep_text<&nc_depl_rec::name>},
    {"InterfaceName", any_object, never, keep_text<&nc_depl_rec::if_name>},
    {"InterfaceType", any_object, never, read_interface_type},
    {"NodeNumber", any_object, never, read_node},
    {"Channel", any_object, never, read_channel},
    {"Type", any_object, never, read_type},
    {"Disabled", any_object, never, read_disabled},
    {"VordanParameterModule", any_object, never, keep_text<&nc_depl_rec::parameter_modules>},
    {"InitParameterModule", any_object, in_cnc_package, keep_text<&nc_depl_rec::init_par_module>},
    {"PLCopen_Disabled", axes, in_manager | with_other_library, read_plcopen_disabled},
    {"PLCopen_CyclicData_TaskClass", axes, in_manager, read_cyclic_data_task_class},
    {"PLCopen_ModPos", axes, in_manager | in_cnc_package, keep_text<&nc_depl_rec::mod_pos>},
    {"VordanSimulation", axes, in_manager, read_simulation},
    {"CNC_Enabled", real_axes, in_manager, read_cnc_enabled},
    {"ZWI_AX_HwPv", zwi_axes, in_manager, keep_text<&nc_depl_rec::zwi_hw_variable>},
    {"NetworkInit", axes_and_manager, in_cnc_package, keep_text<&nc_depl_rec::network_init>},
    {"ZWI_IF_TaskClass", manager, never, read_zwi_task_class},
    {"VordanCycleTimeMode", manager, in_cnc_package, read_cycle_time_mode},
    {"NcManCtrl", manager, in_cnc_package, keep_text<&nc_depl_rec::man_ctrl>},
    {"NetBasisInitNr", manager, in_cnc_package, keep_text<&nc_depl_rec::net_basis_init_nr>},
    {"VordanPar_Vrd7cfg_Disabled", manager_setting, in_cnc_package, read_cfg_parameters_off},
    {"PrioNcIdleTask", manager_setting, in_cnc_package, read_idle_priority},
};

// One matching reason is enough. For "PLCopen_Disabled" that is either a manager or the presence
// of the other motion library.
bool is_skipped(const element& e, const attribute_rule& rule)
{
    return ((rule.skipped & in_manager) != 0 && e.is_manager()) ||
           ((rule.skipped & in_cnc_package) != 0 && e.of_cnc_package()) ||
           ((rule.skipped & with_other_library) != 0 && e.context.other_motion_library);
}

verdict apply_attribute(element& e)
{
    for (const attribute_rule& rule : attribute_rules) {
        // Skipping is tested before the audience, because the audience's refusal would fail the
        // whole element. A skipped attribute finds no second row and ends as accepted.
        if (rule.name == e.attribute.name && !is_skipped(e, rule))
            return rule.allowed.includes(e) ? rule.read(e) : refuse_about(rule.name, rule.allowed.refusal);
    }
    return verdict::accepted;
}

verdict check_address(element& e)
{
    constexpr std::string_view cnc_zwi_prefix = "ZWI:";
    nc_depl_rec& record = e.record;
    if (record.if_name.empty())
        return refuse("'InterfaceName' not defined");
    if (!e.if_kind)
        return refuse("'InterfaceType' not defined");
    if (!e.node)
        return refuse("'NodeNumber' not defined");
    if (e.at_zwi() && e.of_cnc_package()) {
        // In the CNC package, just names with this prefix concern this manager. It is removed, so
        // "ZWI:IF1" is looked up as "IF1" in the configuration.
        if (!record.if_name.starts_with(cnc_zwi_prefix))
            return verdict::ignored;
        record.if_name.remove_prefix(cnc_zwi_prefix.size());
    }
    if (*e.node == 0 || *e.node > highest_node(*e.if_kind))
        return refuse_about(e.attribute.value, "NodeNr invalid (see info)", *e.node);
    if (e.channel_index >= channelsPerDrive)
        return refuse("'Channel' invalid");
    // Narrowing has to wait for the range checks: cut to 16 bits earlier, node 65537 would pass as
    // node 1.
    record.if_kind = *e.if_kind;
    record.node_nr = static_cast<u16>(*e.node);
    record.channel = static_cast<u16>(e.channel_index);
    return verdict::accepted;
}

// Managers have no address and are never equal here, so several may exist under different names. A
// real and a virtual axis may share a channel because their types differ.
bool same_object(const nc_depl_rec& a, const nc_depl_rec& b)
{
    return a.obj_type != ncMANAGER && a.obj_type == b.obj_type && a.if_kind == b.if_kind && a.if_idx == b.if_idx &&
           a.node_nr == b.node_nr && a.channel == b.channel;
}

verdict check_unique(const element& e)
{
    // The record under test is not in this list yet, as it is appended after acceptance, so it
    // cannot collide with itself.
    for (const nc_depl_rec& earlier : e.summary.deployment) {
        if (same_object(earlier, e.record))
            return refuse("NC object repeatedly defined");
        if (earlier.name == e.record.name)
            return refuse_about(e.record.name, "AccessName multiple used");
    }
    return verdict::accepted;
}

// A drive can be configured by the deployment alone. One that "vrd7cfg" lists brings its first axis with it.
verdict enter_node(const nc_depl_rec& record, const cfg_interface& interface)
{
    const std::span<u16> listed = interface.listed_nodes();
    // The list's length if the node is not in it, which is also the place for a new entry.
    const std::size_t position = std::find(listed.begin(), listed.end(), record.node_nr) - listed.begin();
    // Entries before `node_count` come from the configuration, those behind it from the
    // deployment. Only channel 0 of a real axis clashes with a configured drive; its other
    // channels and its virtual axes may still be added.
    if (position < *interface.node_count && record.obj_type == ncAXIS && record.channel == 0)
        return refuse_about(interface.name, "NodeNr also in HwCfg (see info)", record.node_nr);
    // With nodes 3 and 5 listed, node 7 is stored at position 2. A second object on node 7 finds
    // that position and writes the same number again.
    if (position < interface.node_list.size())
        interface.node_list[position] = record.node_nr;
    return verdict::accepted;
}

// The order matters: the address check supplies the kind and the stripped name for the lookup, the
// lookup supplies the index that check_unique compares, and the node is entered last, so that a
// refused record leaves the node list unchanged.
verdict check_drive_object(element& e)
{
    nc_depl_rec& record = e.record;
    if (const verdict address = check_address(e); address != verdict::accepted)
        return address;
    const std::optional<cfg_interface> interface = find_interface(e.summary, record.if_kind, record.if_name);
    if (!interface)
        return verdict::refused;
    if (interface->kind == InterfaceKind::powerlink && interface->name.starts_with(zwi_name_prefix))
        return refuse_about("Powerlink Interface \"ZWI.\"", "Interface for NcObj not allowed");
    record.if_idx = interface->index;
    if (check_unique(e) == verdict::refused)
        return verdict::refused;
    return record.is_axis() ? enter_node(record, *interface) : verdict::accepted;
}

verdict check_element(element& e)
{
    if (e.record.name.empty())
        return refuse("'AccessName' not defined");
    if (e.record.obj_type == NcObjectType{})
        return refuse("'Type' not defined");
    if (!e.is_manager())
        return check_drive_object(e);
    // A manager is not bound to an interface, so a name given in its element is dropped.
    e.record.if_name = {};
    return check_unique(e);
}

} // namespace

void log_deployment_error(std::string_view text, u32 info)
{
    // The length is passed because a view has no terminator. An empty view may hold a null
    // pointer, which is replaced by a literal.
    log_error(info, "%.*s", static_cast<int>(text.size()), text.empty() ? "" : text.data());
}

verdict read_nc_depl_rec(nc_xml& xml, const nc_cfg_context& context, nc_cfg_summary& summary, nc_depl_rec& record)
{
    element e{context, summary, record};
    while (const std::optional<xml_attribute> attribute = nc_xmlAttrNext_GetData(xml)) {
        e.attribute = {attribute->name, attribute->value.substr(0, longest_value)};
        // An ignored element can leave attributes unread. The caller still closes the element and
        // goes on with the next one.
        if (const verdict result = apply_attribute(e); result != verdict::accepted)
            return result;
    }
    const verdict result = check_element(e);
    // Binding waits until the record is accepted, and is done for axes only, with the size of the
    // axis structure that the user's variable must have.
    if (result == verdict::accepted && record.is_axis() && summary.header->early_binding == 1)
        get_nc_depl_rec_PV(record, sizeof(VRD7AXIS_typ));
    return result;
}

} // namespace vrd7::man
