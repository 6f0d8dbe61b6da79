// The user record of the multi-axis trace object: what to record on several drives at once, and where to put it.
#pragma once

#include "shared/mod_obj_user.h"

namespace vrd7 {

inline constexpr unsigned tracePointCount = 100;

struct TraceTrigger {
    Addr32<void> object; // the record of the axis whose drive watches for the event
    ParId par_id;
    u8 event;
    u8 reserved;
    f32 threshold;
    f32 window;

    bool isSet() const { return object != nullptr && par_id != ParId::none && event != 0; }
};

// A test data point.
struct TracePoint {
    Addr32<void> object; // the record of an axis
    ParId par_id;
    u16 reserved;

    bool isSet() const { return object != nullptr && par_id != ParId::none; }
};

// Times are in seconds.
struct TraceConfiguration {
    f32 recording_time;
    f32 sampling_time;
    f32 delay; // after the trigger event; negative to keep samples from before it
    // The other drives hear of the event a few cycles late. A negative value is added to their delay to make up for
    // that; with a positive one the trigger drive waits for the network too.
    f32 trigger_offset;
    TraceTrigger trigger;
    TracePoint points[tracePointCount];
};
VRD7_FIELD_AT(TraceConfiguration, trigger.threshold, 24);
VRD7_SIZE_IS(TraceConfiguration, 832);

// A configuration is saved to and loaded from `module` and `file` only.
enum class TraceTarget : i16 { moduleWithGeneratedName = -1, module = 0, file = 1, datedFile = 2 };

// A module takes `binary` only.
enum class TraceFormat : u16 { binary = 0, commaSeparated = 1, tabSeparated = 2 };

// The data object of an upload, or of a configuration that is saved or loaded.
struct TraceDataObject {
    u32 ident; // result: of the data module
    u8 done;
    u8 error; // the reason is in the trace's message record by then
    u16 reserved;
    char name[32];
    char device[32];
    TraceTarget target;
    TraceFormat format;
};

struct ncMULTI_AX_TRACE {
    UserRecordHeader header;
    u8 reserved0[16];
    u8 status; // see `traceStatus`; once started, the highest that a drive reports
    // Counts, and wraps, the stops that cancelled the save at the end of a trace that ran on this record, from
    // whichever client and trace object they came. Such a trace ends finished, with no data saved; a stop that comes
    // once the save has begun is not counted, and the save ends with its done or error byte.
    u8 stops;
    u8 reserved1[2];
    TraceConfiguration config;
    TraceDataObject data_object;
    msg_text_req message;
    NcTestBlock nc_test;
};
VRD7_FIELD_AT(ncMULTI_AX_TRACE, status, 92);
VRD7_FIELD_AT(ncMULTI_AX_TRACE, stops, 93);
VRD7_FIELD_AT(ncMULTI_AX_TRACE, config.points, 128);
VRD7_FIELD_AT(ncMULTI_AX_TRACE, data_object.done, 932);
VRD7_FIELD_AT(ncMULTI_AX_TRACE, data_object.target, 1000);
VRD7_FIELD_AT(ncMULTI_AX_TRACE, message, 1004);
VRD7_FIELD_AT(ncMULTI_AX_TRACE, nc_test.request, 1054);
VRD7_SIZE_IS(ncMULTI_AX_TRACE, 1100);

} // namespace vrd7
