// The blocks that read and write one drive parameter by its ParID, and those built on that.
//
// `DataType` states what the program takes the parameter to be: a ParType in the low byte and, for ParType::text, the
// length in the high byte. 0xFFFF accepts any type; the variable must then be large enough for the parameter.
//
// Values are in the drive's own units. While a setup run holds the axis, writes wait and reads do not.
#pragma once

#include "shared/par_ids.h"

#include <vrd7/block.h>

namespace vrd7 {

// MC_QV_ReadParID reads a parameter into a variable, and MC_QV_WriteParID writes one from a variable. The variable
// belongs to the block while it is busy.
//
// Errors: invalidDataAddress  no variable
//         wrongDataType       the parameter is of another type
//         driveError          the request failed; the reason is in the axis' error records
struct MC_QV_ReadParID_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    In<Addr32<void>> DataAddress;
    In<u16> DataType;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<ParId> par_id_latched;
    Private<Ticket> list_ticket;
    Private<Addr32<void>> address_latched;
    Private<u32> reserved;
    Private<u16> type_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

using MC_QV_WriteParID_typ = MC_QV_ReadParID_typ;

extern "C" void MC_QV_ReadParID(MC_QV_ReadParID_typ* instance);
extern "C" void MC_QV_WriteParID(MC_QV_WriteParID_typ* instance);

// Reads a parameter as text.
//
// Errors: driveError  the request failed; the reason is in the axis' error records
struct MC_QV_ReadParIDText_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    Out<vrd7::Error> ErrorID;
    Out<char[33]> DataText; // terminated; there for as long as Done is
    Private<AxisRef> axis_latched;
    Private<ParId> par_id_latched;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_ReadParIDText(MC_QV_ReadParIDText_typ* instance);

// Writes a parameter from text.
//
// Errors: driveError  the text is no such value, or the request failed; the reason is in the axis' error records
struct MC_QV_WriteParIDText_typ {
    In<AxisRef> Axis;
    In<ParId> ParID;
    In<char[33]> DataText; // at most 32 characters; it is taken when the request is sent
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<ParId> par_id_latched;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_WriteParIDText(MC_QV_WriteParIDText_typ* instance);

// Looks up the data type and the length of a parameter. It needs no axis and no drive.
//
// Errors: invalidInput       the NC manager does not know the ParID
//         libraryInitFailed  there is no NC manager
struct MC_QV_GetParIDInfo_typ {
    In<ParId> ParID;
    Out<vrd7::Error> ErrorID;
    Out<u16> DataType;   // as the other blocks take it
    Out<u16> DataLength; // in bytes
    Private<bool> exec_mem;
    Private<ParId> par_id_latched;
    Private<bool> int_done;
    Private<bool> reserved;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> type_found;
    Private<u16> length_found;
    Private<u8> step;
    alignas(2) In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_GetParIDInfo(MC_QV_GetParIDInfo_typ* instance);

// Forces the digital inputs of a real axis: it writes ParId::inputForce when it is enabled and whenever one of its five
// levels, each 0 or 1, changes. The drive keeps the last levels when Enable falls.
//
// Errors: wrongAxisType  a virtual axis
//         driveError     the drive refused the levels
struct MC_QV_SetHardwareInputs_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> reserved0;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> reserved1;
    Private<u8> force_mask;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<u8[5]> levels_sent;
    alignas(2) In<bool> Enable;
    In<u8> RefSwitch;
    In<u8> PosHwLimit;
    In<u8> NegHwLimit;
    In<u8> Trigger1;
    In<u8> Trigger2;
    Out<bool> Active; // the axis is initialised and the levels are watched
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> Updated; // for one call: the drive has taken new levels
};

extern "C" void MC_QV_SetHardwareInputs(MC_QV_SetHardwareInputs_typ* instance);

} // namespace vrd7
