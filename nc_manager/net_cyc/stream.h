// NetCyc: a caller's write list travels as a stream. A handler that runs at the network's pace places a request every
// few cycles without waiting, and takes the responses in the same order.
//
// For a high-priority command the handler places no more requests, and hands the channel back once all are answered.
// Only the list's command starts the stream again, so a list that a stop has overtaken meanwhile sends nothing more.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// These three are for the command side, which holds `cs_glvar`.

// Streams the channel's list from `index` up to `stream_end`. The command must own the channel and answer "busy" for
// as long as the stream is active. Afterwards `index` is the first entry not sent, unless `result` is false; then the
// reason is in the axis already or in the channel's error record.
void start_stream(nc_obj& axis);
bool stream_is_active(const nc_chan_blk& chan);
void drop_stream(nc_chan_blk& chan);

// One cycle of a handler, for all modules that have it. Task class 0 is the microsecond I/O task.
void NcNetCyc_Global_Funct(nc_list& list, i8 task_class);
void NcNetCyc_NcMod_Funct(nc_mod& mod);

inline bool is_handled_by(const nc_mod& mod, i8 task_class)
{
    return mod.plk.net_cyc.active && mod.plk.net_cyc.task_class == task_class;
}

} // namespace vrd7::man
