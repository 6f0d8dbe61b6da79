/*
 * Keeps a linked list of text sets and reads error texts and parameter names from them. The tables
 * of a module are matched by position with the manager's own error and parameter tables, so
 * adopt_text_tables compares the numbers row by row once, and texts_of and name_of can then go
 * straight from a descriptor's position to its text. The built-in set has no tables and answers
 * from the descriptors. The list does not own its elements, which must outlive it.
 */
#include "nc_manager/dictionary/text_catalog.h"

#include "shared/error_table.h"
#include "shared/error_text_module.h"
#include "shared/par_table.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

using namespace errorTextModule;

// Converts to true when there is a reason to refuse, which lets each check below return early from
// an if.
struct refusal {
    Error error = Error::none;
    u32 info = 0;

    explicit operator bool() const { return error != Error::none; }
};

// What tells the two tables of a module apart.
struct error_list {
    using entry = ErrorEntry;
    static constexpr u32 index_section = errorIndexSection;
    static constexpr u32 text_section = errorTextSection;
    static constexpr Error differs = Error::errorTextErrorListDiffers;
    static constexpr Error not_closed = Error::errorTextLastErrorInvalid;

    static bool has_at(std::size_t position, u16 number)
    {
        // The last row of the error table never matches, so a module may hold at most one entry
        // fewer than the table has rows, besides its closing entry.
        return position + 1 < errorTable.size() && raw(errorTable[position].number) == number;
    }
};

struct parameter_list {
    using entry = ParameterEntry;
    static constexpr u32 index_section = parameterIndexSection;
    static constexpr u32 text_section = parameterNameSection;
    static constexpr Error differs = Error::errorTextParListDiffers;
    static constexpr Error not_closed = Error::errorTextLastParIdInvalid;

    static bool has_at(std::size_t position, u16 number)
    {
        // Here every row counts, so the closing entry of a complete module lies one position past
        // the table's last row.
        return position < parTable.size() && raw(parTable[position].id) == number;
    }
};

template <typename Entry>
std::size_t entry_count(const text_table& table)
{
    return table.entries.size() / sizeof(Entry);
}

// Limited to the last entry.
template <typename Entry>
Entry entry_at(const text_table& table, std::size_t position)
{
    // Needs at least one entry, as the subtraction would wrap around otherwise; check_numbers
    // refuses an empty table.
    const std::size_t last = entry_count<Entry>(table) - 1;
    return load<Entry>(table.entries.subspan((position < last ? position : last) * sizeof(Entry)));
}

std::string_view text_at(const text_table& table, u32 offset)
{
    // The text runs to its terminator, which check_texts has made sure of for the offsets in the
    // entries.
    return textOf(asText(table.texts.subspan(offset)));
}

template <typename List>
refusal locate_table(std::span<const Bytes, 4> sections, text_table& table)
{
    // Sections are numbered from 1 and the array from 0.
    ByteReader index{sections[List::index_section - 1]};
    const u16 count = index.read<u16>();
    const u32 text_length = index.read<u32>();
    // The table is assigned before the sizes are checked, so it can hold data even when the module
    // is refused.
    table = {.entries = index.take(count * sizeof(typename List::entry)), .texts = sections[List::text_section - 1]};
    if (!index.ok())
        return {Error::errorTextSectionTooSmall, List::index_section};
    // The text section may be longer than the index states, and the whole of it is kept.
    if (table.texts.size() < text_length)
        return {Error::errorTextSectionTooSmall, List::text_section};
    return {};
}

template <typename List>
refusal check_numbers(const text_table& table)
{
    using entry = typename List::entry;
    const std::size_t count = entry_count<entry>(table);
    // Each entry but the last must carry the number of the row at the same position. The module
    // may end early: with 3 entries, the first two must match rows 0 and 1 and the third must be
    // the closing one.
    for (std::size_t position = 0; position + 1 < count; ++position) {
        const u16 number = entry_at<entry>(table, position).number;
        if (!List::has_at(position, number))
            return {List::differs, number};
    }
    if (count == 0 || entry_at<entry>(table, count - 1).number != closingNumber)
        return {List::not_closed};
    return {};
}

