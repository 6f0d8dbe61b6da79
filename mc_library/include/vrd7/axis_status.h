// The blocks that show the PLCopen state of an axis and its error records.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Shows the state of the axis. No state is shown until the axis has been initialised.
//
// Errors: unknownAxisState  the drive moves in a way that PLCopen has no state for; the error ends with that movement
struct MC_ReadStatus_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> ErrorStop;
    Out<bool> Disabled;
    Out<bool> Stopping;
    Out<bool> StandStill;
    Out<bool> DiscreteMotion;
    Out<bool> ContinuousMotion;
    Out<bool> SynchronizedMotion;
    Out<bool> Homing;
    Private<bool> int_error;
};

extern "C" void MC_ReadStatus(MC_ReadStatus_typ* instance);

// Shows the oldest unacknowledged error record of the axis and, when it is given a buffer, its text: four terminated
// lines of DataLength / 4 bytes each, unless the program has set the format and the columns in the axis' `message`.
//
// Errors: invalidInput        a buffer without a length, or a length without a buffer
//         invalidDataAddress  a module name without a buffer
//         noDataObjectName    a buffer, and neither the block nor the axis names a text module (see axis_errors.h)
//         dataLengthTooSmall  the buffer is too small
//         errorTextFailed     the text cannot be had; the buffer says why
struct MC_ReadAxisError_typ {
    In<AxisRef> Axis;
    In<Addr32<char>> DataAddress; // the buffer for the text; null for no text
    In<u16> DataLength;           // its size in bytes
    In<char[14]> DataObjectName;  // the error-text module, at most 11 characters; empty for the axis' own
    Out<vrd7::Error> ErrorID;
    Out<vrd7::Error> AxisErrorID; // the number of the record shown
    Out<u16> AxisErrorCount;      // unacknowledged errors, warnings and block errors together
    Private<AxisRef> axis_latched;
    Private<char[16]> text_name;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    In<bool> Acknowledge; // a rising edge takes the record shown away
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> ack_req;
    Private<bool> ack_mem;
    Private<bool> text_mode;
    Private<bool> int_error;
};

extern "C" void MC_ReadAxisError(MC_ReadAxisError_typ* instance);

} // namespace vrd7
