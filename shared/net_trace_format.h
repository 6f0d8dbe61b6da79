// The network trace as it stands in memory and in a saved file: the area header, a directory of the event codes, a ring
// header in one of two forms, and the ring. A saved trace has an mtrc_bin_hdr before that.
#pragma once

#include "shared/addr32.h"

namespace vrd7 {

// For rings of up to 65535 entries.
struct net_trace_ring_hdr16 {
    u16 write_index;
    u16 entries;
    u8 enabled;
    u8 flags;
    u16 restart_index; // where writing goes on after the last entry; the entries before it are held
    u8 reserved[8];
};
VRD7_SIZE_IS(net_trace_ring_hdr16, 16);

struct net_trace_ring_hdr32 {
    u32 reserved0;
    u8 enabled;
    u8 flags;
    u8 reserved1[10];
    u32 write_index;
    u32 entries;
    u32 restart_index;
};
VRD7_FIELD_AT(net_trace_ring_hdr32, write_index, 16);
VRD7_SIZE_IS(net_trace_ring_hdr32, 28);

inline constexpr u8 net_trace_ring_flags = 0x07;

// The address and the directory length of the form that is not used are 0.
struct net_trace_area_hdr {
    Addr32<net_trace_ring_hdr16> ring16;
    u16 directory_length16;
    u16 reserved0;
    u32 magic;
    Addr32<net_trace_ring_hdr32> ring32;
    u32 directory_length32;
    u8 reserved1;
    u8 hw_id;
    u16 sw_version;
};
VRD7_SIZE_IS(net_trace_area_hdr, 24);

inline constexpr u32 net_trace_magic = 0x358637BD;

// How a reader is to take the data of the entries with a code.
enum class net_trace_data : u8 {
    interface = 1,
    write_request = 2,
    write_response = 3,
    read_request = 4,
    read_response = 5,
    status = 6,
    event = 7,
    manager_error = 8,
};

struct net_trace_directory_rec {
    u32 code;
    u16 reserved0;
    u8 if_kind; // 254 in the record of the global code
    u8 if_idx;
    u8 node_nr; // 255 in the records of an interface
    u8 reserved1;
    net_trace_data data;
    u8 reserved2;
};
VRD7_SIZE_IS(net_trace_directory_rec, 12);

struct net_trace_rec {
    u32 time_stamp; // microseconds
    u32 code;
    u8 data[8];
    u8 values[4]; // the last two are mostly object type and channel
};
VRD7_SIZE_IS(net_trace_rec, 20);

enum class mtrc_kind : u16 { network_trace = 1, parameter_trace = 2 };

// The head of every binary trace file and trace data module. The defaults are those of a network trace.
struct mtrc_bin_hdr {
    char magic[16] = "MTrcBinDat01";
    u16 mark = 0x8000;
    u16 length = 48; // of this header and, in a parameter trace, of the channel names behind it
    u16 sw_version = 0;
    mtrc_kind kind = mtrc_kind::network_trace;
    u16 variant = 1; // in a parameter trace, the number of drive blocks
    u8 reserved[22] = {};
};
VRD7_SIZE_IS(mtrc_bin_hdr, 48);

} // namespace vrd7
