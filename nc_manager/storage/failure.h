// How the storage and transfer functions fail: they answer false or nothing, and leave the reason in the caller's
// error record. A success leaves that record alone, so a drive's warning in it survives.
#pragma once

#include "shared/err_rec.h"

namespace vrd7::man {

// Always false, for `return fail(err, ...)`.
inline bool fail(err_rec& err, Error number, u32 info = 0, ParId par_id = ParId::none)
{
    err = {par_id, number, info};
    return false;
}

} // namespace vrd7::man
