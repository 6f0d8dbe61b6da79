// The blocks of the commissioning runs: the drive identifies its motor, phases it, tunes its controller or compensates
// its current ripple on its own while the axis is disabled, and the values that it found can be saved into a data
// module. Each block stands for one kind of run and has three commands:
//
//   Command 260  start a run with the block's parameters; the axis must be Disabled. While the run lasts the axis is in
//                the state Homing (a commissioning run), the block owns it, and the parameter lists of other blocks
//                wait. A run goes on when Execute falls.
//   Command 261  stop the run of any kind that the drive carries out; Done also when none runs.
//   Command 341  save what the last run found into the data module that the block names, not on a virtual axis.
//
// A start or a save waits while the axis record still shows a run, such as one whose block ended when its drive left
// the network. Names of data modules have at most 13 characters.
//
// Outputs: Done after a normal end, with the results of the run; CommandAborted when a stop from elsewhere or another
// command of the drive has cut the run short.
//
// Errors: invalidInput    a command other than these three, a name that is too long, a value out of range
//         wrongState      a start while the axis is not Disabled
//         wrongAxisType   a save on a virtual axis
//         setupFailed     the drive or the NC manager has failed the run, the save or the stop; a stop also fails while
//                         the error of an earlier run of its kind still shows
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

inline constexpr u16 setupStart = 260;
inline constexpr u16 setupStop = 261;
inline constexpr u16 setupSave = 341;

// Every parameter block begins with the name of the data module into which a later save writes the result.
using SetupDataObjectName = char[72];

struct SetupControllerParameters {
    SetupDataObjectName DataObjectName; // terminated, at most 13 characters
    u16 SubMode;                        // what is tuned
    u8 OptionBit0;                      // 0 or 1: the two option bits of the autotuning
    u8 OptionBit1;
    f32 MaxCurrentPercent; // of the rated current
    f32 MaxSpeedPercent;   // of the speed limit
    f32 MaxDistance;       // in drive units, whole
    f32 MaxLagError;       // in drive units
    f32 GainPercent;       // for the proportional amplification
    u32 SignalOrder;       // of the excitation signal
    f32 MaxGain;           // proportional amplification
    f32 Acceleration;      // in drive units/s^2
    u16 SignalType;        // of the excitation signal
    u16 reserved;
    f32 StartFrequency; // Hz
    f32 StopFrequency;  // Hz
    f32 SignalTime;     // s
};

// The values of the motor's rating plate that are known; a value from VoltageConstant on that is 0 is identified.
struct SetupInductionMotorParameters {
    SetupDataObjectName DataObjectName;
    u16 SubMode;
    u16 reserved0;
    f32 RatedVoltage;   // V
    f32 RatedCurrent;   // A
    f32 RatedSpeed;     // 1/min
    f32 RatedFrequency; // Hz
    f32 PowerFactor;    // cos phi
    f32 TrippingTime;   // s, at thermal overload
    u8 Phase;
    u8 PolePairs;
    u16 reserved1;
    f32 VoltageConstant;    // V/(1000/min)
    f32 MaxSpeed;           // 1/min
    f32 StallTorque;        // Nm
    f32 RatedTorque;        // Nm
    f32 PeakTorque;         // Nm
    f32 TorqueConstant;     // Nm/A
    f32 StallCurrent;       // A
    f32 PeakCurrent;        // A
    f32 MagnetizingCurrent; // A
    f32 CrossSection;       // mm^2, of the line
    f32 InverterGain;
    f32 InverterExponent;
};

// As for the induction motor; a value from Phase on that is 0 is identified.
struct SetupSynchronMotorParameters {
    SetupDataObjectName DataObjectName;
    u16 SubMode;
    u16 reserved0;
    f32 RatedVoltage; // V
    f32 RatedCurrent; // A
    f32 RatedSpeed;   // 1/min
    f32 RatedTorque;  // Nm
    u8 PolePairs;
    u8 reserved1[3];
    f32 PeakCurrent;  // A
    f32 PeakTorque;   // Nm
    f32 TrippingTime; // s
    u8 Phase;
    u8 reserved2[3];
    f32 VoltageConstant; // V/(1000/min)
    f32 MaxSpeed;        // 1/min
    f32 StallTorque;     // Nm
    f32 TorqueConstant;  // Nm/A
    f32 StallCurrent;    // A
    f32 CrossSection;    // mm^2
    f32 InverterGain;
    f32 InverterExponent;
};

struct SetupMotorPhasingParameters {
    SetupDataObjectName DataObjectName;
    u16 SubMode;
    u16 reserved;
    f32 Current; // A
    f32 Time;    // s
};

struct SetupIsqRippleParameters {
    SetupDataObjectName DataObjectName;
    u16 SubMode;
    u16 ReferenceSystem; // its low byte
    f32 PositionOffset;  // in drive units; 0 leaves the drive's
    f32 Speed;           // in drive units/s
};

