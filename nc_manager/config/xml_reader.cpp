#include "nc_manager/config/xml_reader.h"

namespace vrd7::man {
namespace {

constexpr std::string_view white_space = " \t\r\n\f\v";

std::string_view rest(const nc_xml& xml)
{
    return xml.text.substr(xml.cursor);
}

bool at_end(const nc_xml& xml)
{
    return xml.cursor == xml.text.size();
}

// Moves to the result of a search; when that found nothing, to the end of the text, and answers false.
bool move_to(nc_xml& xml, std::size_t found)
{
    xml.cursor = found < xml.text.size() ? found : xml.text.size();
    return !at_end(xml);
}

bool skip_white_space(nc_xml& xml)
{
    return move_to(xml, xml.text.find_first_not_of(white_space, xml.cursor));
}

bool move_behind(nc_xml& xml, std::string_view mark)
{
    if (!move_to(xml, xml.text.find(mark, xml.cursor)))
        return false;
    xml.cursor += mark.size();
    return true;
}

bool is_quote(char c)
{
    return c == '"' || c == '\'';
}

xml_piece take_quoted(nc_xml& xml)
{
    const std::string_view quote = xml.text.substr(xml.cursor++, 1);
    const std::size_t start = xml.cursor;
    if (!move_behind(xml, quote))
        return {xml_status::text_ends};
    return {xml_status::ok, xml.text.substr(start, xml.cursor - 1 - start)};
}

xml_piece take_name(nc_xml& xml, std::string_view delimiters)
{
    const std::size_t start = xml.cursor;
    if (!move_to(xml, xml.text.find_first_of(delimiters, start)))
        return {xml_status::text_ends};
    return {xml_status::ok, xml.text.substr(start, xml.cursor - start)};
}

// Moves to the "/>" of an empty element, which answers true, or behind the ">" of its start tag.
bool finish_tag(nc_xml& xml)
{
    while (xml.in_tag && !at_end(xml)) {
        if (rest(xml).starts_with("/>"))
            return true;
        if (is_quote(xml.text[xml.cursor]))
            take_quoted(xml);
        else
            xml.in_tag = xml.text[xml.cursor++] != '>';
    }
    return false;
}

enum class mark { element_start, element_end, text_end };

// Moves to the next "<name", "</" or "/>".
mark find_mark(nc_xml& xml)
{
    if (finish_tag(xml))
        return mark::element_end;
    while (move_to(xml, xml.text.find('<', xml.cursor))) {
        const std::string_view here = rest(xml);
        if (nc_xmlEleBegin(here))
            return mark::element_start;
        if (here.starts_with("</"))
            return mark::element_end;
        if (here.starts_with("<!--"))
            move_behind(xml, "-->");
        else if (here.starts_with("<?"))
            move_behind(xml, "?>");
        else
            ++xml.cursor;
    }
    return mark::text_end;
}

void enter_element(nc_xml& xml)
{
    ++xml.cursor;
    ++xml.depth;
    xml.in_tag = true;
}

void leave_element(nc_xml& xml)
{
    move_behind(xml, "/");
    --xml.depth;
    xml.in_tag = false;
}

} // namespace

nc_xml nc_xmlMemOpen(std::string_view text)
{
    return {.text = text};
}

bool nc_xmlEleBegin(std::string_view text)
{
    if (text.size() < 2 || text[0] != '<')
        return false;
    const char c = text[1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_' || c == '`';
}

xml_piece nc_xmlElOpenNext(nc_xml& xml)
{
    if (find_mark(xml) != mark::element_start)
        return {xml_status::none};
    enter_element(xml);
    return take_name(xml, " \t\r\n\f\v>/");
}

xml_status nc_xmlElClose(nc_xml& xml)
{
    if (xml.depth == 0)
        return xml_status::none;
    for (const u32 outer = xml.depth - 1; xml.depth != outer;) {
        switch (find_mark(xml)) {
        case mark::element_start: enter_element(xml); break;
        case mark::element_end: leave_element(xml); break;
        case mark::text_end: return xml_status::text_ends;
        }
    }
    return xml_status::ok;
}

xml_piece nc_xmlAttrNext(nc_xml& xml)
{
    if (!xml.in_tag)
        return {xml_status::none};
    if (!skip_white_space(xml))
        return {xml_status::text_ends};
    const xml_piece name = take_name(xml, " \t\r\n\f\v=>/");
    return name && name.text.empty() ? xml_piece{xml_status::none} : name;
}

xml_piece nc_xmlAttrText(nc_xml& xml)
{
    if (!skip_white_space(xml))
        return {xml_status::text_ends};
    if (xml.text[xml.cursor] != '=')
        return {xml_status::malformed};
    ++xml.cursor;
    if (!skip_white_space(xml))
        return {xml_status::text_ends};
    return is_quote(xml.text[xml.cursor]) ? take_quoted(xml) : xml_piece{xml_status::malformed};
}

std::optional<xml_attribute> nc_xmlAttrNext_GetData(nc_xml& xml)
{
    const xml_piece name = nc_xmlAttrNext(xml);
    if (!name)
        return std::nullopt;
    const xml_piece value = nc_xmlAttrText(xml);
    return xml_attribute{name.text, value ? value.text : xml.text.substr(xml.cursor, 0)};
}

std::optional<std::string_view> find_attribute(nc_xml element, std::string_view name)
{
    std::optional<std::string_view> value;
    while (const std::optional<xml_attribute> attribute = nc_xmlAttrNext_GetData(element)) {
        if (attribute->name == name)
            value = attribute->value;
    }
    return value;
}

std::optional<std::string_view> nc_xmlElOpenNext_GetName(nc_xml& xml)
{
    const xml_piece name = nc_xmlElOpenNext(xml);
    return name ? std::optional{name.text} : std::nullopt;
}

std::optional<std::size_t> nc_xmlElAct_PtrAfterLineEnd(nc_xml& xml)
{
    if (!move_behind(xml, ">"))
        return std::nullopt;
    xml.in_tag = false;
    return xml.cursor;
}

} // namespace vrd7::man
