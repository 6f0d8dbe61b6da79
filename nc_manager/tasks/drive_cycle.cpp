/*
 * Takes in a drive's cyclic data and moves its commands on, once in each NC cycle. TK_begin first
 * finds out whether a new frame has come, counts the cycles without one and gives the drive up
 * after too many. Then each enabled channel copies its inputs, steps its commands, decodes the
 * status and starts automatic commands. The frame's age goes along, so that old inputs are not
 * taken for an answer to a new command.
 */
#include "nc_manager/tasks/drive_cycle.h"

#include "nc_manager/boot/phase.h"
#include "nc_manager/commands/queue.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/tasks/automatic_commands.h"
#include "nc_manager/tasks/drive_status.h"
#include "nc_manager/tasks/plcopen_state.h"
#include "nc_manager/transfer/channel_object.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// A frame has come since the last cycle when the drive's network time has moved on.
frame_age age_of_inputs(nc_mod& mod)
{
    // Without POWERLINK there is no network time to compare, and the inputs count as fresh in
    // every cycle.
    if (mod.on_powerlink() && mod.plk.net_time == mod.time_watch.last_seen)
        return frame_age::stale;
    // Assigning the whole record also puts its other members back to their initial values, which
    // ends the count of stale cycles.
    mod.time_watch = {.last_seen = mod.plk.net_time};
    return frame_age::fresh;
}

void give_drive_up(nc_mod& mod)
{
    // With a `cyc_timeout` of 4 and a cycle of 800 us, the fifth stale cycle exceeds the limit,
    // and the error shows 5 * 800 = 4000 us.
    const err_rec timeout{.number = Error::cyclicDataTimeout, .info = (mod.plk.cyc_timeout + 1u) * mod.timing.cycle_us};
    if (mod.net.live_sign_on)
        write_err_rec_all(mod, timeout);
    else
        write_ncman_err_net_trace(mod, timeout);
    // Stops the counting until a fresh frame resets the record, so one loss is reported once.
    mod.time_watch.nettime_to_sent = true;
    set_net_phase(mod, net_phase::none);
}

void count_stale_cycle(nc_mod& mod)
{
    net_time_watch& watch = mod.time_watch;
    if (watch.nettime_to_sent || mod.man_flags.has(man_flag::no_cyclic_timeout))
        return;
    if (++watch.stale_cycles > mod.plk.cyc_timeout && mod.net.init)
        give_drive_up(mod);
}

// Puts right what the user's program may have overwritten.
void refresh_network_state(const nc_mod& mod, unsigned channel)
{
    const auto show = [&net = mod.net](auto& shown) {
        shown.init = net.init;
        shown.phase = raw(net.phase);
    };
    AxisNetwork& of_real_axis = mod.real_axis(channel).axis().network;
    show(of_real_axis);
    of_real_axis.ok = mod.net.ok;
    show(mod.virtual_axis(channel).axis().network);
    show(mod.channel_object(channel).channel_record().network);
}

void take_inputs(nc_mod& mod, unsigned channel)
{
    // Copying stops before `error`, because the flags from there on are set by decoding the
    // status. The frame holds the real axis' values first and the virtual axis' values right
    // behind them.
    constexpr std::size_t actual_values = offsetof(AxisMonitor, error); // position and speed
    const cyc_input_areas& in = mod.cyc[channel].in;
    std::memcpy(&mod.real_axis(channel).axis().monitor, in.monitor, actual_values);
    std::memcpy(&mod.virtual_axis(channel).axis().monitor, in.monitor + actual_values, actual_values);

    nc_chan_blk& chan = mod.channels[channel];
    chan.drive_status = in.status;
    // Only changes are traced. `traced_status` also serves age_after_commands() as the status that
    // was last taken.
    if (chan.drive_status != chan.traced_status) [[unlikely]] {
        chan.traced_status = chan.drive_status;
        write_status4B_net_trace(mod, tag_of(mod.real_axis(channel)), ParId::statusBits, chan.drive_status);
    }
}

// A NetCyc handler can interrupt the NC task with new frames. A command may then have seen the response to its start
// while the status that was taken still tells of the time before it.
frame_age age_after_commands(const nc_mod& mod, unsigned channel, frame_age age)
{
    // If 0x400 was taken and the frame area now holds 0x800, the result is stale, and the new word
    // is decoded as fresh in a later cycle.
    return observe(mod.cyc[channel].in.status) == mod.channels[channel].traced_status ? age : frame_age::stale;
}

void TK_begin_channel(nc_list& list, nc_mod& mod, unsigned channel, frame_age age)
{
    refresh_network_state(mod, channel);
    if (age == frame_age::fresh)
        take_inputs(mod, channel);

    // Held to the end of the function. The commands step before the status is decoded, and
    // automatic commands come after both, so they see slots that were freed in this cycle.
    const critical_section guard{list.cs_glvar};
    step_channel_commands(mod, channel);
    decode_drive_status(mod, channel, age_after_commands(mod, channel, age));
    if (mod.net.init)
        start_automatic_commands(mod, channel);
    show_plcopen_states(mod, channel);
    if (nc_obj& object = mod.channel_object(channel); has_work(object)) [[unlikely]]
        mod_command_execute(object);
}

void check_unmapped_objects(nc_list& list, nc_mod& mod)
{
    const critical_section guard{list.cs_glvar};
    for (nc_obj& object : mod.objects()) {
        if (object.unmapped != unmapped_use::unchecked)
            continue;
        if (!object.chan().enabled)
            write_err_rec(object, Error::channelNotOnDrive, mod.net.channel_count);
        // Marked whether or not an error was written, so each object is reported at most once.
        // When the count reaches 0, TK_begin no longer takes the lock for this.
        object.unmapped = unmapped_use::checked;
        --mod.unchecked_objects;
    }
}

} // namespace

void TK_begin(nc_list& list, nc_mod& mod)
{
    const frame_age age = age_of_inputs(mod);
    if (age == frame_age::stale)
        count_stale_cycle(mod);
    for (unsigned channel = 0; channel < mod.net.channel_count; ++channel) {
        if (mod.channels[channel].enabled)
            TK_begin_channel(list, mod, channel, age);
    }
    if (mod.unchecked_objects != 0) [[unlikely]]
        check_unmapped_objects(list, mod);
}

} // namespace vrd7::man
