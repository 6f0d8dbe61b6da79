// The blocks that make one drive's values known to another, for programs that wire the drives themselves; the coupling
// blocks do so on their own. A drive channel sends up to three values and receives up to five. Further blocks show on
// the controller what the drives send, and feed a drive's virtual encoder from another station on the network.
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

// Makes the axis' drive send a parameter and shows the value on the controller in every cycle, as a position in the
// axis' units within its period.
//
// Errors: notAvailableOnCan         the axis is on CAN
//         invalidInput              the drive's send area does not reach the channel, or the value is no number
//         positionTransferAborted   the axis has failed
struct MC_QV_ReadCyclicPosition_typ {
    In<AxisRef> Axis;
    In<ParId> ParID; // none for the axis' set position
    Out<vrd7::Error> ErrorID;
    Out<i32> Position;         // user units, truncated toward zero
    Out<f32> PositionFraction; // user units, the rest
    Private<AxisRef> axis_latched;
    Private<ParId> par_id_latched;
    Private<u8> reserved0;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> reserved1;
    Private<Ticket> send_ticket;
    Private<i32> raw_position; // drive units, as the drive sent it
    Private<f32> raw_fraction;
    Private<i32> period_offset; // drive units: the start of the period in which the block shows the position
    Private<u8> send_idx;
    Private<u8> restart_mark; // the restarts of the axis' bookkeeping that the block has seen
    Private<u16> reserved2;
    Private<Ticket> master_list_ticket;
    Private<u8> step;
    Private<u16> reserved3;
    In<bool> Enable;
    Out<bool> Valid; // false while the axis' position is being homed
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_ReadCyclicPosition(MC_QV_ReadCyclicPosition_typ* instance);

// Shows in every cycle what the axis' drive sends already, on the controller, without setting anything up.
//
// Errors: notAvailableOnCan  the axis is on CAN
//         invalidInput       neither ParID nor Channel; Mode above 1 or Channel above 3; the drive does not send ParID;
//                            its send area does not reach the channel; a position that is no number
//         axisChanged        Axis was changed while the block read
struct MC_QV_ReceiveParIDOnPLC_typ {
    In<AxisRef> Axis;
    In<ParId> ParID; // what the drive sends; none when Channel is given
    In<u8> Channel;  // the send channel, 1 to 3; 0 for the one that carries ParID
    In<u8> Mode;     // 0: the raw value; 1: a position
    Out<vrd7::Error> ErrorID;
    Private<u16> reserved0;
    Out<i32> Value;         // the first word; or the position in user units, truncated toward zero
    Out<f32> ValueFraction; // the second word, unchanged; or the rest of the position
    Private<AxisRef> axis_latched;
    Private<ParId> par_id_latched;
    Private<u8> send_idx;
    Private<u8> mode_latched;
    Private<u8[2]> reserved1;
    Private<bool> int_error;
    Private<u8> step;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> restart_mark;
    Private<u8> reserved2;
    Private<i32> raw_position;
    Private<f32> raw_fraction;
    Private<i32> period_offset;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_ReceiveParIDOnPLC(MC_QV_ReceiveParIDOnPLC_typ* instance);

struct MC_QV_SendChannelInfo_typ {
    bool Used;
    u8 reserved0;
    ParId ParID;
    bool Fixed; // a block chose the channel by its number
    u8 reserved1;
};

struct MC_QV_ReceiveChannelInfo_typ {
    bool Used;
    u8 reserved0;
    ParId ParID; // none for a data point
    bool Fixed;
    u8 Node; // the master's node, or the station that sends the data point
    u16 reserved1;
    AxisRef Master; // the rest but the last three is of a master's channel
    char MasterName[48];
    u8 reserved2;
    u8 MasterChannel;  // the master's send channel, 1 to 3
    u16 MasterIfKind;  // 0 CAN, 1 POWERLINK
    u16 MasterIfIndex; // among the interfaces of that kind
    u8 Option;         // how the drive interpolates
    u8 reserved3;
    u16 BitOffset; // of a data point, in its sender's frame
    u16 DataType;  // of a data point
};

// Shows which send and receive channels of the axis' drive channel are in use, and for what.
struct MC_QV_GetParIDTransferInfo_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Out<u8> FreeSendChannels;
    Out<u8> FreeReceiveChannels;
    Private<u8[6]> reserved0;
    Out<MC_QV_SendChannelInfo_typ[3]> SendInfo;
    Private<u8[72]> reserved1;
    Out<MC_QV_ReceiveChannelInfo_typ[5]> ReceiveInfo;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<u8> reserved2;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> send_ticket;
    Private<Ticket> receive_ticket;
    Private<u8> reserved3;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_GetParIDTransferInfo(MC_QV_GetParIDTransferInfo_typ* instance);

// The inputs of MC_QV_InitReceiveNetworkEnc from Mode on, as the block latches them.
struct MC_QV_NetworkEncoderInputs_typ {
    u8 Mode;
    u8 reserved0[3];
    Addr32<const char> Interface;       // the device name of the POWERLINK interface
    Addr32<const char> PosDataPoint;    // the names of the data points
    Addr32<const char> Pos2DataPoint;   // modes 1 and 4 only
    Addr32<const char> Mode3DataPoint1; // mode 3 only, and required there
    Addr32<const char> Mode3DataPoint2; // likewise
    Addr32<const char> TimeDataPoint;   // may be null
    Addr32<const char> StatusDataPoint; // may be null
    u32 IncrementsPerRev;
    u32 RangeHigh;
    u32 RangeLow;
    u32 ScalingUnits;
    u32 ScalingRevolutions;
    u8 CountDirection;
    u8 reserved1[3];
    f32 MaxCycleTime; // seconds
    bool OptionBit11;
    bool OptionBit8;
    u8 reserved2[2];
    u32 FilterTime;
    u32 ExtrapolationTime;
};

// Where a data point lies, and which receive channel of the drive takes it.
struct MC_QV_NetworkEncoderPoint_typ {
    Addr32<const char> identifier; // null: none
    u16 data_type;                 // the drive's number of a ParType
    u16 bit_offset;
    u8 receive_idx;  // 0 to 4; 255 for none
    bool configures; // this block sets the channel up
    u8 reserved[2];
};

// Feeds the drive's virtual encoder from data points that another station on the POWERLINK network sends, such as an
// encoder module. Afterwards the drive has the filtered position in EncoderParID. The inputs from IncrementsPerRev on
// are the values of the encoder's parameters of the same name.
//
// Errors: notAvailableOnCan     the axis is not on POWERLINK
//         internalError         the controller has no POWERLINK library
//         wrongAxisType         a virtual axis, or a drive that has no virtual encoder
//         invalidInput          a mode other than 1 to 4; a data point missing or out of place for the mode; one that
//                               the library does not know, or that comes from another station than the first, or from
//                               another interface than the axis'; MaxCycleTime out of range; a refused set-up
//         noFreeReceiveChannel  the drive has no receive channel left
struct MC_QV_InitReceiveNetworkEnc_typ {
    In<AxisRef> Axis;
    In<u8> Mode; // 1 to 4
    Private<u8[3]> reserved0;
    In<Addr32<const char>> Interface;
    In<Addr32<const char>> PosDataPoint;
    In<Addr32<const char>> Pos2DataPoint;
    In<Addr32<const char>> Mode3DataPoint1;
    In<Addr32<const char>> Mode3DataPoint2;
    In<Addr32<const char>> TimeDataPoint;
    In<Addr32<const char>> StatusDataPoint;
    In<u32> IncrementsPerRev;
    In<u32> RangeHigh;
    In<u32> RangeLow;
    In<u32> ScalingUnits;
    In<u32> ScalingRevolutions;
    In<u8> CountDirection;
    Private<u8[3]> reserved1;
    In<f32> MaxCycleTime; // seconds
    In<bool> OptionBit11;
    In<bool> OptionBit8;
    Private<u8[2]> reserved2;
    In<u32> FilterTime;
    In<u32> ExtrapolationTime;
    Out<vrd7::Error> ErrorID;
    Out<ParId> EncoderParID; // the filtered position, once done
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8[3]> reserved3;
    Private<MC_QV_NetworkEncoderInputs_typ> inputs_latched;
    Private<bool> int_done;
    Private<u8> reserved4;
    Private<bool> int_error;
    Private<u8> step;
    Private<vrd7::Error> int_ErrorID;
    Private<ParId> int_encoder_par_id;
    Private<Ticket> list_ticket;
    Private<Ticket> receive_ticket;
    Private<u8> station_latched; // the node that sends all data points
    Private<u8> reserved5;
    Private<MC_QV_NetworkEncoderPoint_typ[6]> points;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_InitReceiveNetworkEnc(MC_QV_InitReceiveNetworkEnc_typ* instance);

} // namespace vrd7
