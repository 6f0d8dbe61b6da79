/*
 * Works out where each area of a channel lies in the drive's cyclic frames, and leaves the result
 * in the channel's frame_description. A fixed basic layout is written first for the enabled
 * channels. For a real station with a mapping in the library, the areas are then asked for one by
 * one and overwrite it. Both passes walk the same slot lists. A channel left without outputs or
 * without inputs is disabled, while a failed query fails the whole module.
 */
#include "nc_manager/powerlink/pdo_mapping.h"

#include "nc_manager/errors/error_records.h"
#include "nc_manager/powerlink/names.h"
#include "nc_manager/powerlink/safe_motion.h"
#include "nc_manager/startup/logbook.h"

namespace vrd7::man {
namespace {

// Entries of a drive's object dictionary: the index plus the channel, and a sub-index for each area from 1 on.
constexpr u16 output_index = 0x2020;
constexpr u16 input_index = 0x2030;

// An area of a channel, and the room that the manager has for it. In the basic layout the areas follow one another.
struct area_slot {
    frame_area& area;
    u16 room;
};

std::array<area_slot, 2> output_slots(frame_description& frame)
{
    // The position is also the sub-index: the request is asked for as 1 and the user output as 2.
    // Moving an entry would change both the query and the basic layout.
    return {{{frame.request, sizeof cyc_output_areas::request}, {frame.user_output, sizeof cyc_output_areas::user}}};
}

std::array<area_slot, 7> input_slots(frame_description& frame)
{
    return {{{frame.response, sizeof cyc_input_areas::response},
             {frame.status, sizeof cyc_input_areas::status},
             {frame.monitor, sizeof cyc_input_areas::monitor},
             {frame.user_input, sizeof cyc_input_areas::user},
             {frame.drive_to_drive[0], send_data_size},
             {frame.drive_to_drive[1], send_data_size},
             {frame.drive_to_drive[2], send_data_size}}};
}

void lay_out(std::span<const area_slot> slots, u16 offset)
{
    for (const area_slot& slot : slots) {
        // The slot is const but its area is a reference, so this writes into the frame
        // description. From offset 24, rooms of 8 and 16 give areas at 24 and 32.
        slot.area = {offset, slot.room};
        offset += slot.room;
    }
}

void nc_net_Init_Basic_PDO_Mapping(nc_mod& mod)
{
    for (const nc_chan_blk& block : mod.channels) {
        if (!block.enabled)
            continue;
        frame_description& frame = mod.cyc[block.channel].frame;
        frame = {.output_total = sizeof(cyc_output_areas), .input_total = sizeof(cyc_input_areas)};
        // A channel's place depends on its number alone: channel 1 starts one channel size in,
        // even if channel 0 is disabled.
        lay_out(output_slots(frame), static_cast<u16>(block.channel * frame.output_total));
        lay_out(input_slots(frame), static_cast<u16>(block.channel * frame.input_total));
    }
}

void log_mapping(const nc_mod& mod, const char* state)
{
    if (mod.man_flags.has(man_flag::log_pdo_mapping))
        log_warning(0, "Node:%u, %s", mod.node_nr, state);
}

bool has_mapping(const nc_mod& mod, const plk_name& station)
{
    pl::PdoQuery query{.stationName = station.c_str()};
    switch (mod.plk.fn->action(pl::noIdent, pl::Action::getPdoInfo, query)) {
    case pl::result::notImplemented: log_mapping(mod, "PDO mapping function not implemented"); return false;
    case pl::result::noMapping: log_mapping(mod, "No PDO mapping defined"); return false;
    case pl::result::stationNotActive: log_mapping(mod, "PDO mapping: Station not active"); return false;
    // An answer not listed above counts as a mapping, so the queries for the single areas follow
    // and report a failure of their own.
    default: log_mapping(mod, "PDO mapping defined"); return true;
    }
}

bool nc_Init_PDO_MapPar_DataPoint(const nc_mod& mod, err_rec& err, const plk_name& station, u16 index, u8 sub_index,
                                  frame_area& area)
{
    pl::PdoQuery query{.stationName = station.c_str(), .index = index, .subIndex = sub_index};
    const pl::Result result = mod.plk.fn->action(pl::noIdent, pl::Action::getPdoInfo, query);
    if (result == pl::result::noSuchDataPoint) {
        // The offset keeps its basic value; the length of 0 marks the area as not mapped and adds
        // nothing to the total.
        area.length = 0;
        return true;
    }
    if (result != pl::result::ok) {
        // Sub-index 2 of index 0x2021 is logged as 0x00022021.
        log_error(u32{sub_index} << 16 | index, "ODSubIndex<<16 + ODIndex");
        log_failed_call(station, result, "plAction(GET_PDO_INFO) error (see info)");
        err = {ParId::none, Error::plkPdoInfoFailed, result};
        return false;
    }
    area = area_of_bits(query.bitOffset, query.bitLength);
    if (mod.man_flags.has(man_flag::log_pdo_mapping))
        log_warning(0, "Node:%u, Par:0x%04X,0x%04X Offs:%u(%u) Len:%u(%u)", mod.node_nr, index, sub_index, area.offset,
                    query.bitOffset, area.length, query.bitLength);
    return true;
}

// The total counts what the mapping says. An area is cut to its room, or it would be copied over its neighbours.
bool map_areas(const nc_mod& mod, err_rec& err, const plk_name& station, unsigned index,
               std::span<const area_slot> slots, u16& total)
{
    total = 0;
    u8 sub_index = 0;
    for (const area_slot& slot : slots) {
        if (!nc_Init_PDO_MapPar_DataPoint(mod, err, station, static_cast<u16>(index), ++sub_index, slot.area))
            return false;
        // An area of 40 bytes with room for 32 adds 40 here and is then cut to 32.
        total += slot.area.length;
        if (slot.area.length > slot.room)
            slot.area.length = slot.room;
    }
    return true;
}

void disable_unmapped_channel(nc_mod& mod, nc_chan_blk& block)
{
    // The error goes to the channel's objects and not to the caller's record, so the module can go
    // on with its other channels.
    for (nc_obj& object : mod.objects())
        if (object.channel == block.channel)
            write_err_rec_if_nc_object_in_ZK_Project(object, {ParId::none, Error::channelHasNoPdo, 0});
    block.enabled = false;
}

bool differs_from_basic_layout(const nc_mod& mod)
{
    for (unsigned channel = 0; channel < channelsPerDrive; ++channel) {
        const frame_description& frame = mod.cyc[channel].frame;
        // Only the inputs are compared, by their total and the start of the response. Channel 1 is
        // basic if its response starts one cyc_input_areas in. A channel without inputs is passed
        // over.
        const bool basic =
            frame.input_total == sizeof(cyc_input_areas) && frame.response.offset == channel * sizeof(cyc_input_areas);
        if (frame.input_total != 0 && !basic)
            return true;
    }
    return false;
}

bool nc_net_Init_Variable_PDO_Mapping(nc_mod& mod, err_rec& err)
{
    const plk_name station = station_name(mod);
    mod.plk.pdo_mapping_defined = has_mapping(mod, station);
    if (!mod.plk.pdo_mapping_defined)
        return true;

    for (nc_chan_blk& block : mod.channels) {
        if (!block.enabled)
            continue;
        frame_description& frame = mod.cyc[block.channel].frame;
        // Channel 1 is looked up at 0x2021 for outputs and 0x2031 for inputs. The slot array is a
        // temporary that lives until the call is over, which is enough as map_areas() does not
        // keep it. If the outputs fail, the inputs are not asked for.
        if (!map_areas(mod, err, station, output_index + block.channel, output_slots(frame), frame.output_total) ||
            !map_areas(mod, err, station, input_index + block.channel, input_slots(frame), frame.input_total))
            return false;
        if (frame.output_total == 0 || frame.input_total == 0)
            disable_unmapped_channel(mod, block);
    }
    mod.plk.layout_differs = differs_from_basic_layout(mod);
    return true;
}

} // namespace

bool nc_net_Init_PDO_Mapping(nc_list& list, nc_mod& mod, err_rec& err)
{
    // Runs for simulated drives too, and stays in force where the mapping is switched off or the
    // library has none.
    nc_net_Init_Basic_PDO_Mapping(mod);
    if (!mod.on_powerlink())
        return true;
    if (mod.man_flags.has(man_flag::no_pdo_mapping)) {
        log_mapping(mod, "PDO mapping disabled");
        return true;
    }
    if (!nc_net_Init_Variable_PDO_Mapping(mod, err))
        return false;
    // Also reached when the library has no mapping for the station, but not for a simulated drive
    // or with the mapping switched off.
    nc_net_Init_SKV_PDO_Mapping(list, mod);
    return true;
}

} // namespace vrd7::man
