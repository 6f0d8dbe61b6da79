// The user record of a channel object: the drive's own trace recorder and the transfers of the channel's axes.
#pragma once

#include "shared/axis.h"

namespace vrd7 {

// Values of `trace_status`; those up to `recording` are the drive's.
namespace traceStatus {
inline constexpr u8 off = 0;
inline constexpr u8 finished = 1;
inline constexpr u8 recording = 2;
inline constexpr u8 startRequested = 20;
inline constexpr u8 heldByDiagnostics = 21; // the user's multi-axis trace, while that of the diagnostics service runs

constexpr bool isActive(u8 status)
{
    return status >= recording;
}
} // namespace traceStatus

inline constexpr unsigned traceChannelCount = 10;

// A value in the drive's memory. It counts when both fields are set, and then instead of the ParID.
struct TraceAddress {
    u8 data_type;
    u8 reserved[3];
    u32 address;

    bool isSet() const { return data_type != 0 && address != 0; }
};

// Times are in seconds.
struct DriveTraceConfig {
    f32 recording_time;
    f32 sampling_time;
    f32 delay; // after the trigger event; negative to keep samples from before it
    ParId trigger_par_id;
    u8 trigger_event;
    u8 reserved;
    f32 threshold;
    f32 window;
    ParId par_ids[traceChannelCount]; // ParId::none leaves a channel out
    TraceAddress trigger_address;
    TraceAddress addresses[traceChannelCount];
};

// The caller's record of an upload of trace data.
struct [[gnu::packed]] trc_upl_status {
    u8 active;  // the drive's node number while the upload runs
    u8 lock;    // taken by the request; after an accepted one the caller clears it
    u32 length; // of the recorded data
    Error error;
    u16 buffer_size; // of the data behind each trc_upl_block; at least one segment of 252 bytes
};
VRD7_SIZE_IS(trc_upl_status, 10);

// The head of an upload buffer. The caller gives the buffer back by clearing `state` and `aborted`.
struct trc_upl_block {
    enum class State : u8 { free = 0, full = 1, last = 2 };
    static constexpr u8 abortedMark = 0x80;

    State state;
    u8 aborted;
    u16 length;
};
VRD7_SIZE_IS(trc_upl_block, 4);

// The manager fills the two buffers in turn.
struct trc_upl_buf {
    u32 remaining; // bytes still to be read from the drive
    u8 index;      // of the buffer being filled
    u8 reserved[3];
    Addr32<trc_upl_block> buffers[2];
};
VRD7_SIZE_IS(trc_upl_buf, 16);

struct mod_obj_user {
    UserRecordHeader header;
    AxisHardware hardware;
    struct {
        u8 init;
        u8 phase;
        u16 reserved;
    } network;
    u8 trace_status;
    u8 reserved0[3];
    u32 trace_max_length; // of the data that the drive can record
    Addr32<trc_upl_status> upload_status;
    DriveTraceConfig trace;
    msg_text_req message;
    NcTestBlock nc_test;
    u8 reserved1[24];
    Addr32<trc_upl_buf> upload_buffers;
    u8 reserved2[60];
};
VRD7_FIELD_AT(mod_obj_user, network, 92);
VRD7_FIELD_AT(mod_obj_user, trace_max_length, 100);
VRD7_FIELD_AT(mod_obj_user, trace.par_ids, 132);
VRD7_FIELD_AT(mod_obj_user, trace.addresses, 160);
VRD7_FIELD_AT(mod_obj_user, nc_test.request, 290);
VRD7_FIELD_AT(mod_obj_user, upload_buffers, 360);
VRD7_SIZE_IS(mod_obj_user, 424);

} // namespace vrd7
