/*
 * Writes the configuration of a trace object as ".mtc" text to a file or a data module, and reads
 * such a text back into the trace record. Both commands copy the request out of the record, turn
 * it into a data object and work on local copies. Each gives an ident on success and nothing on
 * failure.
 */
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/storage/data_object.h"
#include "nc_manager/trace/data_objects.h"
#include "nc_manager/trace/objects.h"

namespace vrd7::man {
namespace {

constexpr nc_module_type mtc_module_type = nc_module_type::trace_configuration;

// It refers to the texts of the request.
std::optional<data_object> mtc_object_of(err_rec& err, const TraceDataObject& request)
{
    const bool is_file = request.target == TraceTarget::file;
    if (!is_file && request.target != TraceTarget::module)
        fail(err, Error::dataObjectTypeInvalid);
    else if (request.name[0] == '\0')
        fail(err, Error::dataObjectNameMissing);
    else
        return data_object{is_file ? data_object_type::file : data_object_type::module, textOf(request.name),
                           textOf(request.device), ".mtc"};
    return std::nullopt;
}

} // namespace

std::optional<u32> rzt_cmd_mutrc_mtc_save(nc_obj& trace, err_rec& err)
{
    const nc_list& list = trace.list();
    // `target` below refers to the texts in this copy, so the copy has to live as long as `target`
    // does.
    const TraceDataObject request = trace_record_of(trace).data_object;
    const TraceConfiguration config = trace_record_of(trace).config;
    const auto target = mtc_object_of(err, request);
    // A module has to pass the replacement check before memory is taken and the text is built. A
    // file skips that check.
    if (!target || !(target->is_file() || may_replace_module(list, err, target->name, mtc_module_type)))
        return std::nullopt;

    module_memory room;
    if (!room.allocate(err, mtc_text_size(config)))
        return std::nullopt;
    TextBuilder text{{reinterpret_cast<char*>(room.bytes().data()), room.bytes().size()}};
    const mtc_form form = target->is_file() ? mtc_form::file : mtc_form::module;
    if (!write_mutrc_cfg_to_mtc(deployed_names{list}, err, config, form, text))
        return std::nullopt;
    // What is stored is the text as built, not the whole room, which also has space for the
    // terminator.
    const auto stored = store_data_object(list, err, *target, {{.type = mtc_module_type}}, asBytes(text.text()));
    return stored ? std::optional{stored->ident} : std::nullopt;
}

std::optional<u32> rzt_cmd_mutrc_mtc_load(nc_obj& trace, err_rec& err)
{
    const nc_list& list = trace.list();
    ncMULTI_AX_TRACE& record = trace_record_of(trace);
    const TraceDataObject request = record.data_object;
    const auto origin = mtc_object_of(err, request);
    input_source source;
    TraceConfiguration config;
    // A failed read can leave a partial configuration, so the text goes into a local one. The
    // record then keeps its old configuration and status.
    if (!origin || !nc_get_datobj_data(list, err, *origin, mtc_module_type, source) ||
        !read_xml_mtc_mutrc(deployed_names{list}, err, asText(source.data), config))
        return std::nullopt;

    // Status and configuration change in one section, so that a holder of `cs_glvar` does not see
    // the new configuration with the old status.
    const critical_section guard{list.cs_glvar};
    record.status = traceStatus::off;
    record.config = config;
    return source.module.ident;
}

} // namespace vrd7::man
