#include "nc_manager/diagnostics/trace_requests.h"

#include "nc_manager/actions/entries.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/diagnostics/error_xml.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/storage/clock.h"
#include "nc_manager/storage/data_module.h"
#include "nc_manager/storage/requests.h"
#include "nc_manager/trace/objects.h"
#include "shared/actions.h"

namespace vrd7::man {
namespace {

constexpr std::size_t longest_module_name = 10;

// "TraceStatus" and "ParTraceStatus".
enum class shown_status : u32 { idle, service_records, user_records, stopping };

shown_status trace_status(const nc_list& list)
{
    const critical_section guard{list.cs_glvar};
    if (list.mutrc.active == active_trace::none)
        return shown_status::idle;
    if (list.mutrc.stopping)
        return shown_status::stopping;
    return list.mutrc.active == active_trace::diagnostics ? shown_status::service_records : shown_status::user_records;
}

active_trace running_trace(const nc_list& list)
{
    const critical_section guard{list.cs_glvar};
    return list.mutrc.active;
}

std::string_view configuration_name(const nc_list& list)
{
    const std::string_view name = textOf(list.xtv.trace_configuration);
    return name.empty() ? "-" : name;
}

err_rec shown_error(const nc_obj& object)
{
    const critical_section guard{object.list().cs_glvar};
    return object.p_msg->shown;
}

bool read_module_name(err_rec& err, const nc_xml& element, std::string_view& name)
{
    name = textOf(attribute_of(element, "QvModName"));
    if (name.empty())
        return fail(err, Error::xtvModuleNameMissing);
    return name.size() <= longest_module_name || fail(err, Error::xtvModuleNameTooLong);
}

// "DataAddress" is never followed: it only picks a piece out of the buffer that the server has handed over.
bool find_configuration(const xtv_request& request, const nc_xml& element, std::string_view& text)
{
    const u32 length = nc_text_to_ulong(attribute_of(element, "DataLen"));
    const u32 address = nc_text_to_ulong(attribute_of(element, "DataAddress"));
    const u32 buffer = request.text.address.bits();
    if (length == 0)
        return fail(request.err, Error::xtvDataLengthInvalid);
    if (address < buffer || address - buffer >= request.text.length)
        return fail(request.err, Error::xtvDataAddressInvalid);
    text = element.text.substr(address - buffer, length);
    return text.size() == length || fail(request.err, Error::xtvDataLengthInvalid);
}

// The module's text names the file that it came from, in the first child of its root.
bool write_module_text(xml_writer& xml, err_rec& err, std::string_view text, std::string_view file_name)
{
    std::optional<nc_xml> root = init_xml_mtc(err, text);
    if (!root)
        return false;
    const std::optional<std::size_t> place = nc_xmlElAct_PtrAfterLineEnd(*root);
    if (!place)
        return fail(err, Error::mtcElementsInvalid);
    xml.markup(text.substr(0, *place))
        .markup(" <FileDescription")
        .undecoded_attribute("Name", file_name)
        .markup(" />")
        .markup(text.substr(*place));
    return xml.complete() || fail(err, Error::xtvAllocFailed);
}

bool store_configuration(const xtv_request& request, std::string_view name, std::string_view text)
{
    ParStructReq module{.module_type = raw(nc_module_type::trace_configuration),
                        .version = module_description{}.version,
                        .length = static_cast<u32>(text.size()),
                        .data = text.data()};
    copyText(module.name, name);
    return rzt_cmd_create_datmo(request.list, request.err, &module);
}

bool command_trace(const xtv_request& request, u16 action)
{
    return XtvMotion_ncaction_hw(request.list.xtv.trace_object, ncPARAMETER_TRACE, action) == ncOK ||
           fail(request.err, Error::xtvNcActionFailed);
}

// The bound holds also when new errors keep coming.
void report_and_acknowledge_errors(xml_writer& xml, nc_obj& trace)
{
    for (unsigned count = 0; count <= error_fifo_capacity; ++count) {
        const err_rec record = shown_error(trace);
        if (record.number == Error::none)
            return;
        XtvMotion_CreateXmlErrorRecord(xml, trace.list(), {record}, XtvMotion_CreateErrorText(trace.list(), record));
        if (XtvMotion_ncaction_hw(&trace, ncMESSAGES, ncACKNOWLEDGE) != ncOK)
            return;
    }
}

} // namespace

bool XtvMotionAction_SaveNetTrace(const xtv_request& request)
{
    NetTraceSave save{};
    TextBuilder name{save.name};
    nc_QvModDefaultNameDateTimeKey(name, "$h");
    return rzt_cmd_save_network_trace(request.list, request.err, save);
}

bool XtvMotionAction_CreateParTraceConfig(const xtv_request& request)
{
    const std::optional<nc_xml> element = XtvMotionAction_InitParseXmlInput(request, "XTV_Motion_CreateParTraceConfig");
    if (!element)
        return false;
    const std::string_view file_name = attribute_of(*element, "FileName");
    if (file_name.empty())
        return fail(request.err, Error::xtvFileNameMissing);

    std::string_view name;
    std::string_view text;
    xml_writer& module_text = request.answer; // free, as this request has no answer
    return read_module_name(request.err, *element, name) && find_configuration(request, *element, text) &&
           write_module_text(module_text, request.err, text, file_name) &&
           store_configuration(request, name, module_text.text());
}

bool XtvMotionAction_LoadParTraceConfig(const xtv_request& request)
{
    nc_list& list = request.list;
    const std::optional<nc_xml> element = XtvMotionAction_InitParseXmlInput(request, "XTV_Motion_LoadParTraceConfig");
    std::string_view name;
    if (!element || !read_module_name(request.err, *element, name))
        return false;
    // A trace that has ended stays the active one during its upload, which still needs the record.
    ncMULTI_AX_TRACE& record = *list.xtv.trace_record;
    if (traceStatus::isActive(record.status) || running_trace(list) == active_trace::diagnostics)
        return fail(request.err, Error::xtvTraceAlreadyStarted);

    const nc_mod_search module = search_data_module(list, name, nc_module_type::trace_configuration);
    if (module.failure) {
        request.err = search_error(module);
        return false;
    }
    TraceConfiguration config{};
    if (!read_xml_mtc_mutrc(deployed_names{list}, request.err, asText(module.data), config))
        return false;
    record.status = traceStatus::off;
    record.config = config;
    record.data_object = {};
    copyText(list.xtv.trace_configuration, name);
    return true;
}

bool XtvMotionAction_StartParTrace(const xtv_request& request)
{
    if (request.list.xtv.trace_configuration[0] == '\0')
        return fail(request.err, Error::xtvNoTraceConfig);
    switch (running_trace(request.list)) {
    case active_trace::diagnostics: return fail(request.err, Error::xtvTraceAlreadyStarted);
    case active_trace::user: return fail(request.err, Error::xtvTraceStartedByApplication);
    case active_trace::none: break;
    }
    request.list.xtv.trace_record->data_object.target = TraceTarget::moduleWithGeneratedName;
    return command_trace(request, ncSTART_AND_UPLOAD);
}

bool XtvMotionAction_StopParTrace(const xtv_request& request)
{
    return command_trace(request, ncSTOP);
}

bool XtvMotionAction_GetParTraceInfo(const xtv_request& request)
{
    nc_obj& trace = *request.list.xtv.trace_object;
    const shown_status status = trace_status(request.list);
    const bool has_error = shown_error(trace).number != Error::none;
    request.answer.markup("<XTV_Motion_ParTraceInfo")
        .attribute("QvModName", configuration_name(request.list))
        .attribute("TraceStatus", raw(status))
        .attribute("TraceError", has_error ? 1U : 0U)
        .markup(">");
    if (has_error)
        report_and_acknowledge_errors(request.answer, trace);
    request.answer.markup("</XTV_Motion_ParTraceInfo>");
    return true;
}

bool XtvMotionAction_GetBasicInfo(const xtv_request& request)
{
    u32 axes_in_error = 0;
    for (const xtv_nc_obj_entry& entry : request.axes) {
        if (shown_error(*entry.deployed->object).number != Error::none)
            ++axes_in_error;
    }
    request.answer.markup("<XTV_Motion_BasicInfo")
        .attribute("ParTraceStatus", raw(trace_status(request.list)))
        .attribute("ParTraceQvModName", configuration_name(request.list))
        .attribute("AxesConfigured", static_cast<u32>(request.axes.size()))
        .attribute("AxesInError", axes_in_error)
        .markup(" />");
    return true;
}

} // namespace vrd7::man
