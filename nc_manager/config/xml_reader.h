// The reader of every XML text that the manager is given. It walks the text in place, allocates nothing and never
// reads past the end. Comments and processing instructions are skipped; entities are not decoded.
#pragma once

#include "shared/types.h"

#include <optional>
#include <string_view>

namespace vrd7::man {

struct nc_xml {
    std::string_view text;
    std::size_t cursor = 0;
    u32 depth = 0;       // elements opened and not yet closed
    bool in_tag = false; // the cursor stands among the attributes of a start tag
};

enum class xml_status {
    ok,
    none,      // no further element or attribute; for a close, no element is open
    text_ends, // the text is cut off
    malformed,
};

// A piece of the text, valid when the status is ok.
struct xml_piece {
    xml_status status;
    std::string_view text;

    explicit operator bool() const { return status == xml_status::ok; }
};

struct xml_attribute {
    std::string_view name;
    std::string_view value;
};

nc_xml nc_xmlMemOpen(std::string_view text);

// Whether the text begins with the start of an element.
bool nc_xmlEleBegin(std::string_view text);

// Opens the next child of the current element and gives its name; `none` when the element or the text ends first.
xml_piece nc_xmlElOpenNext(nc_xml& xml);

// Moves behind the end of the innermost open element.
xml_status nc_xmlElClose(nc_xml& xml);

// The name of the next attribute of the element just opened, and then its value.
xml_piece nc_xmlAttrNext(nc_xml& xml);
xml_piece nc_xmlAttrText(nc_xml& xml);

// The next attribute, if there is one. A value that cannot be read is empty.
std::optional<xml_attribute> nc_xmlAttrNext_GetData(nc_xml& xml);

// The value of an attribute of the element just opened; the last one counts when there are several.
std::optional<std::string_view> find_attribute(nc_xml element, std::string_view name);

// The name of the next child, if there is one.
std::optional<std::string_view> nc_xmlElOpenNext_GetName(nc_xml& xml);

// Moves behind the next ">" and gives that position in the text.
std::optional<std::size_t> nc_xmlElAct_PtrAfterLineEnd(nc_xml& xml);

} // namespace vrd7::man
