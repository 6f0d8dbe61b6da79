// Giving an axis or a further encoder its reference, and keeping that over a loss of power.
//
// An absolute multi-turn encoder knows its place only within its range of revolutions. An endless position also counts
// how often it has passed through that range, in a variable in permanent memory. After every start of the controller,
// register that variable with MC_QV_InitEndlessPosition and call MC_Home with HomingMode::restore; if that reports
// permanentMemoryInvalid, home in any other mode. The position is right as long as the axis has moved by less than half
// the encoder's range (PLCopen parameter 1016) since it was last referenced.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// The modes that search take their speeds and directions from the `homing` parameters of the axis.
enum class HomingMode : u8 {
    asInitialised,          // the mode that the axis record had when the axis was initialised
    direct,                 // the axis is at Position where it stands
    switchGate,             // searches the middle of the reference switch
    endSwitch,              // searches an end switch
    absolute,               // Position is added to that of an absolute encoder
    referencePulse,         // searches the encoder's reference pulse
    absoluteCorrected,      // as `absolute`, with a correction of the counting range
    periodOnly,             // shifts the period so that the axis is at Position; see MC_Home
    referenceSwitch,        // searches an edge of the reference switch
    distanceCoded,          // searches distance-coded marks, and adds Position
    distanceCodedCorrected, // the same with a correction of the counting range
    restore,                // from the endless position; Position is not used
    axisParameters,         // sends all `homing` parameters of the axis as they stand; Position is not used
    blockTorque,            // runs against a block until the torque limit is reached
    blockLag,               // the same, until the lag error is
};

// Homes an axis that is Disabled or in Standstill, and holds it in Homing meanwhile. A new edge starts over. With an
// endless position registered, every homing writes that anew. HomingMode::periodOnly is no homing in this sense: it
// changes neither the state of the axis, nor whether it is homed, nor the reference of its endless position.
//
// Errors: movementNotAllowed      the axis is in another state
//         invalidInput            an unknown mode; periodOnly without a period; on a virtual axis any mode but
//                                 asInitialised, direct, periodOnly, restore and axisParameters
//         targetOutsidePeriod     Position is greater than the period (taken in drive units)
//         controllerOff           the mode moves the axis
//         homingNotPossible       the drive did not home, and the axis is in ErrorStop; or the encoder's range is of
//                                 no use for an endless position
//         permanentMemoryInvalid  restore: no endless position is registered, or both its copies are damaged
//         driveError              the drive did not give its encoder data, or did not take the new period
struct MC_Home_typ {
    In<AxisRef> Axis;
    In<f32> Position; // units
    In<vrd7::HomingMode> HomingMode;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<i32> drive_position;
    Private<vrd7::HomingMode> mode_latched;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<u8> move_no;
    Private<bool> has_axis;
    Private<bool> reference_stands;
    Private<f32> position_latched;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_aborted;
    Private<bool> int_error;
};

extern "C" void MC_Home(MC_Home_typ* instance);

// The variables for permanent memory: of an axis, and of a further encoder. Their contents are the library's.
struct EndlessPositionData {
    u32 words[10];
};

struct EndlessEncoderData {
    u32 words[16];
};

