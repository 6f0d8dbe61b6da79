// What the manager keeps about the commands of a channel object. It is guarded by `cs_glvar`, except that the running
// job belongs to whoever carries it out until it has ended.
#pragma once

#include "nc_manager/channels/request.h"
#include "nc_manager/tasks/state.h"
#include "shared/axis_cfg.h"
#include "shared/mod_obj_user.h"
#include "shared/transfer_records.h"

#include <optional>

namespace vrd7::man {

struct nc_list;

struct transfer_result {
    u32 length = 0; // bytes; for XML, parameters
    u32 ident = 0;  // this and the data: of the data module, where the caller's record is to show one
    const u8* data = nullptr;
};

// The high-priority command of a channel object: a transfer of one of the channel's axes, or a setup save. Whoever
// carries it out never touches the caller's result fields. It leaves `result` and `err` here, and the NC task ends the
// command: with a result the caller sees done, without one error, and `err` goes into the axis in both cases.
struct transfer_job {
    nc_obj* requester = nullptr;
    err_rec err{}; // beside a result, a drive's warning
    std::optional<transfer_result> result;

    nc_obj& axis() const { return *requester; }
    nc_list& list() const;
    xfer_req& xfer() const;
    drive_port port(); // reports into `err`

    // The caller's record is one of these two, by the subject; the second can be missing, too. Of a record for XML
    // parameters, only the fields up to the name exist.
    const datblock_axstruct* data_block() const;
    const datbl_user* user_record() const;
};

// The record of a transfer of the subjects that work with an axis record; null for the others.
datblock_axstruct* data_block_of(const xfer_req& xfer);

// What a channel object has to do as soon as it can.
namespace channel_flag {
inline constexpr u16 poll_trace = 0x1;
inline constexpr u16 upload_trace_block = 0x2;
inline constexpr u16 clear_trace_bits = 0x4;
inline constexpr u16 axis_transfer = 0x100;
inline constexpr u16 virtual_axis_transfer = 0x200;
inline constexpr u16 setup_save = 0x1000;
} // namespace channel_flag

struct channel_object_state {
    u16 flags = 0;
    transfer_job job;

    bool trace_command_succeeded = false; // the idle task's verdict; its error record may hold a warning all the same
    u32 poll_countdown = 0;               // NC cycles until the trace status is read
    bool drive_was_reset = false; // a network initialisation has begun since a multi-axis trace took the recorder
    // The caller's records, as they were named when the upload was accepted.
    trc_upl_status* upload_status = nullptr;
    trc_upl_buf* upload_buffers = nullptr;

    bool has(u16 flag) const { return (flags & flag) != 0; }
    void set(u16 flag) { flags |= flag; }
    void clear(u16 flag) { flags &= static_cast<u16>(~flag); }
};

struct parallel_cam_state {
    bool switched_on = false; // for POWERLINK drives; all others always use it
    nc_task_rec task;
    kx::Ident fifo = 0;
    bool woken = false;      // the task has a round to make
    u16 powerlink_count = 0; // running transfers; changed under `cs_glvar`, read without

    bool has_task() const { return task.ident != 0; }
};

} // namespace vrd7::man
