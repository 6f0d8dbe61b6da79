/*
 * Asks the NC manager for a ParID's type and length through the axis' service record and reads
 * both right after the call.
 */
#include "mc_library/core/runtime/par_type.h"

#include "mc_library/core/runtime/nc_action.h"

namespace vrd7::mc {

std::optional<ParTypeInfo> queryParType(AxisView axis, ParId parId)
{
    AxisService& service = axis.user().service;
    service.par_id = parId;
    if (McNcaction(axis, ncPARAMETER, ncGET_INFO, FbId::none) != Status::ok)
        return std::nullopt;
    return ParTypeInfo{service.answer, service.data_length};
}

} // namespace vrd7::mc
