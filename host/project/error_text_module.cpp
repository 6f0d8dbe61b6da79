/*
 * Puts together the description of a module with two tables, one of errors and one of parameter
 * names. Each is built by walking the built-in rows, taking the translation where there is one and
 * the English text where there is none. A table yields two sections: an index, and the
 * zero-terminated texts that its entries point into by offset.
 */
#include "host/project/error_text_module.h"

#include "host/append.h"
#include "shared/error_table.h"
#include "shared/error_text_module.h"
#include "shared/par_table.h"

#include <stdexcept>

namespace vrd7::host {
namespace {

using namespace errorTextModule;

// An index and its texts, which become two sections.
template <typename Entry>
struct TableBuilder {
    std::vector<Entry> entries;
    ByteVector texts;

    // Returns the text's offset.
    u32 addText(std::string_view text)
    {
        const auto offset = static_cast<u32>(texts.size());
        texts.insert(texts.end(), text.begin(), text.end());
        texts.push_back(0);
        return offset;
    }

    ByteVector index() const
    {
        ByteVector section;
        append(section, static_cast<u16>(entries.size()), static_cast<u32>(texts.size()));
        for (const Entry& entry : entries)
            append(section, entry);
        return section;
    }
};

template <typename Key, typename Value>
Value translated(const std::map<Key, Value>& translations, Key key, const Value& english)
{
    const auto found = translations.find(key);
    return found != translations.end() ? found->second : english;
}

TableBuilder<ErrorEntry> errorTableOf(const ErrorTextDescription& description)
{
    TableBuilder<ErrorEntry> table;
    for (const ErrorRow& row : errorTable) {
        // A translation replaces both texts at once, so one without an info text drops the English
        // info text too.
        const ErrorTexts texts = translated(description.errors, row.number, {row.text, row.infoText});
        const u32 offset = table.addText(texts.text);
        // The info text is found by its distance from the text, which is the text's length and its
        // closing zero: 254 bytes give 255, the most that the entry can hold, and 255 bytes are
        // refused. No info text can lie at distance 0, so that value is free to mean that there is
        // none.
        const u32 distance = texts.infoText.empty() ? 0 : table.addText(texts.infoText) - offset;
        if (distance > UINT8_MAX)
            throw std::invalid_argument{"error text too long for an info text to follow it: " + texts.text};
        // The offset is split into its lower 16 bits and the 8 above them, so 0x12345 becomes
        // 0x2345 and 0x01.
        table.entries.push_back(
            {raw(row.number), static_cast<u16>(offset), static_cast<u8>(offset >> 16), static_cast<u8>(distance)});
    }
    return table;
}

TableBuilder<ParameterEntry> parameterTableOf(const ErrorTextDescription& description)
{
    TableBuilder<ParameterEntry> table;
    const auto add = [&table](u16 number, std::string_view name) {
        const u32 offset = table.addText(name);
        table.entries.push_back({number, static_cast<u16>(offset), static_cast<u16>(offset >> 16)});
    };
    for (const ParRow& row : parTable)
        add(raw(row.id), translated(description.parameterNames, row.id, std::string{row.name}));
    // Follows the last row, with an empty name that still takes one zero byte among the texts.
    add(closingNumber, "");
    return table;
}

} // namespace

ModuleDescription errorTextModuleOf(const ErrorTextDescription& description)
{
    const auto errors = errorTableOf(description);
    const auto parameters = parameterTableOf(description);

    ModuleDescription module;
    module.name = description.name;
    module.version = description.version;
    module.ncType = ncType;
    module.sections = {errors.index(), errors.texts, parameters.index(), parameters.texts};
    return module;
}

} // namespace vrd7::host