// A run whose parameters come from the drive parameter table DataObjectName, which a save also writes.
struct MC_QV_SetupFromParTabObj_typ {
    In<AxisRef> Axis;
    In<u16> Command;
    In<char[14]> DataObjectName; // terminated; the block writes back the name that it works with
    Out<vrd7::Error> ErrorID;
    Out<f32> Quality;         // always 0
    Out<u32> DataObjectIdent; // of the module that a save has written
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<u16> command_latched;
    Private<f32> int_Quality;
    Private<u32> int_DataObjectIdent;
    Private<bool> int_busy;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<u8> reserved0;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> setup_ticket;
    Private<u8> step;
    Private<char[14]> name_latched;
    Private<u8> reserved1[2];
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

// Tunes the controller; the NC manager reads what was tuned back into the axis record.
struct MC_QV_SetupController_typ {
    In<AxisRef> Axis;
    In<u16> Command;
    Private<u16> reserved0;
    In<SetupControllerParameters> Parameters;
    Out<vrd7::Error> ErrorID;
    Out<f32> Quality; // always 0
    Out<u32> DataObjectIdent;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8> reserved1;
    Private<u16> command_latched;
    Private<SetupControllerParameters> parameters_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> reserved2;
    Private<f32> int_Quality;
    Private<u32> int_DataObjectIdent;
    Private<Ticket> setup_ticket;
    Private<u8> reserved3;
    Private<u8> step;
    Private<u8> reserved4;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

// Identifies an induction motor. Quality is the drive's measure of the result.
struct MC_QV_SetupInductionMotor_typ {
    In<AxisRef> Axis;
    In<u16> Command;
    Private<u16> reserved0;
    In<SetupInductionMotorParameters> Parameters;
    Out<vrd7::Error> ErrorID;
    Out<f32> Quality;
    Out<u32> DataObjectIdent;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8> reserved1;
    Private<u16> command_latched;
    Private<SetupInductionMotorParameters> parameters_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> reserved2;
    Private<f32> int_Quality;
    Private<u32> int_DataObjectIdent;
    Private<Ticket> setup_ticket;
    Private<u8> reserved3;
    Private<u8> step;
    Private<u8> reserved4;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

// Identifies a synchronous motor.
struct MC_QV_SetupSynchronMotor_typ {
    In<AxisRef> Axis;
    In<u16> Command;
    Private<u16> reserved0;
    In<SetupSynchronMotorParameters> Parameters;
    Out<vrd7::Error> ErrorID;
    Out<f32> Quality;
    Out<u32> DataObjectIdent;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8> reserved1;
    Private<u16> command_latched;
    Private<SetupSynchronMotorParameters> parameters_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> reserved2;
    Private<f32> int_Quality;
    Private<u32> int_DataObjectIdent;
    Private<Ticket> setup_ticket;
    Private<u8> step;
    Private<u16> reserved3;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

// Finds the commutation offset of the motor, and its pole pairs.
struct MC_QV_SetupMotorPhasing_typ {
    In<AxisRef> Axis;
    In<u16> Command;
    Private<u16> reserved0;
    In<SetupMotorPhasingParameters> Parameters;
    Out<vrd7::Error> ErrorID;
    Out<f32> Quality; // always 0
    Out<u32> DataObjectIdent;
    Out<u8> PolePairs;
    Private<u8> reserved1[3];
    Out<f32> CommutationOffset; // as the drive reports it
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<u8> reserved2;
    Private<u16> command_latched;
    Private<SetupMotorPhasingParameters> parameters_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> reserved3;
    Private<f32> int_Quality;
    Private<u32> int_DataObjectIdent;
    Private<u8> int_PolePairs;
    Private<u8> reserved4[3];
    Private<f32> int_CommutationOffset;
    Private<u8> reserved5[12];
    Private<Ticket> setup_ticket;
    Private<u8> step;
    Private<u16> reserved6;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

// Measures the ripple of the torque-forming current, so that the drive compensates it. Quality is the drive's measure.
struct MC_QV_SetupIsqRipple_typ {
    In<AxisRef> Axis;
    In<u16> Command;
    Private<u16> reserved0;
    In<SetupIsqRippleParameters> Parameters;
    Out<vrd7::Error> ErrorID;
    Out<f32> Quality;
    Out<u32> DataObjectIdent;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<u16> command_latched;
    Private<SetupIsqRippleParameters> parameters_latched;
    Private<bool> int_busy;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<u8> step;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> setup_ticket;
    Private<u8> reserved1;
    Private<f32> int_Quality;
    Private<u32> int_DataObjectIdent;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

extern "C" void MC_QV_SetupFromParTabObj(MC_QV_SetupFromParTabObj_typ* instance);
extern "C" void MC_QV_SetupController(MC_QV_SetupController_typ* instance);
extern "C" void MC_QV_SetupInductionMotor(MC_QV_SetupInductionMotor_typ* instance);
extern "C" void MC_QV_SetupSynchronMotor(MC_QV_SetupSynchronMotor_typ* instance);
extern "C" void MC_QV_SetupMotorPhasing(MC_QV_SetupMotorPhasing_typ* instance);
extern "C" void MC_QV_SetupIsqRipple(MC_QV_SetupIsqRipple_typ* instance);

} // namespace vrd7
