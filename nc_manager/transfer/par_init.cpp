/*
 * Writes the further parameters of each drive channel, one request at a time, as a state machine
 * whose stage is `at`. A `channel_transfer` lives for a single step, so everything that must last
 * from one step to the next is kept in `mod.par_init`, which `begin_transfer` has to reset first.
 * The configured list comes first; then each table is looked up, held back until the encoder
 * status allows it, and written parameter by parameter. Faults are reported and passed over, but a
 * drive that does not answer ends its channel's transfer.
 */
#include "nc_manager/transfer/par_init.h"

#include "nc_manager/boot/drives.h"
#include "nc_manager/channels/cyclic.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/storage/data_module.h"
#include "nc_manager/transfer/cfg_parameters.h"

namespace vrd7::man {
namespace {

using stage = vrd_par_init_chan::stage;

constexpr u32 encoder_initialising = 0x20; // in ParId::statusBits
constexpr u32 encoder_timeout_ticks = 150 * ticks_per_second;

// One step of one channel's transfer.
class channel_transfer {
public:
    channel_transfer(nc_mod& mod, u8 channel) : mod_{mod}, channel_{channel}, state_{mod.par_init.channels[channel]} {}

    // True while it must be called again.
    bool VrdParInit_transfer_par_channel()
    {
        // While a request is under way it is continued; a new one is made only after its end. An
        // answer leads straight to the next request, so one call can get through several.
        while (state_.placed || VrdParInit_get_next_par()) {
            // Kept because the round trip may change `placed`. A request that failed before it was
            // placed cannot have been answered, whatever the port still shows.
            const bool was_placed = state_.placed;
            const trip result = cyc_round_trip(port(), state_.request, state_.placed);
            if (result == trip::waiting)
                return true;
            // Otherwise the seventh and eighth byte of one configured value would go along with
            // the next request.
            frame().reserved = 0;
            if (result == trip::failed)
                take_failure(was_placed && cyc_drive_answered(port()));
            else if (state_.at == stage::await_encoder)
                take_encoder_status(cyc_answer_as<u32>(port()));
        }
        return false;
    }

private:
    drive_port port()
    {
        // Before the first table there is no owner, so the channel object stands in as the
        // requester.
        const nc_obj& requester = state_.owner != nullptr ? *state_.owner : mod_.channel_object(channel_);
        return {mod_, err_, channel_, tag_of(requester).object_type};
    }

    cyc_frame& frame() const { return mod_.cyc[channel_].out.request; }
    u16 firmware_version() const { return mod_.hardware.operating_system.version; }

    // Makes the next request. False when there is none.
    bool VrdParInit_get_next_par()
    {
        // Goes round until a stage has made a request or the end is reached. Opening a table makes
        // none, but moves `at` on.
        for (bool made = false;;) {
            switch (state_.at) {
            case stage::cfg_list: made = VrdParInit_get_next_cfg_par(); break;
            case stage::next_table: open_next_table(); break;
            // The status is asked for again each time round, until `take_encoder_status` changes
            // the stage.
            case stage::await_encoder: return ask(par_read(ParId::statusBits).quietly());
            // The rest of a long value goes first, so that no other parameter gets between its
            // segments.
            case stage::table: made = next_segment() || VrdParInit_get_next_vrd_par(); break;
            case stage::finished: return false;
            }
            if (made)
                return true;
        }
    }

    bool ask(const par_request& request)
    {
        state_.request = request;
        return true;
    }

    bool VrdParInit_get_next_cfg_par()
    {
        for (cfg_parameter parameter; take_cfg_parameter(state_.cfg_list, parameter, err_);) {
            if (parameter.version_from > firmware_version())
                continue;
            // A seventh and an eighth byte travel in the word behind the frame's data.
            if (parameter.value.size() > cyc_data_size)
                frame().reserved = load<u16>(parameter.value.subspan(cyc_data_size));
            return ask(par_write_bytes(parameter.par_id, parameter.value));
        }
        // Either the list is at its end and the record is empty, or reading it failed. In both
        // cases the tables follow.
        report(err_);
        state_.at = stage::next_table;
        return false;
    }

    bool take_next_owner()
    {
        while (state_.next_object < objects_per_module) {
            // Moves on even past objects that are skipped, so none is looked at twice in a
            // transfer.
            nc_obj& object = mod_.objects()[state_.next_object++];
            if (object.channel != channel_ || object.p_depl == nullptr)
                continue;
            state_.owner = &object;
            state_.names_left = object.p_depl->parameter_modules;
            state_.names_taken = 0;
            return true;
        }
        return false;
    }

    bool take_next_name()
    {
        while (!state_.names_left.empty() || take_next_owner()) {
            const list_item name = string_copy_until_separator(state_.names_left);
            state_.names_left = name.rest;
            // An empty name is not counted: with one between two others, the last name has number
            // 2 and is reported as index 1.
            if (name.text.empty())
                continue;
            state_.table_name = name.text;
            ++state_.names_taken;
            return true;
        }
        return false;
    }

    void open_next_table()
    {
        if (!take_next_name()) {
            state_.at = stage::finished;
            return;
        }
        const nc_mod_search found = search_data_module(*mod_.list, state_.table_name, nc_module_type::parameter_table);
        if (found.failure) {
            // The stage stays at `next_table`, so the loop in `VrdParInit_get_next_par` goes on
            // with the next name.
            report(search_error(found, Error::parTableMissing));
            return;
        }
        state_.table = par_table_reader{table_text(found.data)};
        state_.table_found_at = mod_.list->ticks();
        state_.at = stage::await_encoder;
    }

