// The writes of a data-block, cam or sequence transfer, for the idle task. A drive's warning does not stop them: it
// stays in the port's error record, and the transfer goes on.
#pragma once

#include "nc_manager/channels/acyclic.h"

namespace vrd7::man {

// Whether the transfer may go on after a write that has just ended.
inline bool may_go_on(const drive_port& port, bool written)
{
    return written || isWarning(port.err.number);
}

inline bool write_despite_warning(const drive_port& port, const par_request& request)
{
    return may_go_on(port, acyc_requ_wait_resp(port, request));
}

} // namespace vrd7::man
