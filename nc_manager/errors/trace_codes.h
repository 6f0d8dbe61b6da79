// The event codes of the network trace and the directory that explains them. Both are part of the file format, which is
// why some codes of higher node numbers coincide.
#pragma once

#include "nc_manager/errors/net_trace.h"
#include "nc_manager/errors/net_trace_control.h"
#include "nc_manager/errors/state.h"

namespace vrd7::man {

inline constexpr u32 global_event_code = 6000;

net_trace_source trace_source_of(const nc_mod& mod);

u32 event_code(const net_trace_source& source, trace_code code);

u32 directory_length(const net_trace_size& size);

// The global code, then the codes of each interface, then those of each drive.
void write_directory(ByteWriter& area, const net_trace_size& size, const nc_list& list);

// Gives the directory's event and error codes of POWERLINK interfaces the data kind `interface`. The area has a ring
// with 16-bit indexes.
void show_events_as_interface_data(net_trace_area_hdr& area);

} // namespace vrd7::man
