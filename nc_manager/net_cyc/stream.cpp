#include "nc_manager/net_cyc/stream.h"

#include "nc_manager/channels/cyclic.h"
#include "nc_manager/channels/pending.h"
#include "nc_manager/commands/list_entries.h"
#include "nc_manager/commands/queue.h"
#include "nc_manager/errors/error_records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// Keeps the counters apart when a drive falls behind, and bounds what a stop has to wait for.
constexpr u8 most_outstanding = 16;
// An echo that lies no further than this behind the expected one repeats an older response.
constexpr u8 oldest_repetition = 2;

enum class arrival : u8 { none, expected, out_of_order };

// The handler's side of an active stream.
class stream {
public:
    explicit stream(nc_obj& axis)
        : axis_{axis},
          port_{port_of(axis)},
          state_{axis.chan().net_cyc},
          list_{axis.chan().commands.list},
          frames_{axis.mod().cyc[axis.channel]},
          settings_{axis.mod().plk.net_cyc}
    {
    }

    void NcNetCyc_NcChannel_Funct()
    {
        if (state_.outstanding != 0 && !NcNetCyc_ParResp()) {
            give_up_outstanding();
            hand_back();
            return;
        }
        if (state_.countdown != 0)
            --state_.countdown;
        if (state_.countdown == 0 && state_.outstanding < most_outstanding && has_more_to_send())
            NcNetCyc_ParRequ();
        // Even a failed list waits for its responses, or the shadows would miss values that the drive has taken.
        if (state_.outstanding == 0 && !has_more_to_send())
            hand_back();
    }

private:
    u32 next_index() const { return list_.index + state_.outstanding; }
    u8 expected_echo() const { return static_cast<u8>(frames_.out.request.counter + 1 - state_.outstanding); }
    list_entry entry(u32 index) const { return {list_.format, list_.user_entries, index}; }
    void hand_back() { publish(state_.active, false); }

    // The stream may have been dropped while this task waited to write a trace entry or an error record.
    bool has_more_to_send() const
    {
        return list_.result && next_index() < list_.stream_end && !hprio_command_waits(axis_) && observe(state_.active);
    }

    void fail(const err_rec& error)
    {
        list_.result = false;
        if (port_.err.number == Error::none)
            port_.err = error;
    }

    void give_up_outstanding()
    {
        list_.unanswered = list_.unanswered || state_.outstanding != 0;
        withdraw(frames_.out.request);
        for (u32 index = list_.index; index < next_index(); ++index)
            entry(index).forget_shadow();
    }

    void NcNetCyc_ParRequ()
    {
        par_request request;
        if (const err_rec error = entry(next_index()).make_write(request, list_.reserved_allowed);
            error.number != Error::none) {
            fail(error);
            return;
        }
        if (state_.outstanding == 0)
            state_.last_echo = frames_.in.response.counter;
        ++state_.outstanding;
        state_.countdown = settings_.prescale;
        cyc_place(port_, request);
    }

    // False when the outstanding responses will not come.
    bool NcNetCyc_ParResp()
    {
        const arrival arrived = NcNetCyc_TestNewParResp();
        if (arrived == arrival::expected) {
            take_response();
            return true;
        }
        if (arrived == arrival::out_of_order)
            fail({ParId::none, Error::netCycUnexpectedResponse, 0});
        else if (state_.silent_cycles++ >= settings_.timeout)
            fail({ParId::none, Error::netCycTimeout, settings_.timeout * port_.mod.plk.interface->net_cyc_us});
        else
            return true;
        return false;
    }

    arrival NcNetCyc_TestNewParResp()
    {
        const u8 echo = frames_.in.response.counter;
        if (echo == state_.last_echo)
            return arrival::none;
        state_.last_echo = echo;
        cyc_trace_response(port_);

        const u8 behind = static_cast<u8>(expected_echo() - echo);
        if (behind == 0)
            return arrival::expected;
        // Until its own first response, the stream can see late ones to requests that were given up.
        return state_.synchronised && behind > oldest_repetition ? arrival::out_of_order : arrival::none;
    }

    void take_response()
    {
        const cyc_frame& response = frames_.in.response;
        const list_entry answered = entry(list_.index++);
        --state_.outstanding;
        state_.synchronised = true;
        state_.silent_cycles = 0;
        frames_.response_par_id = response.par_id;
        if (response.par_id != ParId::errorResponse) {
            answered.update_shadow();
            return;
        }
        list_.result = false;
        write_err_rec(axis_, error_in(response, answered.par_id()));
    }

    nc_obj& axis_;
    const drive_port port_;
    NetCycChan& state_;
    par_init_list& list_;
    cyc_par_chan& frames_;
    const net_cyc_settings& settings_;
};

} // namespace

void start_stream(nc_obj& axis)
{
    nc_chan_blk& chan = axis.chan();
    chan.cmd_err = {};
    chan.net_cyc = {.owner = &axis};
    publish(chan.net_cyc.active, true);
}

bool stream_is_active(const nc_chan_blk& chan)
{
    return observe(chan.net_cyc.active);
}

void drop_stream(nc_chan_blk& chan)
{
    publish(chan.net_cyc.active, false);
}

void NcNetCyc_NcMod_Funct(nc_mod& mod)
{
    for (const nc_chan_blk& chan : mod.channels) {
        if (chan.enabled && stream_is_active(chan))
            stream{*chan.net_cyc.owner}.NcNetCyc_NcChannel_Funct();
    }
}

void NcNetCyc_Global_Funct(nc_list& list, i8 task_class)
{
    if ((list.sios_mode & sios_parameter_channels) == 0)
        return;
    for (nc_mod& mod : list.modules()) {
        if (is_handled_by(mod, task_class))
            NcNetCyc_NcMod_Funct(mod);
    }
}

} // namespace vrd7::man