// A text is sound when it starts at or before the section's last terminator.
template <typename List>
refusal check_texts(const text_table& table)
{
    using entry = typename List::entry;
    // Any text that starts no later than this ends within the section. With the last terminator at
    // offset 8 of a 10-byte section, offset 8 is an empty text and offset 9 is refused.
    const std::size_t last_terminator = asText(table.texts).rfind('\0');
    for (std::size_t position = 0; position < entry_count<entry>(table); ++position) {
        if (last_terminator == std::string_view::npos ||
            entry_at<entry>(table, position).lastTextOffset() > last_terminator)
            return {Error::errorTextSectionTooSmall, List::text_section};
    }
    return {};
}

refusal read_tables(std::span<const Bytes, 4> sections, text_table& errors, text_table& parameters)
{
    // The first failure decides the reason, so the plainer faults come first: empty sections, then
    // sizes, then numbers, and the text offsets last.
    for (u32 section = errorIndexSection; section <= parameterNameSection; ++section) {
        if (sections[section - 1].empty())
            return {Error::errorTextSectionEmpty, section};
    }
    if (const refusal reason = locate_table<error_list>(sections, errors))
        return reason;
    if (const refusal reason = locate_table<parameter_list>(sections, parameters))
        return reason;
    if (const refusal reason = check_numbers<error_list>(errors))
        return reason;
    if (const refusal reason = check_numbers<parameter_list>(parameters))
        return reason;
    if (const refusal reason = check_texts<error_list>(errors))
        return reason;
    return check_texts<parameter_list>(parameters);
}

} // namespace

void append_etx_ele(text_catalog& catalog, etx_ele& element)
{
    // Following the address of the link instead of the element makes an empty list no special
    // case. The new element's own link must be null, as it becomes the end of the list.
    etx_ele** link = &catalog.first;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = &element;
}

void append_built_in_texts(text_catalog& catalog)
{
    // Appending the element twice would link it to itself, and every search for a missing name
    // would then run forever.
    if (catalog.built_in_present)
        return;
    copyText(catalog.built_in.name, built_in_texts_name);
    append_etx_ele(catalog, catalog.built_in);
    catalog.built_in_present = true;
}

const etx_ele* ptr_etx_ele(const text_catalog& catalog, std::string_view name)
{
    const etx_ele* element = catalog.first;
    while (element != nullptr && textOf(element->name) != name)
        element = element->next;
    return element;
}

void adopt_text_tables(etx_ele& element, std::span<const Bytes, 4> sections)
{
    // Success overwrites the error with none, so the fields are valid after either outcome.
    const refusal reason = read_tables(sections, element.errors, element.parameters);
    element.init_error = reason.error;
    element.init_info = static_cast<u16>(reason.info);
}

error_texts texts_of(const etx_ele& element, const ErrorRow& desc)
{
    if (element.errors.entries.empty())
        return {desc.text, desc.infoText};
    // The position comes from the descriptor's address, so it must be a row of errorTable itself,
    // never a copy.
    const auto entry = entry_at<ErrorEntry>(element.errors, static_cast<std::size_t>(&desc - errorTable.data()));
    // A distance of 0 means that the entry has no info text.
    return {text_at(element.errors, entry.offset()),
            entry.infoTextDistance != 0 ? text_at(element.errors, entry.lastTextOffset()) : ""};
}

std::string_view name_of(const etx_ele& element, const ParRow& desc)
{
    if (element.parameters.entries.empty())
        return desc.name;
    // As with errors, the descriptor must be a row of parTable itself.
    const auto entry = entry_at<ParameterEntry>(element.parameters, static_cast<std::size_t>(&desc - parTable.data()));
    return text_at(element.parameters, entry.offset());
}

} // namespace vrd7::man
