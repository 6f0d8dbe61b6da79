// Looking into the network trace of a manager that has started.
#pragma once

#include "shared/net_trace_format.h"
#include "shared/trace_events.h"
#include "tests/support/manager_view.h"

#include <vector>

namespace vrd7::host {

// The 32-bit values of an event's entries, oldest first. The ring must not have wrapped.
inline std::vector<u32> tracedValues(TraceEvent event)
{
    const man::net_trace_state& trace = managerList().net_trace;
    std::vector<u32> values;
    for (const net_trace_rec& entry : trace.ring.first(trace.write_index)) {
        ByteReader data{entry.data};
        if (data.read<TraceEvent>() == event)
            values.push_back(data.read<u32>());
    }
    return values;
}

} // namespace vrd7::host
