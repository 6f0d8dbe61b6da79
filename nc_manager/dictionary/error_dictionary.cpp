/*
 * Looks up error numbers and block ids by binary search and turns the info word of an error record
 * into text. The block table is generated from shared/fb_ids.def, the error table comes from
 * shared code, and the lookups return pointers into these tables, so nothing has to be released.
 */
#include "nc_manager/dictionary/error_dictionary.h"

#include "nc_manager/dictionary/value_text.h"

#include <algorithm>

namespace vrd7::man {
namespace {

// The rows must stand in ascending order of id, as the search below is binary.
constexpr mc_fb_info_rec MC_FB_INFO_BIN_DAT[] = {
#define VRD7_FB(id, constant, name) {id, name},
#include "shared/fb_ids.def"
#undef VRD7_FB
};

// The record of `key` in a table that is sorted by the given field.
template <typename Record, typename Key>
const Record* find_sorted(std::span<const Record> table, Key Record::*field, Key key)
{
    const auto found =
        std::partition_point(table.begin(), table.end(), [&](const Record& record) { return record.*field < key; });
    // The search ends at the first record not below the key, which may be the table's end or a
    // record with a greater key.
    return found != table.end() && (*found).*field == key ? &*found : nullptr;
}

} // namespace

const errinf_desc* ptr_errinf_desc(Error number)
{
    return find_sorted(errorTable, &errinf_desc::number, isSafeMotionError(number) ? Error::safeMotionError : number);
}

const mc_fb_info_rec* ptr_mc_fb_info_rec(u32 fb_id)
{
    return find_sorted<mc_fb_info_rec>(MC_FB_INFO_BIN_DAT, &mc_fb_info_rec::fb_id, fb_id);
}

bool info_value_to_text(const err_rec& record, TextBuilder& text, InfoType type, fb_display display)
{
    if (type == InfoType::none)
        return true;
    // A block id that is not in the table falls through and shows as a number.
    if (display == fb_display::name && type == InfoType::uint16 && isLibraryMessage(record.number)) {
        if (const mc_fb_info_rec* block = ptr_mc_fb_info_rec(record.info)) {
            text.append(block->name);
            return true;
        }
    }
    // The cast relies on InfoType and ParType using the same values for the same types; a ParID
    // has no counterpart and prints as a 16-bit number.
    const ParType number_type = type == InfoType::parId ? ParType::uint16 : static_cast<ParType>(type);
    return append_number(text, number_type, bytesOf(record.info));
}

} // namespace vrd7::man
