#include "nc_manager/diagnostics/request.h"

namespace vrd7::man {
namespace {

Error open_first_element(nc_xml& xml, XtvText text, std::string_view element)
{
    if (!text.address)
        return Error::xtvInputAddressZero;
    if (text.length == 0)
        return Error::xtvInputLengthZero;
    xml = nc_xmlMemOpen({text.address.get(), text.length});
    const std::optional<std::string_view> name = nc_xmlElOpenNext_GetName(xml);
    if (!name)
        return Error::xtvNoElement;
    return *name == element ? Error::none : Error::xtvFirstElementInvalid;
}

} // namespace

std::optional<nc_xml> XtvMotionAction_InitParseXmlInput(const xtv_request& request, std::string_view element)
{
    nc_xml xml;
    const Error fault = open_first_element(xml, request.text, element);
    if (fault == Error::none)
        return xml;
    fail(request.err, fault);
    return std::nullopt;
}

std::string_view attribute_of(nc_xml element, std::string_view name)
{
    return find_attribute(element, name).value_or("");
}

} // namespace vrd7::man