    // A table waits while the drive is still initialising an encoder, which the parameters before may have set up.
    void take_encoder_status(u32 bits)
    {
        const bool busy = (bits & encoder_initialising) != 0;
        // Only a change is traced, not each poll. The flag belongs to the module, so a change that
        // one channel has traced is not traced again by the other.
        if (busy != mod_.par_init.traced_encoder_busy)
            write_status4B_net_trace(mod_, tag_of(*state_.owner), ParId::statusBits, bits);
        mod_.par_init.traced_encoder_busy = busy;

        if (busy && mod_.list->ticks() - state_.table_found_at < encoder_timeout_ticks)
            return;
        // After the time limit the table is written all the same, with a warning.
        if (busy)
            warn(mod_, Error::encoderInitTimeout);
        state_.at = stage::table;
    }

    bool next_segment()
    {
        if (state_.long_value.done())
            return false;
        // `ask` stores the request in the state before the writer moves on, so it can be sent over
        // several steps.
        ask(state_.long_value.request());
        state_.long_value.advance();
        return true;
    }

    bool VrdParInit_get_next_vrd_par()
    {
        while (const std::optional<table_parameter> parameter = state_.table.rd_next_xml_vrd_par()) {
            if (!parameter->applies_to(firmware_version()))
                continue;
            const err_rec fault = parameter->convert(state_.value, mod_.reserved_par_ids_allowed);
            // Converted into the state and not into a local, because the segments of a long value
            // still point at it in later steps.
            if (fault.number == Error::none)
                return ask_to_write(parameter->par_id(), state_.value.bytes());
            report(fault);
        }
        // The record is empty at a regular end. After a fault in the table, the parameters ahead
        // of it have already been written.
        report(state_.table.error());
        state_.at = stage::next_table;
        return false;
    }

    bool ask_to_write(ParId par_id, Bytes value)
    {
        if (value.size() <= cyc_data_size)
            return ask(par_write_bytes(par_id, value));
        // The first request then carries only the length: for 20 bytes it announces 20, and the
        // bytes follow from `next_segment`.
        state_.long_value = {value, cyc_data_size};
        return ask(par_write(par_id, static_cast<u32>(value.size())));
    }

    // A drive that refuses one parameter gets the next; one that is silent gets no more.
    void take_failure(bool drive_answered)
    {
        report(err_);
        // After a refusal the remaining segments are dropped, as they would belong to a value the
        // drive has not accepted.
        state_.long_value = {};
        if (!drive_answered)
            state_.at = stage::finished;
        else if (state_.at == stage::await_encoder)
            state_.at = stage::table;
    }

    // Does nothing for an empty record.
    void report(err_rec error)
    {
        // Callers pass `err_` itself, so `error` is taken by value; as a reference it would be
        // emptied here before it is written.
        err_ = {};
        if (error.number == Error::none)
            return;
        if (state_.owner != nullptr)
            blame_table(*state_.owner);
        // Faults in the configured list come before there is an owner and are recorded in the real
        // axis of the channel.
        write_err_rec(state_.owner != nullptr ? *state_.owner : mod_.real_axis(channel_), error);
    }

    void blame_table(nc_obj& owner) const
    {
        const std::string_view object = textOf(owner.user_header().name);
        const std::string_view table = state_.table_name;
        log_error(manager_info, "NC object '%.*s': Vordan Parameter table '%.*s' caused an error",
                  static_cast<int>(object.size()), object.data(), static_cast<int>(table.size()), table.data());
        write_err_rec(owner, Error::deployedParTableFailed, state_.names_taken - 1);
    }

    nc_mod& mod_;
    u8 channel_;
    vrd_par_init_chan& state_;
    err_rec err_{};
};

void begin_transfer(nc_mod& mod)
{
    // A disabled channel starts out as finished and so sends nothing. The channel uses up its own
    // view of the list, while `cfg_lists` stays whole for the next network initialisation.
    for (unsigned channel = 0; channel < channelsPerDrive; ++channel)
        mod.par_init.channels[channel] = {.at = mod.channels[channel].enabled ? stage::cfg_list : stage::finished,
                                          .cfg_list = mod.par_init.cfg_lists[channel]};
    mod.par_init.traced_encoder_busy = false;
}

bool step_channels(nc_mod& mod)
{
    bool busy = false;
    // The call stands to the left of `||`: the other way round, a busy first channel would keep
    // the later ones from being stepped.
    for (u8 channel = 0; channel < channelsPerDrive; ++channel)
        busy = channel_transfer{mod, channel}.VrdParInit_transfer_par_channel() || busy;
    return busy;
}

} // namespace

void VrdParInit_transfer_par_NcMod(nc_mod& mod)
{
    begin_transfer(mod);
    WaitForState_NcMod(mod, step_channels, 0);
}

void VrdParInit_transfer_par_AllNcMod(nc_list& list)
{
    for (nc_mod& mod : list.modules())
        begin_transfer(mod);
    WaitForState_AllNcMod(list, step_channels, 0);
}

} // namespace vrd7::man
