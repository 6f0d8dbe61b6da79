#include "nc_manager/coupling/allocation.h"

#include "nc_manager/objects/critical_section.h"
#include "nc_manager/powerlink/exchange.h"
#include "nc_manager/storage/failure.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

frame_record record_at(const nwc_brc_rec& frame, u16 index)
{
    const unsigned offset = index * frame.record_size();
    return {frame.data + offset, static_cast<u16>((frame.offset + offset) * 8)};
}

bool has_room(const nwc_brc_rec& frame, err_rec& err)
{
    return frame.relay_count < frame.first_data_point || fail(err, Error::broadcastFull);
}

// A ZWI or simulated interface reads the frame where it is.
bool send_record(nc_mod& mod, u16 index, i8 task_class, err_rec& err)
{
    if (!mod.on_powerlink())
        return true;
    const nwc_brc_rec& frame = *mod.plk.broadcast;
    const frame_record record = record_at(frame, index);
    const frame_area area{static_cast<u16>(record.bit_offset / 8), frame.record_size()};
    pl::Handle handle = 0;
    return nc_CECreate(mod, err, {exchange_output, frame.node, area, record.data, task_class}, handle) ==
           pl::result::ok;
}

// The value is copied in the task class in which it arrives.
const nwc_brc_chan* choose_channel(const nc_mod& receiver, const nc_mod& sender, err_rec& err)
{
    const auto& channels = receiver.plk.broadcast->channels;
    const bool same_class = channels[0].task_class == sender.plk.broadcast->channels[0].task_class;
    if (receiver.on_powerlink())
        return &channels[same_class ? 0 : 1];
    if (same_class || sender.on_powerlink())
        return &channels[0];
    fail(err, Error::couplingTaskClassesDiffer);
    return nullptr;
}

u32 send_cycle_us(const nc_mod& sender)
{
    return sender.plk.broadcast->cycle_us * sender.plk.prescale();
}

bool keeps_pace(const nwc_brc_rec& frame, const nc_mod& sender, err_rec& err)
{
    const u32 send_us = send_cycle_us(sender);
    const bool fits =
        have_integral_ratio(send_us, frame.cycle_us) &&
        (frame.time_stamped ? have_integral_ratio(send_us, sender.list->timing.cycle_us) : send_us <= frame.cycle_us);
    return fits || fail(err, Error::couplingCycleMismatch, frame.time_stamped);
}

// Another task class needs inputs of its own, as those of the NC task class can change under it.
bool connect_source(nwc_copy_rec& relay, const send_slot& sender, const u32*& net_time, err_rec& err)
{
    nc_mod& mod = sender.mod;
    if (relay.task_class == static_cast<i8>(mod.list->nc_tc) || !mod.on_powerlink()) {
        relay.source = relay.origin;
        net_time = &mod.plk.net_time;
        return true;
    }
    second_class_inputs& inputs = mod.second_class;
    relay.source = inputs.data[sender.channel][sender.index];
    net_time = &inputs.net_time;
    return nc_CECreate_Drv2Drv(mod, err, sender.channel, relay.task_class, inputs.data[sender.channel],
                               inputs.data_handles[sender.channel]) == pl::result::ok &&
           nc_CECreate_NETTIME(mod, err, relay.task_class, inputs.net_time, inputs.net_time_handle) == pl::result::ok;
}

// Only a POWERLINK drive has a network time that says when its value was taken.
void connect_time(nwc_copy_rec& relay, const nwc_brc_chan& channel, const nc_mod& sender, const u32* net_time)
{
    relay.time_source = channel.time_source;
    if (!sender.on_powerlink())
        return;
    if (channel.kind == brc_data_kind::task_class_time)
        relay.time_source = net_time;
    else if (channel.kind == brc_data_kind::own_time)
        relay.changed = net_time;
}

const u8* origin_of(const send_slot& sender)
{
    return sender.mod.cyc[sender.channel].in.drive_to_drive[sender.index];
}

bool add_relay(nc_mod& receiver, const nwc_brc_chan& channel, const send_slot& sender, err_rec& err)
{
    nwc_brc_rec& frame = *receiver.plk.broadcast;
    const u16 index = frame.relay_count;
    if (!has_room(frame, err))
        return false;

    nwc_copy_rec relay{
        .origin = origin_of(sender), .destination = record_at(frame, index).data, .task_class = channel.task_class};
    const u32* net_time = nullptr;
    if (!connect_source(relay, sender, net_time, err) || !send_record(receiver, index, channel.task_class, err))
        return false;
    connect_time(relay, channel, sender.mod, net_time);

    nc_list& list = *receiver.list;
    const critical_section guard{list.cs_nwc};
    frame.copy_records[index] = relay;
    ++frame.relay_count;
    publish(list.coupling.relay_task_classes,
            static_cast<u16>(list.coupling.relay_task_classes | 1u << channel.task_class));
    return true;
}

// The number of relays when there is none yet, which is where the next one goes.
u16 find_relay(const nwc_brc_rec& frame, const send_slot& sender)
{
    u16 index = 0;
    while (index < frame.relay_count && frame.copy_records[index].origin != origin_of(sender))
        ++index;
    return index;
}

} // namespace

bool is_usable(const nwc_brc_rec& frame, const nwc_brc_chan& channel, Error cycle_mismatch, err_rec& err)
{
    if (channel.err.number != Error::none)
        return fail(err, channel.err.number, channel.err.info);
    return channel.cycles_fit || fail(err, cycle_mismatch, frame.time_stamped);
}

std::optional<data_point> relay_to(nc_mod& receiver, const send_slot& sender, err_rec& err)
{
    const nwc_brc_rec& frame = *receiver.plk.broadcast;
    const nwc_brc_chan* channel = choose_channel(receiver, sender.mod, err);
    if (channel == nullptr || !is_usable(frame, *channel, Error::couplingCycleMismatch, err) ||
        !keeps_pace(frame, sender.mod, err))
        return std::nullopt;

    const u16 index = find_relay(frame, sender);
    if (index == frame.relay_count && !add_relay(receiver, *channel, sender, err))
        return std::nullopt;

    const u32 send_us = send_cycle_us(sender.mod);
    const u32 cycle_us = send_us > channel->cycle_us ? send_us : channel->cycle_us;
    return data_point{frame.node, record_at(frame, index).bit_offset, channel->kind,
                      cycle_us < frame.cycle_us ? 0 : cycle_us};
}

std::optional<frame_record> take_data_point(nc_mod& mod, i8 task_class, err_rec& err)
{
    nwc_brc_rec& frame = *mod.plk.broadcast;
    if (!has_room(frame, err) || !send_record(mod, frame.first_data_point - 1, task_class, err))
        return std::nullopt;
    return record_at(frame, --frame.first_data_point);
}

} // namespace vrd7::man
