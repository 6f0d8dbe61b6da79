// A request of the diagnostics server while "Vrd7XtvTask" works on it.
#pragma once

#include "nc_manager/config/xml_reader.h"
#include "nc_manager/diagnostics/xml_writer.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {

// Its handler writes the answer, if the request has one, and answers true; or it fails with the reason in `err`.
struct xtv_request {
    nc_list& list;
    XtvText text;
    std::span<const xtv_nc_obj_entry> axes; // those that it asks about
    xml_writer& answer;
    err_rec& err;
};

// The reader among the attributes of the request text's first element, which must be the one named.
std::optional<nc_xml> XtvMotionAction_InitParseXmlInput(const xtv_request& request, std::string_view element);

// A request makes no difference between an attribute that is missing and one that is empty.
std::string_view attribute_of(nc_xml element, std::string_view name);

} // namespace vrd7::man
