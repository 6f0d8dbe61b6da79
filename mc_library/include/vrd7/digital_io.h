// The blocks that read and switch the digital inputs and outputs of a drive. Which there are depends on its hardware
// type, which the axis record has only when the drive has booted:
//
//     hardware type   IOSlot   IONumber of inputs   of outputs
//     5 and 6         1        7 and 8              1 to 8
//     12              1        1 to 10              1 to 10
//     any other       2 to 4   1 to 8               1 to 10
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// MC_ReadDigitalInput shows an input, and MC_ReadDigitalOutput an output. The inputs of a slot, and likewise its
// outputs, share one place in the channel's cyclic data, and keep that until the drive restarts.
//
// Errors: invalidInput    the drive has no such input or output
//         cyclicReadFull  the cyclic data have no place left
struct MC_ReadDigitalInput_typ {
    In<AxisRef> Axis;
    In<u8> IOSlot;
    In<u8> IONumber;
    alignas(4) Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u32> reserved;
    Private<u8> unit_latched;
    Private<u8> number_latched;
    alignas(4) Private<vrd7::Error> int_ErrorID;
    Private<u16> buf_off;
    Private<u8> group;
    Private<Ticket> data_ticket;
    Private<u16> word;
    Private<u16> bit_mask;
    Private<u8> step;
    Private<Ticket> list_ticket;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> Value; // the level, while Valid
    Private<bool> int_error;
};

using MC_ReadDigitalOutput_typ = MC_ReadDigitalInput_typ;

extern "C" void MC_ReadDigitalInput(MC_ReadDigitalInput_typ* instance);
extern "C" void MC_ReadDigitalOutput(MC_ReadDigitalOutput_typ* instance);

// Sets or clears an output. Except on hardware type 12 it also makes outputs of the pair that this one belongs to, and
// outputs 1 to 4 of types 5 and 6 take the pins of encoder 1.
//
// Errors: invalidInput  the drive has no such output
//         driveError    the drive refused; the reason is in the axis' error records
struct MC_WriteDigitalOutput_typ {
    In<AxisRef> Axis;
    In<u8> IOSlot;
    In<u8> IONumber;
    alignas(4) Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u32> reserved;
    Private<u8> unit_latched;
    Private<u8> number_latched;
    alignas(4) Private<vrd7::Error> int_ErrorID;
    Private<u16> bit_mask;
    Private<u8> step;
    Private<Ticket> list_ticket;
    In<bool> Execute;
    In<bool> Value;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> value_latched;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_WriteDigitalOutput(MC_WriteDigitalOutput_typ* instance);

} // namespace vrd7
