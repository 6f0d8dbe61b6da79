/*
 * Walks the deployment modules that concern this manager and passes their elements to a callback,
 * once to count them and once to read them into records. The count includes elements that are
 * later ignored, so it is an upper limit for the room that reading needs. A failure in one element
 * ends the whole walk. Once the records exist, the manager's own attributes are merged from them,
 * and conflicting values give an error.
 */
#include "nc_manager/config/deployment.h"

#include "nc_manager/config/depl_element.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/startup/logbook.h"
#include "platform/process_variables.h"

namespace vrd7::man {
namespace {

constexpr u8 standard_simulation = 1;

// Returns false so that a failed condition can log and leave in one expression with "||".
bool fail(std::string_view reason, u32 info = 0)
{
    log_deployment_error(reason, info);
    return false;
}

bool init_xml_nc_obj_depl(nc_xml& xml, const ncmod_props& module)
{
    const module_section section = read_section(module.address, nc_data_section);
    if (section.status != 0)
        return fail("MO_read(DeplSection)", section.status);
    if (section.data.empty())
        return fail("DeplSection empty");
    xml = nc_xmlMemOpen(asText(section.data));
    const std::optional<std::string_view> root = nc_xmlElOpenNext_GetName(xml);
    if (!root)
        return fail("Error first nc_xmlElOpenNext");
    // On success the reader stands inside the root element, where read_elements goes on.
    return *root == "NcDeployment" || fail("First elem. not 'NcDeployment'");
}

// Hands every element of one module to `read`, with its number from 1. A text that is cut off fails: what is missing
// could be an axis, or the period of one.
template <typename Read>
bool read_elements(const ncmod_props& module, Read read)
{
    nc_xml xml;
    if (!init_xml_nc_obj_depl(xml, module))
        return false;
    u32 number = 0;
    while (const std::optional<std::string_view> name = nc_xmlElOpenNext_GetName(xml)) {
        ++number;
        if (*name != "NcObject") {
            log_deployment_error(*name);
            return fail("Element name not 'NcObject'");
        }
        // The callback must leave the element open, because it is closed here. The number in the
        // log tells the user which element of the module failed.
        if (!read(xml, module) || nc_xmlElClose(xml) != xml_status::ok)
            return fail("NC object number (see info)", number);
    }
    // Closing the root fails if the text breaks off. After three good elements the entry names
    // number 4, where reading stopped.
    return nc_xmlElClose(xml) == xml_status::ok || fail("NC object number (see info)", number + 1);
}

template <typename Read>
bool read_all_modules(const nc_cfg_context& context, const nc_cfg_summary& summary, Read read)
{
    module_walk walk;
    while (const ncmod_props module = search_next_nc_mod(context.os, nc_module_type::deployment, any_package, walk)) {
        const HardwareId package = read_nc_module_kind(module.address).subtype;
        // Modules of the CNC package count only when the configuration is shared with it; those of
        // other packages are passed over without a message.
        const bool qualifies = package == HardwareId::vrd7 || (package == HardwareId::cnc && summary.shared_with_cnc);
        if (qualifies && !read_elements(module, read)) {
            log_error(0, "NC Mapping table: %s", module.name);
            return false;
        }
    }
    return true;
}

nc_depl_rec empty_record(const ncmod_props& module)
{
    const std::string_view name = textOf(module.name);
    return {.hw_id = read_nc_module_kind(module.address).subtype,
            .standard_module = name == "VRD7MAP" || name == "NUVC8MAP"};
}

void simulate_on_simulation_target(const nc_cfg_context& context, nc_depl_rec& record)
{
    // Only the mode is tested, so an axis with an explicit "OFF" is also simulated on such a
    // target.
    if (context.simulation_target && record.is_axis() && record.simulation_mode == 0) {
        record.simulation_mode = standard_simulation;
        record.simulation_given = simulation_source::target;
    }
}

} // namespace

std::optional<u32> count_nc_obj_depl(const nc_cfg_context& context, const nc_cfg_summary& summary)
{
    u32 count = 0;
    // Leaves the attributes unread, so a faulty value does not show up until read_nc_depl.
    const auto count_element = [&count](nc_xml&, const ncmod_props&) {
        ++count;
        return true;
    };
    return read_all_modules(context, summary, count_element) ? std::optional{count} : std::nullopt;
}

bool read_nc_depl(const nc_cfg_context& context, nc_cfg_summary& summary, std::span<nc_depl_rec> room)
{
    // Starts empty and grows with each kept record, since the uniqueness check of the next element
    // searches it.
    summary.deployment = room.first(0);
    return read_all_modules(context, summary, [&](nc_xml& xml, const ncmod_props& module) {
        const std::size_t kept = summary.deployment.size();
        // Tested before the element is read, so with a full room even an element that would be
        // ignored is an error.
        if (kept == room.size())
            return fail("CntNcObjDepl exceeded", static_cast<u32>(kept + 1));
        nc_depl_rec record = empty_record(module);
        const verdict result = read_nc_depl_rec(xml, context, summary, record);
        if (result == verdict::accepted) {
            simulate_on_simulation_target(context, record);
            room[kept] = record;
            // The span is widened after the copy, so it covers finished records only. An ignored
            // element leaves `kept` as it was, and its place is used by the next one.
            summary.deployment = room.first(kept + 1);
        }
        return result != verdict::refused;
    });
}

void get_nc_depl_rec_PV(nc_depl_rec& record, u32 size)
{
    // Room for the longest value of 79 characters and the terminator.
    char name[80];
    copyText(name, record.name);
    void* address = nullptr;
    u32 length = 0;
    u32 kind = 0;
    // A variable of another kind or size is left unbound without a message, as it could not hold
    // the structure.
    if (PVx_access(name, &address, &length, &kind) == kx::ok && kind == kx::plainVariable && length == size)
        record.variable = address;
}

Error read_depl_nc_man_attr(std::span<const nc_depl_rec> deployment, u32& man_flags, network_init_par& set)
{
    // Needed because 0 is a possible flag word and cannot stand for "not given".
    bool flags_given = false;
    std::string_view network_init;
    for (const nc_depl_rec& record : deployment) {
        if (record.obj_type != ncMANAGER)
            continue;
        if (!record.man_ctrl.empty()) {
            // Read as hexadecimal: "10" gives 16.
            const u32 flags = text_to_u32(record.man_ctrl, 16);
            if (flags_given && flags != man_flags)
                return Error::ncManCtrlConflict;
            man_flags = flags;
            flags_given = true;
        }
        if (!record.network_init.empty()) {
            // Compared as text, so two managers must write the setting identically.
            if (!network_init.empty() && network_init != record.network_init)
                return Error::networkInitConflict;
            network_init = record.network_init;
            if (const Error error = read_NetworkInit(set, record); error != Error::none)
                return error;
        }
    }
    return Error::none;
}

} // namespace vrd7::man
