// Carrying out one request of the diagnostics server, and telling its outcome.
#pragma once

#include "nc_manager/objects/records.h"
#include "shared/trace_events.h"

namespace vrd7::man {

// A request as it travels through "Vrd7XtvFifo", in the form of an nc_idle_msg.
struct xtv_message {
    static constexpr u32 request_code = 252;

    u32 code = request_code;
    u32 object_ident = 0;
    u32 action_id = 0;
    Addr32<xtv_action_rec> record = nullptr;
};
VRD7_SIZE_IS(xtv_message, sizeof(nc_idle_msg));

// In "Vrd7XtvTask". The record's status is written last.
void XtvMotionAction_Execute(nc_list& list, const xtv_message& message);

// Ends a request with the error answer.
void answer_with_error(nc_list& list, const xtv_message& message, const error_fifo_entry& failure);

// For any task. A failure is always entered into the network trace, the other events only when "NcManCtrl" says so.
void XtvMotionAction_NetTrace(nc_list& list, const xtv_message& message, TraceEvent event, const err_rec& failure = {});

} // namespace vrd7::man
