/*
 * Locates the data that a drive and its safe motion controller exchange, and creates the objects
 * through which the manager reads them. The mapping call asks the library for the data points of
 * one safety channel for the whole drive; only when neither direction has one there does it ask
 * for each drive channel separately. The results go into the output and input blocks in `mod.cyc`,
 * with an error where the data cannot be used. The creating call has to come afterwards, since it
 * goes by the lengths, offsets and errors left in those blocks.
 */
#include "nc_manager/powerlink/safe_motion.h"

#include "nc_manager/powerlink/exchange.h"
#include "nc_manager/powerlink/names.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// A safety frame holds its payload twice. Long frames have longer checksums.
constexpr u16 payload_offset = 4;
// The length of the data point alone tells the two forms apart: 27 bytes make a short frame with
// (27 - 11) / 2 = 8 bytes of payload, 33 bytes a long one with (33 - 13) / 2 = 10.
constexpr u16 longest_short_frame = 27;
constexpr u16 short_frame_overhead = 11;
constexpr u16 long_frame_overhead = 13;

constexpr u16 bad_length = raw(Status::unexpectedLength);
constexpr char exchange_read_back = 'R';

// How the two directions differ.
struct safety_side {
    safe_motion_block safe_motion_area::*block;
    const char* data_point;
    bool to_drive;
    u16 share; // of a drive channel in the common safety channel
    u16 most;  // in a safety channel of its own
};

constexpr safety_side sides[]{
    {&safe_motion_area::output, "SekvoOUT", true, 4, 4},
    {&safe_motion_area::input, "SekvoIN", false, 10, sizeof safe_motion_block::data},
};

// The side to the drive accepts output and cross traffic, the other side only input. The '-' for
// anything else becomes an error in `find_frame`.
char kind_letter(const safety_side& side, pl::Direction direction)
{
    if (side.to_drive && direction == pl::Direction::output)
        return exchange_read_back;
    return direction == (side.to_drive ? pl::Direction::crossTraffic : pl::Direction::input) ? exchange_input : '-';
}

// A block for the whole payload of a data point; `found` is false when the library refused, with its answer as error.
struct safety_frame {
    bool found = false;
    safe_motion_block block;
};

safety_frame find_frame(const nc_mod& mod, const plk_name& channel_name, const safety_side& side)
{
    pl::DataPointQuery query{.channelName = channel_name.c_str(), .dataPointName = side.data_point};
    if (const pl::Result result = mod.plk.fn->action(pl::noIdent, pl::Action::getDataPointInfo, query))
        return {false, {.error = result}};

    safe_motion_block block{.data_point = area_of_bits(query.bitOffset, query.bitLength),
                            .node = query.frameNode,
                            .direction = query.direction,
                            .kind = kind_letter(side, query.direction)};
    if (block.kind == '-')
        block.error = pl::result::wrongDirection;

    const u16 length = block.data_point.length;
    const u16 overhead = length <= longest_short_frame ? short_frame_overhead : long_frame_overhead;
    block.object.offset = block.data_point.offset + payload_offset;
    if (length >= overhead)
        block.object.length = static_cast<u16>((length - overhead) / 2);
    else
        block.error = bad_length;
    // The frame counts as found even with an error in its block: the channel exists, so
    // `map_common_channel` does not turn to the separate channels.
    return {true, block};
}

// The enabled channels take their shares in order, as far as the payload goes.
void share_out(nc_mod& mod, const safety_side& side, const safety_frame& frame)
{
    // An output payload of 8 bytes at offset 4 ends at 12: the first enabled channel gets bytes 4
    // to 7, the second 8 to 11, and a third would find its offset at the end and get
    // `noSuchDataPoint`.
    safe_motion_block share = frame.block;
    const u16 payload_end = share.object.offset + share.object.length;
    // A remainder spoils the whole payload: each enabled channel then gets the length error, which
    // `used_up` leaves in place.
    if (share.object.length % side.share != 0)
        share.error = bad_length;
    // Without a frame the length stays 0, and each enabled channel receives the library's answer
    // as its error.
    if (frame.found) {
        share.from_common_channel = true;
        share.object.length = side.share;
    }

    for (const nc_chan_blk& channel : mod.channels) {
        if (!channel.enabled)
            continue;
        safe_motion_block& block = mod.cyc[channel.channel].safe_motion.*side.block;
        const bool used_up = frame.found && share.error != bad_length && share.object.offset >= payload_end;
        block =
            used_up ? safe_motion_block{.error = pl::result::noSuchDataPoint, .data_point = share.data_point} : share;
        share.object.offset += share.object.length;
    }
}

bool map_common_channel(nc_mod& mod)
{
    const plk_name name{"%s.SEKVOMOT1", station_name(mod).c_str()};
    const safety_frame output = find_frame(mod, name, sides[0]);
    const safety_frame input = find_frame(mod, name, sides[1]);
    // One direction is enough to settle on the common channel. When both are absent, the blocks in
    // `mod.cyc` are still untouched.
    if (!output.found && !input.found)
        return false;

    share_out(mod, sides[0], output);
    share_out(mod, sides[1], input);
    for (const nc_chan_blk& channel : mod.channels)
        if (channel.enabled)
            copyText(mod.cyc[channel.channel].safe_motion.channel_name, name.c_str());
    return true;
}

bool map_own_channel(nc_mod& mod, unsigned channel)
{
    safe_motion_area& area = mod.cyc[channel].safe_motion;
    const plk_name name{"%s.SS%u", station_name(mod).c_str(), channel + 1};
    copyText(area.channel_name, name.c_str());

    bool found = false;
    for (const safety_side& side : sides) {
        const safety_frame frame = find_frame(mod, name, side);
        safe_motion_block& block = area.*side.block;
        block = frame.block;
        // The limit for an input is the size of `data`, which the exchange object is created on;
        // the error keeps `create_object` away from a longer one.
        if (block.object.length > side.most)
            block.error = bad_length;
        found = found || frame.found;
    }
    return found;
}

void create_object(const nc_list& list, const nc_mod& mod, safe_motion_block& block)
{
    // An existing handle is kept, so a repeated call creates nothing twice. A refusal by the
    // library stays in `error` and rules out another attempt.
    if (block.error != 0 || block.object.length == 0 || block.handle != 0)
        return;
    block.error = mod.plk.fn->plCECreate(exchange_name(mod, block.kind, block.node, block.object).c_str(), block.data,
                                         static_cast<i8>(list.nc_tc), &block.handle);
    block.created = block.error == pl::result::ok;
}

} // namespace

void nc_net_Init_SKV_PDO_Mapping(nc_list& list, nc_mod& mod)
{
    const bool common = map_common_channel(mod);
    list.skv_found = list.skv_found || common;
    for (const nc_chan_blk& channel : mod.channels) {
        safe_motion_area& area = mod.cyc[channel.channel].safe_motion;
        // `share_out` passes over disabled channels, so their blocks get a reason here, which also
        // stops `nc_CECreate_SKV` from creating objects for them.
        if (!channel.enabled)
            area.output.error = area.input.error = raw(Status::channelDisabled);
        else if (!common && map_own_channel(mod, channel.channel))
            list.skv_found = true;
    }
}

void nc_CECreate_SKV(nc_list& list, nc_mod& mod)
{
    for (cyc_par_chan& chan : mod.cyc) {
        create_object(list, mod, chan.safe_motion.output);
        create_object(list, mod, chan.safe_motion.input);
    }
}

} // namespace vrd7::man
