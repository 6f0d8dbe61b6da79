// The blocks that make one drive's values known to another, for programs that wire the drives themselves; the coupling
// blocks do so on their own. A drive channel sends up to three values and receives up to five.
//
// A channel that the library chooses is shared by all who want the same value, and keeps it until the drive restarts.
// One that a block asks for by its number is left out of that choice, and can be given another value by its number.
//
// Errors: invalidInput          a channel number out of range
//         noFreeSendChannel     the sending drive has no channel left, or none in its frame
//         noFreeReceiveChannel  the receiving drive has no channel left
//         masterChannelInUse    the library has chosen the send channel asked for for another value
//         slaveChannelInUse     likewise the receive channel
//         driveError            the set-up was refused; the reason is in that axis' error records
#pragma once

#include "shared/par_ids.h"

#include <vrd7/block.h>

namespace vrd7 {

// Makes the master's drive send a parameter and the slave's drive receive it.
//
// Errors: masterParIdChanged  MasterParID was changed while the block worked
struct MC_QV_InitMasterParIDTransfer_typ {
    In<AxisRef> Master;
    In<AxisRef> Slave;
    In<ParId> MasterParID; // none for the master's set position
    In<u8> Channel;        // the receive channel, 1 to 5; 0 to have one chosen
    Out<vrd7::Error> ErrorID;
    Out<ParId> SlaveParID; // where the slave's drive has the value; within one drive channel, the parameter itself
    Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched;
    Private<u8> channel_latched;
    Private<u8[2]> reserved0;
    Private<Ticket> receive_ticket;
    Private<ParId> master_par_id_latched;
    Private<u8> reserved1;
    Private<Ticket> send_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<ParId> int_slave_par_id;
    Private<u8> send_idx;
    Private<u8> receive_idx;
    Private<u8> step;
    Private<Ticket> master_list_ticket;
    Private<Ticket> list_ticket;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitMasterParIDTransfer(MC_QV_InitMasterParIDTransfer_typ* instance);

// Makes a drive send a parameter.
//
// Errors: invalidInput  no ParID
struct MC_QV_InitSendParID_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    In<u8> Channel; // 1 to 3; 0 to have one chosen
    Out<vrd7::Error> ErrorID;
    Out<u8> SendChannel; // the channel that sends ParID, 1 to 3
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8> channel_latched;
    Private<ParId> par_id_latched;
    Private<bool> int_done;
    Private<u8> reserved0;
    Private<bool> int_error;
    Private<u8> reserved1;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<u8> send_idx;
    Private<Ticket> master_list_ticket;
    Private<Ticket> send_ticket;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_InitSendParID(MC_QV_InitSendParID_typ* instance);

// Makes a drive receive what another one sends already. The master may be an axis that is excluded from the library;
// MasterChannel must then be given.
//
// Errors: invalidInput  neither ParID nor MasterChannel; the master does not send ParID; Mode above 4; both axes on
//                       one drive channel
struct MC_QV_InitReceiveParID_typ {
    In<AxisRef> Master;
    In<AxisRef> Axis;
    In<ParId> ParID;      // none for whatever MasterChannel carries
    In<u8> Mode;          // how the drive interpolates, 0 to 4
    In<u8> MasterChannel; // 1 to 3; 0 for the one that carries ParID
    In<u8> Channel;       // 1 to 5; 0 to have one chosen
    Out<vrd7::Error> ErrorID;
    Out<ParId> ReceiveParID; // where the drive has the value
    Private<AxisRef> sender_latched;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8> mode_latched;
    Private<ParId> par_id_latched;
    Private<u8> master_channel;
    Private<u8> channel_latched;
    Private<bool> int_done;
    Private<u8> reserved0;
    Private<bool> int_error;
    Private<u8> step;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> reserved1;
    Private<u8> send_idx;
    Private<u8> receive_idx;
    Private<Ticket> list_ticket;
    Private<Ticket> receive_ticket;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_InitReceiveParID(MC_QV_InitReceiveParID_typ* instance);

// Makes a drive receive a data point from the cyclic frame of any station on its bus.
struct MC_QV_InitReceiveNetworkData_typ {
    In<AxisRef> Axis;
    In<u8> Station;    // the sender's node number
    In<u16> BitOffset; // in the data field of its frame
    In<u16> DataType;  // the number of a ParType
    In<u8> Mode;       // how the drive interpolates
    In<u8> Channel;    // 1 to 5; 0 to have one chosen
    Out<vrd7::Error> ErrorID;
    Out<ParId> ReceiveParID; // where the drive has the value
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8> station_latched;
    Private<u16> bit_offset_latched;
    Private<u16> data_type_latched;
    Private<u8> mode_latched;
    Private<u8> channel_latched;
    Private<bool> int_done;
    Private<u8> reserved0;
    Private<bool> int_error;
    Private<u8> step;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> reserved1;
    Private<Ticket> list_ticket;
    Private<Ticket> receive_ticket;
    Private<u8> receive_idx;
    Private<u8> reserved2;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_InitReceiveNetworkData(MC_QV_InitReceiveNetworkData_typ* instance);

} // namespace vrd7
