// What the manager keeps about the POWERLINK library, its interfaces, its stations and their cyclic frames.
#pragma once

#include "nc_manager/channels/frames.h"
#include "nc_manager/firmware/state.h"
#include "platform/powerlink.h"

namespace vrd7::man {

struct nc_mod;
struct nwc_brc_rec;

// The library's functions, bound by name.
struct plk_functions {
    decltype(&::plConfig) plConfig = nullptr;
    decltype(&::plCECreate) plCECreate = nullptr;
    decltype(&::plCEDelete) plCEDelete = nullptr;
    decltype(&::plState) plState = nullptr;
    decltype(&::plAction) plAction = nullptr;
    decltype(&::plAcycOpen) plAcycOpen = nullptr;
    decltype(&::plAcycClose) plAcycClose = nullptr;
    decltype(&::plAcycRead) plAcycRead = nullptr;
    decltype(&::plAcycInvite) plAcycInvite = nullptr;
    decltype(&::plAcycWrite) plAcycWrite = nullptr;
    decltype(&::plGetNodeInfo) plGetNodeInfo = nullptr; // stays null with an older library

    template <typename Record>
    pl::Result action(pl::Ident ident, pl::Action code, Record& argument) const
    {
        return plAction(ident, code, &argument, sizeof argument);
    }
};

// One for each POWERLINK interface of the configuration.
struct PlkIfInfo {
    bool valid = false; // the interface was brought up
    u8 bus_nr = 0;
    u8 if_idx = 0;
    pl::Ident ident = pl::noIdent;
    u32 cycle_us = 0;
    u32 mux_prescale = 1;
    u32 protocol_version = 1;
    i8 output_tc = 0; // the task class that triggers the output cycle; 0 for none
    u32 net_cyc_us = 0;
    bool no_multiplexing = false;      // the library does not implement it
    bool no_acyc_broadcast = false;    // likewise
    nc_mod* broadcast_owner = nullptr; // the module that opened the acyclic broadcast channel
    broadcast_pacing download;
};

// Whether two cycles stay in step.
constexpr bool have_integral_ratio(u32 one_us, u32 other_us)
{
    return one_us != 0 && other_us != 0 && (one_us % other_us == 0 || other_us % one_us == 0);
}

// The bits of `sios_mode`: what the microsecond I/O system is used for.
inline constexpr u8 sios_parameter_channels = 0x01;
inline constexpr u8 sios_cam_transfer = 0x02;
inline constexpr const char* microsecond_io_task_name = "Vrd7NetCycSIOS";
// Stands for that task where a task class is expected.
inline constexpr i8 microsecond_io_handler = 0;

// A module's parameter lists are streamed by a task that runs at the network's pace.
struct net_cyc_settings {
    bool active = false;
    i8 task_class = 0; // of that task, or `microsecond_io_handler`
    u16 timeout = 0;   // for a response, in its cycles
    u16 prescale = 0;  // its cycles between two requests
};

// A drive as a station of its network.
struct plk_station {
    const plk_functions* fn = nullptr;
    PlkIfInfo* interface = nullptr;   // null before the bring-up, and on a ZWI or simulated interface
    nwc_brc_rec* broadcast = nullptr; // the controller's own frame on that interface
    u8 bus_nr = 0;
    pl::Ident ident = pl::noIdent;
    bool multiplexed = false;
    bool pdo_mapping_defined = false;
    bool layout_differs = false;      // from the basic one, which other drives assume unless told otherwise
    bool service_over_cyclic = false; // else the service interface takes the acyclic channel

    u16 cyc_timeout = 0;     // for a response and for new cyclic data, in NC cycles
    u16 two_cycle_delay = 0; // the NC cycles that cover two of the station's cycles
    net_cyc_settings net_cyc;
    pl::NodeInfo node_info; // only with the microsecond I/O task

    u32 net_time = 0; // changes with every frame from the drive
    pl::Handle net_time_handle = 0;

    // The network cycles from one of its frames to the next.
    u32 prescale() const { return multiplexed ? interface->mux_prescale : 1; }
};

// Where an area lies in a station's frame, in bytes. An area of length 0 does not travel.
struct frame_area {
    u16 offset = 0;
    u16 length = 0;
};

// The library counts in bits.
constexpr frame_area area_of_bits(u16 offset, u16 length)
{
    return {static_cast<u16>(offset / 8), static_cast<u16>(length / 8)};
}

// The PDO mapping of one drive channel.
struct frame_description {
    frame_area request;
    frame_area user_output;
    frame_area response;
    frame_area status;  // the second response
    frame_area monitor; // the status input
    frame_area user_input;
    frame_area drive_to_drive[send_channels];
    u16 output_total = 0;
    u16 input_total = 0;
};

// The drive-to-drive areas that a channel has, as the one stretch of the frame that they travel in.
struct send_span {
    u8 first = 0; // the send channel it begins with, from 0
    frame_area area;
};

constexpr send_span drive_to_drive_span(const frame_description& frame)
{
    send_span span;
    for (u8 index = 0; index < send_channels; ++index) {
        const frame_area& area = frame.drive_to_drive[index];
        if (span.area.length == 0)
            span = {index, area};
        else
            span.area.length += area.length;
    }
    return span;
}

// The exchange objects of one drive channel; 0 while an object does not exist.
struct exchange_handles {
    pl::Handle request = 0;
    pl::Handle response = 0;
    pl::Handle status = 0;
    pl::Handle monitor = 0;
    pl::Handle user_output = 0;
    pl::Handle user_input = 0;
    pl::Handle drive_to_drive = 0;
};

// One direction of the data between a drive channel and the safe motion controller, which the manager only reads.
struct safe_motion_block {
    bool created = false;
    bool from_common_channel = false; // else the drive channel has a safety channel of its own
    u16 error = 0;                    // a status or an answer of the library; 0 when the data are usable
    u8 data[12]{};                    // an output has at most 4
    frame_area object;
    frame_area data_point; // the whole safety frame around the object
    u8 node = 0;           // whose frame carries it
    pl::Direction direction = pl::Direction::none;
    char kind = '-'; // the letter in the exchange object's name
    pl::Handle handle = 0;
};

struct safe_motion_area {
    char channel_name[48]{};
    safe_motion_block output;
    safe_motion_block input;
};

} // namespace vrd7::man
