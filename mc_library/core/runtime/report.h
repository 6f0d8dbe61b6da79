// How blocks report to the NC manager: events for the network trace, and error records.
#pragma once

#include "shared/fb_ids.h"
#include "shared/trace_events.h"

#include <vrd7/block.h>

namespace vrd7::mc {

struct NetTraceInfoRec {
    TraceEvent event; // blockDone, blockError or blockAborted
    FbId fb_id;
    Addr32<void> axis; // the user record of an axis or another NC object, or null
    Error error;       // of blockError
    FbId taken_by;     // of blockAborted
};

// An error is also entered into the error records of the axis, or, without one, of the manager object.
void writeNetTraceInfo(NetTraceInfoRec info);

// The same without an error record: the event goes into the network trace alone.
void traceOnly(NetTraceInfoRec info);

// The type byte that goes with an error record in the outputs of a block.
constexpr ErrorClass GetErrorType(const err_rec& record)
{
    return errorClass(record.number);
}

// An error record as a block shows it.
constexpr ErrorRecord errorRecordOf(const err_rec& record)
{
    return {record, GetErrorType(record), {}};
}

// Decimal digits as hexadecimal ones, as version words hold them: 1234 gives 0x1234.
constexpr u32 dec2hex(u16 number)
{
    u32 digits = 0;
    for (u32 rest = number, shift = 0; rest != 0; rest /= 10, shift += 4)
        digits |= (rest % 10) << shift;
    return digits;
}

} // namespace vrd7::mc
