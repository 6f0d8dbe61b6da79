// What the manager keeps for NetCyc, the pipelined form of the cyclic parameter channel.
#pragma once

#include "nc_manager/tasks/state.h"
#include "platform/microsecond_io.h"

namespace vrd7::man {

struct nc_obj;

// A stream of write requests on one drive channel. While it is active, this record, the channel's list record, its
// error record and its request frame belong to the NetCyc handler, which takes no lock for them.
struct NetCycChan {
    bool active = false; // written last, by the command that starts the stream and by the handler that ends it
    nc_obj* owner = nullptr;
    u8 outstanding = 0;        // requests without a response; the oldest is that of the list's `index`
    bool synchronised = false; // a response to this stream has been seen
    u8 last_echo = 0;          // the counter in the response frame when it was last looked at
    u16 countdown = 0;         // handler cycles until the next request may replace the standing one
    u16 silent_cycles = 0;
};

// The task that handles NetCyc in every tick of the microsecond I/O system.
struct microsecond_task_state {
    nc_task_rec task;
    bool installed = false;
    kx::Ident start_semaphore = 0;
    kx::Ident output_semaphore = 0;
    kx::ImageConsumer consumer = 0;
    kx::NotificationHandle notification = 0;
    const u8* const* input_images = nullptr; // of this tick
    bool outputs_ready = false;
};

} // namespace vrd7::man
