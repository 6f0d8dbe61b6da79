/*
 * Carries out an axis's service command, which reads or writes a parameter as data or as text, in
 * steps that do not block. The first call checks the request and prepares the first frame, which
 * carries a short value or the length of a long one; segments follow for a long one. The
 * service_command object lasts for one call, so progress is kept in the command's `step` and in
 * the channel's svc_segm. At the end the answer is published: the ParID on success,
 * AxisService::failed otherwise.
 */
#include "nc_manager/channels/service.h"

#include "nc_manager/channels/acyclic.h"
#include "nc_manager/channels/cyclic.h"
#include "nc_manager/commands/queue.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/dictionary/value_text.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/objects/records.h"
#include "shared/actions.h"
#include "shared/axis.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// The command's `step`.
enum service_step : u8 { not_begun, value_or_length, segments };

// One call's view of a service command.
class service_command {
public:
    explicit service_command(nc_obj& axis)
        : axis_{axis},
          port_{port_of(axis)},
          asked_{axis.cfg().service_request},
          state_{axis.mod().cyc[axis.channel].service}
    {
    }

    step_result step()
    {
        if (axis_.cmd.step == not_begun && !begin())
            return end(AxisService::failed);

        // A request that was just placed is waiting, so this ends in its second round.
        do {
            // Gives way only between frames. Once a request is placed, its response is collected
            // first, so that the channel is not left with an exchange half done.
            if (!state_.placed && hprio_command_waits(axis_))
                return step_result::yielded;
            u8 answer[acyc_data_size]{};
            const trip result = exchange(answer);
            // On the acyclic channel this can also mean that another user holds the lock. Nothing
            // is placed then, and the next call may still yield.
            if (result == trip::waiting)
                return step_result::busy;
            if (result == trip::failed || !take(answer))
                return end(AxisService::failed);
        } while (!state_.writer.done() || !state_.reader.done());
        // A value of up to six bytes leaves writer and reader empty, so the loop ends after the
        // first exchange.
        return end(raw(asked_.par_id));
    }

private:
    // The two flags are masked out because they may accompany a read or a write.
    bool is_write() const { return (axis_.cmd.value & ~(ncAS_TEXT | ncRESERVED_PAR_IDS)) == ncSET_PAR; }
    bool is_text() const { return axis_.cmd.state == command_state::service_text; }
    u16 segment_size() const { return state_.acyclic ? acyc_data_size : cyc_data_size; }
    MutableBytes caller_value(u16 length) const { return {asked_.data_address.as<u8>(), length}; }

    bool fail(Error number, u32 info = 0)
    {
        port_.err = {asked_.par_id, number, info};
        return false;
    }

    bool begin()
    {
        // Replaces the whole state: a writer or reader left by an earlier command would otherwise
        // keep the loop in step() running. The channel is chosen here once, so a later change of
        // the setting does not affect a running command.
        state_ = {.acyclic = !port_.mod.plk.service_over_cyclic, .request = par_read(asked_.par_id)};
        axis_.cmd.step = value_or_length;
        // The check has to come first, since prepare_write reads through the caller's address.
        return check_request() && (!is_write() || prepare_write());
    }

    bool check_request()
    {
        if (asked_.par_id == ParId::none)
            return fail(Error::serviceParIdZero);
        // A reserved ParID passes with either the command's own flag or the module's permission.
        if (isReserved(asked_.par_id) && (axis_.cmd.value & ncRESERVED_PAR_IDS) == 0 &&
            !port_.mod.reserved_par_ids_allowed)
            return fail(Error::parIdReserved, raw(asked_.par_id));
        if (!is_text())
            return asked_.data_address != nullptr || fail(Error::serviceDataAddressZero);
        return has_text_form() || fail(is_write() ? Error::textToDataNotPossible : Error::dataToTextNotPossible);
    }