// Registers the endless position of an axis, and repairs it if one of its two copies is damaged. A variable that has
// never been written is no error here.
//
// Errors: invalidInput  DataAddress is null
//         wrongState    the axis is neither Disabled nor in Standstill
struct MC_QV_InitEndlessPosition_typ {
    In<AxisRef> Axis;
    In<Addr32<void>> DataAddress; // of an EndlessPositionData
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitEndlessPosition(MC_QV_InitEndlessPosition_typ* instance);

// Looks whether an endless-position variable of the axis is whole: DataValid when at least one of its two copies is.
// Nothing is changed. Without DataAddress it checks the variable registered for the axis, and is Done with DataValid
// FALSE if there is none.
struct MC_QV_CheckEndlessPosition_typ {
    In<AxisRef> Axis;
    In<Addr32<void>> DataAddress; // of an EndlessPositionData; null: the one registered for the axis
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<bool> int_registered;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> int_data_valid;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> RegisteredRecord; // with Done: the variable checked is the one registered for the axis
    Out<bool> DataValid;        // with Done: a copy is whole
};

extern "C" void MC_QV_CheckEndlessPosition(MC_QV_CheckEndlessPosition_typ* instance);

// The same for a further encoder of the axis' drive, which MC_QV_HomeVrdEncoder homes and restores.
//
// Errors: wrongAxisType  a virtual axis, or a drive without such encoders
//         invalidInput   DataAddress is null, or the drive has no encoder of that number
struct MC_QV_InitEndlessPosVrdEnc_typ {
    In<AxisRef> Axis;
    In<u8> Encoder;               // the drive's number for it; which there are depends on its hardware type
    In<Addr32<void>> DataAddress; // of an EndlessEncoderData
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> int_error;
    Private<u8> encoder_idx;
    Private<u8> step;
    Private<bool> int_data_valid;
    Private<u8> reserved;
    Private<bool> int_done;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> DataValid; // with Done: there is a position to restore
};

extern "C" void MC_QV_InitEndlessPosVrdEnc(MC_QV_InitEndlessPosVrdEnc_typ* instance);

// Gives an axis another period and other units than its configuration has. With a period, the software end positions
// are off and the axis moves without being homed. Call it before the axis is homed or restored.
//
// Errors: wrongState          the axis is neither Disabled nor in Standstill
//         invalidInput        Period is beyond the largest position
//         listTransferFailed  the drive did not take the values
struct MC_QV_InitModPos_typ {
    In<AxisRef> Axis;
    In<u32> Period; // drive units; 0: none
    In<u32> Factor; // drive units per user unit; 0 counts as 1
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u32> period_latched;
    Private<u32> factor_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> list_ticket;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
    Private<bool> exec_mem;
};

extern "C" void MC_QV_InitModPos(MC_QV_InitModPos_typ* instance);

// Homes a further encoder of the axis' drive, whatever the axis does. Of two instances that home the same encoder, the
// later one aborts the earlier. With an endless position registered, every homing writes that anew.
//
// Errors: wrongAxisType           a virtual axis
//         invalidInput            the drive has no encoder of that number, or the mode is none of those below
//         permanentMemoryInvalid  restore: no endless position is registered, or both its copies are damaged
//         driveError              the drive refused the homing
//         listTransferFailed      it refused the set-up, or did not give the offset or usable encoder data
struct MC_QV_HomeVrdEncoder_typ {
    In<AxisRef> Axis;
    In<u8> Encoder; // as for MC_QV_InitEndlessPosVrdEnc
    Private<u8> reserved[3];
    In<vrd7::HomingMode> HomingMode; // direct, absolute, referencePulse or restore
    In<bool> ReadHomingOffset;       // also without an endless position
    In<f32> Position;                // the encoder's units; for direct and referencePulse
    In<i32> Offset;                  // for absolute
    Out<vrd7::Error> ErrorID;
    Out<i32> HomingOffset; // the position minus the encoder's own; 0 if it was not read
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> reads_position;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<Ticket> data_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<i32> offset_value;
    Private<vrd7::HomingMode> mode_latched;
    Private<u8> drive_option;
    Private<bool> read_offset_latched;
    Private<u8> encoder_idx;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<u16> bit_slot;
    Private<u32> reserved1;
    Private<i32> command_value;
    Private<u16> result_buf_off;
    Private<u8> result_group;
    Private<u8> home_cnt;
    Private<u8> frame_mark;
    Private<u8> reserved2[3];
    Private<u8> drive_mode;
    Private<u8> reserved3[3];
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

extern "C" void MC_QV_HomeVrdEncoder(MC_QV_HomeVrdEncoder_typ* instance);

} // namespace vrd7
