/*
 * Does the cyclic part of the coupling for one task class at a time: one function renews the
 * channels' own_time, the other copies relay data and their time stamps into the controller's
 * frames. Both walk the same list of frames and skip what belongs to another class.
 */
#include "nc_manager/coupling/relay_copy.h"

#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

void copy_relay(nwc_copy_rec& relay)
{
    std::memcpy(relay.destination, relay.source, send_data_size);
    if (relay.time_source == nullptr)
        return;
    if (relay.changed != nullptr) {
        // The data above are copied in any case; an unchanged value only keeps the old stamp, so
        // the receiver does not take old data for new.
        if (*relay.changed == relay.last_seen)
            return;
        relay.last_seen = *relay.changed;
    }
    std::memcpy(relay.destination + send_data_size, relay.time_source, sizeof *relay.time_source);
}

} // namespace

void nw_coupling_timestamp_function(nc_list& list, i8 task_class, u32 time)
{
    for (nwc_brc_rec* frame = observe(list.coupling.frames); frame != nullptr; frame = frame->next)
        for (nwc_brc_chan& channel : frame->channels)
            if (channel.task_class == task_class)
                channel.own_time = time + channel.out_time_spread;
}

void nw_coupling_copy_function(nc_list& list, i8 task_class)
{
    // Bit 3 stands for task class 3. Testing it before the lock spares a class without relays from
    // waiting.
    if ((observe(list.coupling.relay_task_classes) >> task_class & 1) == 0)
        return;
    const critical_section guard{list.cs_nwc};
    for (nwc_brc_rec* frame = observe(list.coupling.frames); frame != nullptr; frame = frame->next)
        for (nwc_copy_rec& relay : std::span{frame->copy_records, frame->relay_count})
            if (relay.task_class == task_class)
                copy_relay(relay);
}

} // namespace vrd7::man
