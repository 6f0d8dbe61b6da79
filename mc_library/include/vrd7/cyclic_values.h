// The blocks that put any drive parameter into the channel's cyclic data, so that its value travels in every cycle
// rather than through the parameter channel, and the one that shows how the channel's read frame is laid out.
//
// `DataType` states what the program takes the parameter to be, as for MC_QV_ReadParID: a ParType in the low byte and,
// for ParType::text, the length in the high byte; 0xFFFF accepts any type. The variable at `DataAddress` holds the
// value in the drive's own units, with as many bytes as the parameter has (1, 2 or 4).
//
// Readers of one ParID share its place in the frame, and so do writers. A read stays configured until the drive
// restarts, when the program has to configure it again; so does a write, unless MC_QV_CyclicWrite gives it back.
//
// Errors of the four that configure:
//         invalidDataAddress      no variable
//         invalidInput            a read Mode other than 0 or 1, or the drive refused to exchange the parameter
//         notAvailableOnCan       a read Mode of 1 on a CAN axis
//         wrongDataType           the parameter is of another type
//         parIdTooLarge           the parameter has other than 1, 2 or 4 bytes
//         cyclicReadFull          the read frame has no room left
//         cyclicWriteFull         the write frame has no room left
//         parIdNotReadableInMode  the parameter is already read with the other Mode
//         cyclicConfigFailed      the channel has been set up anew under a running block
#pragma once

#include "shared/par_ids.h"

#include <vrd7/block.h>

namespace vrd7 {

// How often a value that is read arrives.
enum class CyclicReadMode : u16 {
    oncePerRound = 0, // in one of the groups that the drive sends in turn
    everyFrame = 1,   // in every group
};

// Has the channel copy the parameter into the variable whenever it arrives, for as long as the channel runs. Done shows
// once the variable has the drive's value. A later MC_QV_InitCyclicRead of the same parameter takes the copies over.
struct MC_QV_InitCyclicRead_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    In<Addr32<void>> DataAddress;
    In<u16> DataType;
    In<CyclicReadMode> Mode;
    Out<vrd7::Error> ErrorID;
    Private<Ticket> data_ticket;
    Private<Ticket> list_ticket;
    Private<AxisRef> axis_latched;
    Private<ParId> par_id_latched;
    Private<u16> reserved0;
    Private<Addr32<void>> address_latched;
    Private<u16> type_latched;
    Private<CyclicReadMode> mode_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> buf_off;
    Private<u8[5]> reserved1;
    Private<u8> group;
    Private<u16> reserved2;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitCyclicRead(MC_QV_InitCyclicRead_typ* instance);

// Has the channel send the variable to the parameter in every cycle, for as long as the channel runs. Done shows once
// the drive has taken a value from the frame.
struct MC_QV_InitCyclicWrite_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    In<Addr32<void>> DataAddress;
    In<u16> DataType;
    Private<u16> reserved0;
    Out<vrd7::Error> ErrorID;
    Private<Ticket> data_ticket;
    Private<Ticket> list_ticket;
    Private<AxisRef> axis_latched;
    Private<ParId> par_id_latched;
    Private<u16> reserved1;
    Private<Addr32<void>> address_latched;
    Private<u16> type_latched;
    Private<u8> frame_mark;
    Private<u8[5]> reserved2;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> write_slot;
    Private<u8> write_size;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitCyclicWrite(MC_QV_InitCyclicWrite_typ* instance);

// Copies the parameter into the variable in every call while it is enabled. Valid shows while the channel runs; the
// value may then be one frame old. A new DataAddress other than 0 is followed at once.
struct MC_QV_CyclicRead_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    In<Addr32<void>> DataAddress;
    In<u16> DataType;
    In<CyclicReadMode> Mode;
    Out<vrd7::Error> ErrorID;
    Private<u16> reserved0;
    Private<AxisRef> axis_latched;
    Private<bool> reserved1;
    Private<bool> reserved2;
    Private<bool> int_error;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<ParId> par_id_latched;
    Private<Addr32<void>> address_latched;
    Private<u16> type_latched;
    Private<CyclicReadMode> mode_latched;
    Private<u16> buf_off;
    Private<u8> group;
    Private<u8> index; // within the group
    Private<u8> step;
    Private<Ticket> data_ticket;
    Private<u16> reserved3;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_CyclicRead(MC_QV_CyclicRead_typ* instance);

// What MC_QV_CyclicWrite does beside its write slot.
enum class CyclicWriteMode : u16 {
    slotOnly = 0,
    alsoIntoFrame = 256, // writes the value into the outgoing frame at once, in the calling task; any other is slotOnly
};

// Copies the variable into its write slot in every call while it is enabled, so that the drive gets it with the next
// frame. Valid shows while the channel runs, once the drive has taken a value from the frame. A new DataAddress other
// than 0 is followed at once. While it is enabled, its value goes before that of an MC_QV_InitCyclicWrite of the
// parameter. When Enable falls the block gives the slot back; a slot that another block still uses stays, and the drive
// keeps the last value it got.
struct MC_QV_CyclicWrite_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    In<Addr32<void>> DataAddress;
    In<u16> DataType;
    In<CyclicWriteMode> Mode;
    Out<vrd7::Error> ErrorID;
    Private<u16> reserved0;
    Private<AxisRef> axis_latched;
    Private<bool> reserved1;
    Private<bool> reserved2;
    Private<bool> int_error;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<ParId> par_id_latched;
    Private<Addr32<void>> address_latched;
    Private<u16> type_latched;
    Private<CyclicWriteMode> mode_latched;
    Private<u8> write_slot;
    Private<u8> step;
    Private<u8> write_size; // 0 while the block holds no slot
    Private<Ticket> data_ticket;
    Private<u8> frame_mark;
    Private<u8[3]> reserved3;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_CyclicWrite(MC_QV_CyclicWrite_typ* instance);

// One group of the read frame, as MC_QV_CyclicReadDataInfo shows it.
struct CyclicReadGroupInfo {
    u16 count; // of its values
    u16 reserved0;
    u8 count_1byte;
    u8 count_2byte;
    u8 count_4byte;
    u8 reserved1;
    ParId par_ids[16]; // in the order of the frame, ParId::none where there is none
};

// Shows in every call while it is enabled which groups the drive sends in turn and which parameters each of them holds.
// Valid shows while the channel runs and its tables could be read; all outputs are 0 while the block is not enabled.
struct MC_QV_CyclicReadDataInfo_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Out<u16> GroupCount; // that the drive sends in turn
    Out<u16> ReadCount;  // parameters that it sends
    Private<u16> reserved0;
    Out<u32> CycleTime;   // µs from one frame to the next
    Out<u32> RefreshTime; // µs until every group has come once
    Out<u16> GroupIndex;  // below GroupCount
    Out<CyclicReadGroupInfo[8]> Groups;
    Private<u16> reserved1;
    Private<AxisRef> axis_latched;
    Private<bool> reserved2;
    Private<bool> reserved3;
    Private<bool> int_error;
    Out<u8> TaskClass; // that exchanges the channel's frames; 0 for the NC task class
    Private<vrd7::Error> int_ErrorID;
    Private<u16> step;
    Private<Ticket> data_ticket;
    Private<u8[3]> reserved4;
    Out<u32> TaskCycle; // µs, of that task class
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_CyclicReadDataInfo(MC_QV_CyclicReadDataInfo_typ* instance);

} // namespace vrd7
