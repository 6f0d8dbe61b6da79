// The state of a drive's parameter channels, as its module record holds it.
#pragma once

#include "nc_manager/channels/segments.h"
#include "nc_manager/powerlink/records.h"

namespace vrd7::man {

// A running command of the service interface.
struct svc_segm {
    bool acyclic = false; // the channel it began on, and stays on
    bool placed = false;
    par_request request; // the first one: the value itself, or its length
    segment_writer writer;
    segment_reader reader;
};

// What the channels remember of the request they wait for.
struct pending_request {
    ParId par_id{};
    par_access access = par_access::read;
    u8 traced = 0;
    bool quiet = false;
    bool waiting = false;
    u32 sent_at = 0; // in the unit of the channel's time-out
};

// One drive channel's share of the cyclic frames. The POWERLINK library copies `out` and `in`.
struct cyc_par_chan {
    cyc_output_areas out;
    cyc_input_areas in;

    pending_request pending;
    u8 command_bits = 0;     // set by the multi-axis trace; they travel in the code of every request
    ParId response_par_id{}; // of the last response; none after a time-out
    u16 response_cycles = 0; // how long that took
    svc_segm service;

    frame_description frame;
    exchange_handles handles;
    safe_motion_area safe_motion;
};

struct acyc_request_state {
    pending_request pending;
    u16 length = 0; // of the frame, header included
    acyc_frame frame;
};

struct acyc_chan {
    pl::Handle own = 0;
    pl::Handle broadcast_request = 0;
    pl::Handle broadcast_response = 0;
    u32 timeout = 0; // in ticks of 10 ms; in NC cycles on a ZWI or simulated interface

    u8 lock = 0;
    u8 counter = 0; // of the last request to this drive alone
    acyc_request_state request;
    acyc_frame response;
    u8 allowed_resends = 0;
    u8 resends = 0;       // of the current request
    u16 most_resends = 0; // statistics
    u16 total_resends = 0;
    u8 traced_trace_status[3]{}; // for each drive channel: only changes of the drive's trace status are traced

    acyc_request_state parallel[3]; // one for each drive channel
};

} // namespace vrd7::man
