// What the manager keeps about its two multi-axis traces, the user's and that of the diagnostics service. Only one of
// them records at a time.
#pragma once

#include "shared/multi_ax_trace.h"

#include <span>

namespace vrd7::man {

struct nc_obj;

// A drive channel that takes part in a trace.
struct traced_drive {
    nc_obj* channel_object = nullptr;
    const nc_obj* first_object = nullptr; // of its first test data point; names its data
    ParId par_ids[traceChannelCount]{};
    u8 point_count = 0;
    bool held = false; // the trace has the channel object's command slot, and with it the recorder
    u8 status = 0;     // as last read
};

// What the NC task has to do to the cyclic requests of all traced drives, within one cycle.
enum class network_command : u8 { none, clear_bits, start, pass_trigger_on };

// How a command, or the upload at the end of a trace, shows in the record's data object.
enum class data_object_result : u8 { none, done, error };

// The idle task lists the drives while the trace is not running; all else is guarded by `cs_glvar`.
struct mutrc_work {
    // In the order of their data: the channel drives, then the trigger drive if there is one.
    traced_drive drive_table[tracePointCount + 1];
    u8 drive_count = 0;
    bool has_trigger_drive = false;
    bool trigger_drive_waits = false; // for the start and the trigger bit, as the channel drives do

    network_command network = network_command::none;
    bool polling = false; // a recorder runs
    bool broken = false;  // the recording cannot be completed, so all recorders are to be stopped
    bool stop_due = false;
    u32 poll_countdown = 0; // NC cycles

    // The idle task leaves these for the NC task, which shows them after the command's error.
    data_object_result result = data_object_result::none;
    u32 ident = 0;

    std::span<traced_drive> drives() { return {drive_table, drive_count}; }
    std::span<traced_drive> channel_drives() { return drives().first(drive_count - (has_trigger_drive ? 1U : 0U)); }
    traced_drive* trigger_drive() { return has_trigger_drive ? &drives().back() : nullptr; }
};

enum class active_trace : u8 { none, user, diagnostics };

// The flags are changed under `cs_glvar`.
struct mutrc_state {
    nc_obj* diagnostics_object = nullptr;
    active_trace active = active_trace::none;
    bool upload_at_end = false;
    bool stopping = false; // a stop of the active trace was requested
    mutrc_work work[2];    // by the channel of the trace object
};

} // namespace vrd7::man
