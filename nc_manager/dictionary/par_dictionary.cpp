/*
 * Finds the descriptor of a ParID and derives its type and length from it.
 */
#include "nc_manager/dictionary/par_dictionary.h"

#include "shared/par_table.h"

namespace vrd7::man {

const par_desc* ptr_par_desc(ParId id)
{
    return findParRow(id);
}

u16 len_par_dat(ParId id)
{
    return info_par_dat(id).length;
}

par_info info_par_dat(ParId id)
{
    const par_desc* desc = ptr_par_desc(id);
    // Both fields get the marker, so len_par_dat returns 0xFFFF, not 0, for an unknown ParID.
    if (desc == nullptr)
        return {unknown_par, unknown_par};
    return {raw(desc->type), desc->length};
}

} // namespace vrd7::man