    // A value that travels in segments is its own text, so it has to be a string that fits the text field.
    bool has_text_form() const
    {
        const par_info info = info_par_dat(asked_.par_id);
        // Unknown ParIDs are let through here, as are values that fit into one cyclic frame.
        if (info.length == unknown_par || info.length <= cyc_data_size)
            return true;
        return info.length <= sizeof asked_.text && info.type != raw(ParType::structure);
    }

    bool prepare_write()
    {
        // Both sources give the same form, so the length alone decides below how the value
        // travels.
        const value_from_text given =
            is_text() ? convert_text_to_wr_dat(asked_.par_id, textOf(asked_.text))
                      : value_from_text{.value = copy_service_par_dat(asked_.par_id, asked_.data_address)};
        if (given.error != Error::none)
            return fail(given.error);

        const u16 length = given.value.length;
        if (length <= cyc_data_size) {
            state_.request = par_write_bytes(asked_.par_id, given.value.bytes);
        } else {
            // Over the cyclic channel, a 20-byte value takes five exchanges: its length, then
            // segments of 6, 6, 6 and 2 bytes.
            state_.request = par_write(asked_.par_id, u32{length});
            // The writer refers to the caller's bytes without copying them, so they must stay in
            // place and unchanged until the last segment is sent.
            state_.writer = {is_text() ? bytesOf(asked_.text).first(length) : caller_value(length), segment_size()};
        }
        return true;
    }

    trip exchange(MutableBytes answer)
    {
        // Built anew on each call. While the exchange waits, neither writer nor reader moves, so
        // the request stays the same.
        const par_request request = axis_.cmd.step == value_or_length ? state_.request
                                    : is_write()                      ? state_.writer.request()
                                                                      : state_.reader.request();
        if (state_.acyclic)
            return acyc_round_trip(port_, request, state_.placed, answer);
        const trip result = cyc_round_trip(port_, request, state_.placed);
        // Copies even while the exchange waits or has failed; step() looks at the bytes only after
        // `done`.
        copyBytes(answer, cyc_answer(port_));
        return result;
    }

    bool take(Bytes answer)
    {
        if (axis_.cmd.step == value_or_length) {
            // Set for short values too; with nothing left to transfer, no segment is requested.
            axis_.cmd.step = segments;
            if (is_write())
                return true;
            return is_text() ? take_text(answer) : take_value(answer);
        }
        if (is_write())
            state_.writer.advance();
        else
            state_.reader.take(answer);
        return true;
    }

    bool take_value(Bytes answer)
    {
        // Up to six bytes, the answer is the value itself. Beyond that, the reader fills the
        // caller's memory segment by segment, so there must be room for the full length.
        const par_value value = copy_service_par_dat(asked_.par_id, answer.data());
        if (value.length <= cyc_data_size)
            copyBytes(caller_value(value.length), value.bytes);
        else
            state_.reader = {value.length, segment_size(), caller_value(value.length)};
        return true;
    }

    bool take_text(Bytes answer)
    {
        auto& text = axis_.axis().service.text;
        const text_from_value result = convert_rd_dat_to_text(asked_.par_id, answer.first(cyc_data_size), text);
        if (result.error != Error::none)
            return fail(result.error);
        if (result.length > cyc_data_size) {
            // Clears what the conversion may have left, so that the field holds zeros behind a
            // string that does not fill it.
            std::memset(text, 0, sizeof text);
            state_.reader = {result.length, segment_size(), mutableBytesOf(text)};
        }
        return true;
    }

    // The block that asked takes the value as soon as it sees the answer.
    step_result end(u16 answer)
    {
        // The error goes out before the answer, so a block that sees `failed` does not look for a
        // record that is still to come.
        if (port_.err.number != Error::none)
            write_and_clear_err_rec(axis_, port_.err);
        publish(axis_.axis().service.answer, answer);
        return step_result::finished;
    }

    nc_obj& axis_;
    const drive_port port_;
    const AxisService& asked_;
    svc_segm& state_;
};

} // namespace

// After `busy` or `yielded` the command is not finished, and a further call resumes it from the
// stored state.
step_result cmd_service(nc_obj& axis)
{
    return service_command{axis}.step();
}

} // namespace vrd7::man
