/*
 * Takes the parameters one by one out of the XML text of a table and converts them for the drive.
 * The first call of `rd_next_xml_vrd_par` checks the outermost element; after that every element
 * other than `Parameter` counts as a group to descend into. A fault in the structure ends the
 * reading for good and stays in `error()`, whereas `convert` is called for each parameter
 * separately, so that a bad value costs only that one. Decoding and escaping share one table of
 * entities, which makes them each other's reverse.
 */
#include "nc_manager/transfer/par_table_reader.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/dictionary/value_text.h"

namespace vrd7::man {
namespace {

constexpr u32 deepest_group = 10;
constexpr std::size_t value_text_size = 80;

// The info of Error::parIdReserved tells where the ParID was met.
constexpr u32 in_parameter_table = 3;

struct entity {
    std::string_view character;
    std::string_view written;
};

constexpr entity entities[] = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&apos;"}};

// The entity whose one form the text begins with, or else its first character standing for itself.
entity first_of(std::string_view text, std::string_view entity::*form)
{
    for (const entity& known : entities)
        if (text.starts_with(known.*form))
            return known;
    // An ampersand that begins no known entity is therefore kept as it stands.
    return {text.substr(0, 1), text.substr(0, 1)};
}

void append_decoded(TextBuilder& out, std::string_view text)
{
    while (!text.empty()) {
        const entity next = first_of(text, &entity::written);
        out.append(next.character);
        // Goes on behind the whole entity, so nothing is decoded twice: `&amp;lt;` becomes `&lt;`
        // and not `<`.
        text.remove_prefix(next.written.size());
    }
}

struct parameter_attributes {
    std::optional<std::string_view> id;
    std::optional<std::string_view> value;
    u16 version_from = 0;
    bool disabled = false;
    bool value_unreadable = false;
};

parameter_attributes read_attributes(nc_xml& xml)
{
    parameter_attributes found;
    while (const xml_piece name = nc_xmlAttrNext(xml)) {
        const xml_piece text = nc_xmlAttrText(xml);
        // Only an unreadable value is remembered. Any other unreadable attribute counts as absent,
        // so an unreadable ID is later reported as missing.
        if (!text)
            found.value_unreadable = found.value_unreadable || name.text == "Value";
        else if (name.text == "ID")
            found.id = text.text;
        else if (name.text == "Value")
            found.value = text.text;
        else if (name.text == "VersionFrom")
            found.version_from = nc_text_to_UINT(text.text);
        else if (name.text == "Disabled")
            found.disabled = equal_ignoring_case(text.text, "TRUE");
    }
    return found;
}

} // namespace

err_rec table_parameter::check_access(bool reserved_allowed) const
{
    if (isReserved(par_id()) && !reserved_allowed)
        return {par_id(), Error::parIdReserved, in_parameter_table};
    return {};
}

// A text that does not fit is refused, since cutting it would write a wrong value.
err_rec table_parameter::convert(table_value& value, bool reserved_allowed) const
{
    if (const err_rec error = check_access(reserved_allowed); error.number != Error::none)
        return error;

    char field[value_text_size];
    TextBuilder decoded{field};
    append_decoded(decoded, text);
    const value_from_text converted = convert_text_to_wr_dat(par_id(), decoded.text());
    // A long value is the decoded text itself; only a shorter one is taken from the converted
    // bytes.
    const bool is_long = converted.value.length > max_par_value_length;
    if (decoded.wasCut() || converted.error != Error::none || (is_long && decoded.size() > converted.value.length))
        return not_convertible();

    // Also sets all data to zero. A long text shorter than its parameter is thus followed by
    // zeros, and `length` remains that of the parameter.
    value = {.length = static_cast<u8>(converted.value.length)};
    copyBytes(value.data, is_long ? asBytes(decoded.text()) : Bytes{converted.value.bytes});
    return {};
}

std::optional<table_parameter> par_table_reader::rd_next_xml_vrd_par()
{
    if (stage_ == stage::unopened)
        init_xml_vrd_par();
    // A disabled parameter gives nothing but leaves the stage alone, so the loop goes on; a fault
    // sets `ended` and stops it.
    while (stage_ == stage::reading) {
        const xml_piece name = nc_xmlElOpenNext(xml_);
        if (!name)
            leave_group();
        else if (name.text != "Parameter")
            enter_group();
        else if (const std::optional<table_parameter> parameter = read_parameter())
            return parameter;
    }
    return std::nullopt;
}

void par_table_reader::init_xml_vrd_par()
{
    stage_ = stage::reading;
    const xml_piece name = nc_xmlElOpenNext(xml_);
    if (!name)
        fail(Error::parTableNoElements);
    else if (name.text != "VordanParameters" && name.text != "VordanParameterTable")
        fail(Error::parTableFirstElementInvalid);
}

void par_table_reader::enter_group()
{
    // The table's own element is part of `depth` but is no group. With ten groups open, `depth` is
    // 11 and the result 10, which still passes; the eleventh group fails.
    const u32 open_groups = xml_.depth - 1;
    if (open_groups > deepest_group)
        fail(Error::parTableNestedTooDeep, deepest_group);
}

// The table itself is the outermost group. One that is cut off must not pass for complete.
void par_table_reader::leave_group()
{
    if (nc_xmlElClose(xml_) != xml_status::ok)
        fail(Error::parTableNoElements);
    else if (xml_.depth == 0)
        stage_ = stage::ended;
}

std::optional<table_parameter> par_table_reader::read_parameter()
{
    const parameter_attributes found = read_attributes(xml_);
    // Counted from 1 and without the disabled ones: if the first parameter is disabled and the
    // second lacks its ID, the fault is reported at position 1.
    const u32 position = count_ + 1;
    // Checked before the element is closed, so that this fault is reported with its position and
    // not as a general one of the structure.
    if (found.value_unreadable)
        return fail(Error::parTableValueMissing, position);
    if (nc_xmlElClose(xml_) != xml_status::ok)
        return fail(Error::parTableNoElements);
    if (!found.id)
        return fail(Error::parTableIdMissing, position);
    if (!found.value)
        return fail(Error::parTableValueMissing, position);
    // Comes after the checks above, so even a disabled parameter needs an ID and a value.
    if (found.disabled)
        return std::nullopt;
    count_ = position;
    return table_parameter{text_to_i32(*found.id), *found.value, found.version_from};
}

// Returns the empty optional so that `read_parameter` can report and leave in one statement. As
// `ended` is final, a later fault cannot replace the first.
std::nullopt_t par_table_reader::fail(Error number, u32 info)
{
    error_ = {ParId::none, number, info};
    stage_ = stage::ended;
    return std::nullopt;
}

std::string_view table_text(Bytes data)
{
    const std::string_view text = asText(data);
    // Without a zero `find` gives `npos`, and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

void append_escaped(ByteWriter& out, std::string_view text)
{
    for (; !text.empty(); text.remove_prefix(1))
        out.append(asBytes(first_of(text, &entity::character).written));
}

} // namespace vrd7::man
