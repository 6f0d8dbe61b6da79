/*
 * Serves two commands of an axis: one has the drive's coupling parameters written, the other gives
 * the user program a place in the controller's frame. Both reach their record through the address
 * in the service request and publish its done or error byte last, after the results. The coupling
 * command has two phases: planning fills the axis' parameter list, writing executes it over as
 * many calls as it takes. The data point command finishes within one call. Checks note an error in
 * the channel's cmd_err and return false, and finish passes it on.
 */
#include "nc_manager/coupling/commands.h"

#include "nc_manager/commands/list_runner.h"
#include "nc_manager/coupling/allocation.h"
#include "nc_manager/errors/error_records.h"
#include "shared/actions.h"
#include "shared/coupling_records.h"
#include "shared/hand_over.h"
#include "shared/network_channels.h"

namespace vrd7::man {
namespace {

constexpr u16 data_point_bits = 64;

// The command's `phase`.
enum coupling_phase : u8 { planning, writing };

// Only notes the error, replacing one noted before, and returns false so that a check can leave in
// one statement. Reporting is left to finish.
bool fail(nc_obj& axis, Error number, u32 info = 0)
{
    axis.chan().cmd_err = {ParId::none, number, info};
    return false;
}

template <typename Record>
Record* record_of(nc_obj& axis)
{
    Record* record = axis.cfg().service_request.data_address.as<Record>();
    // Without a record there is no error byte to set, so this is reported at once and the caller
    // just ends the command.
    if (record == nullptr)
        write_err_rec(axis, Error::serviceRecordAddressZero);
    return record;
}

template <typename Record>
step_result finish(nc_obj& axis, Record& record, bool succeeded)
{
    // The error is written out before the byte is published, so that a program that sees the byte
    // finds the error already reported.
    if (axis.chan().cmd_err.number != Error::none)
        write_and_clear_ncobj_cmd_err_rec(axis);
    publish(succeeded ? record.done : record.error, 1);
    return step_result::finished;
}

template <typename Record>
void report_dropped(nc_obj& axis)
{
    // Unlike record_of, this passes over a null address without an error.
    if (Record* record = axis.cfg().service_request.data_address.as<Record>())
        publish(record->error, 1);
}

const ReceiveChannel* receive_channel_of(const NwcActionRec& record)
{
    // The record counts channels from 1, the table from 0: recvCh 1 gives receiveChannels[0]. 0
    // and numbers past the end give null, which callers must expect.
    return record.recvCh >= 1 && record.recvCh <= std::size(receiveChannels) ? &receiveChannels[record.recvCh - 1]
                                                                             : nullptr;
}

// Errors go to `axis`, which asks.
std::optional<send_slot> find_send_slot(nc_obj& axis, const nc_obj& sender, u8 send_channel)
{
    if (send_channel < 1 || send_channel > send_channels) {
        fail(axis, Error::couplingSendChannelInvalid, send_channel);
        return std::nullopt;
    }
    // From here on the index counts from 0: send channel 1 becomes index 0, as sendSources and
    // is_at_basic_place need it.
    const send_slot slot{sender.mod(), sender.channel, send_channel - 1u};
    if (slot.area().length == 0) {
        fail(axis, Error::couplingSendNotConfigured, send_channel);
        return std::nullopt;
    }
    return slot;
}

// The word is the caller's, so it is compared with the manager's objects and not followed.
const nc_obj* find_master(const nc_list& list, const NwcActionRec& record)
{
    if (record.master == nullptr)
        return nullptr;
    const u32 address = record.master.as<UserRecordHeader>()->nc_obj.bits();
    // The difference is unsigned, so an address below the first object wraps to a very large one.
    // The division rounds down, so an address inside an object still yields that object's index;
    // the comparison with self below turns it away.
    const std::size_t index = (address - list.p_obj.bits()) / sizeof(nc_obj);
    if (index >= list.objects().size())
        return nullptr;
    const nc_obj& object = list.objects()[index];
    return object.self.bits() == address && object.is_axis() ? &object : nullptr;
}

// True if the data lie where the fixed layout puts them: one cyc_input_areas for each drive
// channel, and in its drive_to_drive part send_data_size bytes for each slot. For drive channel 1
// and index 2 that is one whole area, plus the offset of drive_to_drive, plus two slots.
bool is_at_basic_place(const send_slot& slot)
{
    const std::size_t basic_offset = slot.channel * sizeof(cyc_input_areas) +
                                     offsetof(cyc_input_areas, drive_to_drive) + slot.index * send_data_size;
    return !slot.mod.plk.layout_differs && slot.area().offset == basic_offset;
}

bool plan_sending(nc_obj& axis, const NwcActionRec& record, par_init_list& list)
{
    if (record.parId == ParId::none)
        return fail(axis, Error::couplingSendParIdZero);
    // The axis is its own sender here, so the slot found is that of its own drive channel.
    const std::optional<send_slot> slot = find_send_slot(axis, axis, record.sendCh);
    if (slot)
        list.write(sendSources[slot->index], record.parId);
    return slot.has_value();
}

void add_data_point(par_init_list& list, const ReceiveChannel& channel, const data_point& point)
{
    if (point.kind != brc_data_kind::plain)
        list.write(ParId::dataPointCycleTime, point.cycle_us);
    list.write(ParId::dataPointType, point.kind);
    list.write(ParId::dataPointBitOffset, point.bit_offset);
    // The station names dataPointBitOffset in place of a send source, which refers the drive to
    // the type and offset queued just before. It therefore comes last.
    list.write(channel.station, StationToReceive{point.node, 0, ParId::dataPointBitOffset});
}

bool add_source(nc_obj& axis, par_init_list& list, const ReceiveChannel& channel, const send_slot& slot)
{
    nc_mod& receiver = axis.mod();
    const nc_mod& sender = slot.mod;
    if (sender.plk.broadcast == nullptr || receiver.plk.broadcast == nullptr) // its interface never came up
        return fail(axis, Error::couplingSenderInvalid);

    // Each interface has one frame record, so different pointers mean different interfaces. The
    // receiver then gets the data from a relay in the controller's frame on its own interface.
    if (sender.plk.broadcast != receiver.plk.broadcast) {
        const std::optional<data_point> relayed = relay_to(receiver, slot, axis.chan().cmd_err);
        if (relayed)
            add_data_point(list, channel, *relayed);
        return relayed.has_value();
    }
    // On a shared interface node, channel and send source are enough if a POWERLINK drive receives
    // from itself or the data are at their basic place. Otherwise the drive is told the position
    // in bits: an area at byte 20 becomes bit offset 160.
    if ((&sender == &receiver && sender.on_powerlink()) || is_at_basic_place(slot))
        list.write(channel.station,
                   StationToReceive{sender.node_nr, static_cast<u8>(slot.channel), sendSources[slot.index]});
    else
        add_data_point(list, channel, {sender.node_nr, static_cast<u16>(slot.area().offset * 8)});
    return true;
}

bool plan_receiving(nc_obj& axis, const NwcActionRec& record, par_init_list& list)
{
    const ReceiveChannel* channel = receive_channel_of(record);
    if (channel == nullptr)
        return fail(axis, Error::couplingReceiveChannelInvalid, record.recvCh);
    const nc_obj* master = find_master(axis.list(), record);
    if (master == nullptr)
        return fail(axis, Error::couplingSenderInvalid);
    const std::optional<send_slot> slot = find_send_slot(axis, *master, record.sendCh);
    if (!slot)
        return false;

    // With noOption nothing is queued, so the command leaves the drive's interpolation setting
    // alone.
    if (record.option != NwcActionRec::noOption)
        list.write(channel->interpolation, record.option);
    return add_source(axis, list, *channel, *slot);
}

bool check_task_class(nc_obj& axis, const nwc_brc_chan& channel, u8 task_class)
{
    // The record has an unsigned byte and the channel a signed one, so a value of 255 matches -1.
    // On a mismatch the error's info carries the class that would have been accepted.
    if (static_cast<i8>(task_class) == channel.task_class)
        return true;
    const bool in_zwi_class = axis.mod().on_zwi == zwi_kind::zwi && axis.list().cfg.zwi_other_task_class != 0;
    return fail(axis, in_zwi_class ? Error::broadcastPointNotInZwiTaskClass : Error::broadcastPointNotInNcTaskClass,
                static_cast<u32>(channel.task_class));
}

bool serve_data_point(nc_obj& axis, brc_dp_rec& record)
{
    nc_mod& mod = axis.mod();
    if (mod.plk.broadcast == nullptr)
        return fail(axis, Error::broadcastNotConfigured);
    const nwc_brc_rec& frame = *mod.plk.broadcast;
    const nwc_brc_chan& channel = frame.channels[0];
    err_rec& err = axis.chan().cmd_err;
    if (!is_usable(frame, channel, Error::broadcastPointCycleMismatch, err) ||
        !check_task_class(axis, channel, record.dp_task_class))
        return false;

    record.data_kind = raw(channel.kind);
    record.cycle_us = channel.data_point_cycle_us;
    record.time_source = channel.time_source;
    record.dp_data_bits = data_point_bits;
    // Data points are never given back, so a record that already has its address keeps it, and
    // repeating the command takes no second one. The values above are renewed all the same.
    if (record.data != nullptr)
        return true;

    const std::optional<frame_record> taken = take_data_point(mod, channel.task_class, err);
    // On failure the record's data pointer stays null, so a later command tries again.
    if (!taken)
        return false;
    record.node = frame.node;
    record.data = taken->data;
    record.bit_offset = taken->bit_offset;
    return true;
}

} // namespace

step_result cmd_vrd_par_nw_coupl(nc_obj& axis)
{
    NwcActionRec* record = record_of<NwcActionRec>(axis);
    if (record == nullptr)
        return step_result::finished;

    const bool sending = axis.cmd.value == ncCOUPLING_SEND;
    if (axis.cmd.phase == planning) {
        par_init_list& list = new_list(axis);
        if (!(sending ? plan_sending(axis, *record, list) : plan_receiving(axis, *record, list)))
            return finish(axis, *record, false);
        // Set only after a successful plan. The list is started in this same call, and later calls
        // skip the planning, which would otherwise begin a new list each time.
        axis.cmd.phase = writing;
    }

    const progress state = par_init_execute(axis);
    if (under_way(state))
        return as_step(state);
    const ReceiveChannel* channel = receive_channel_of(*record);
    // Tells the program which parameter holds the received value. Sending has none, and a failed
    // command leaves the old result in place.
    if (state == progress::done)
        record->result = sending || channel == nullptr ? ParId::none : channel->value;
    return finish(axis, *record, state == progress::done);
}

step_result cmd_vrd_par_brc_dp(nc_obj& axis)
{
    brc_dp_rec* record = record_of<brc_dp_rec>(axis);
    return record != nullptr ? finish(axis, *record, serve_data_point(axis, *record)) : step_result::finished;
}

// The record type must be that of the dropped command, as the address itself does not tell it and
// the error byte would be set elsewhere.
void fail_coupling(nc_obj& axis)
{
    report_dropped<NwcActionRec>(axis);
}

void fail_broadcast_point(nc_obj& axis)
{
    report_dropped<brc_dp_rec>(axis);
}

} // namespace vrd7::man
