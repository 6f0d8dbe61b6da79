// The motor holding brake of a real axis, its test, and the test of the power stage.
//
// Any of these blocks can report
//   wrongAxisType       a virtual axis, or a drive that lacks the function
//   wrongState          the axis is not in the state that the command needs
//   listTransferFailed  the drive did not take or give a parameter
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

enum class BrakeCommand : u8 {
    apply,   // the brake holds the motor
    release, // the brake lets the motor turn
};

// Applies or releases the holding brake by hand, while the controller is off (the axis is Disabled or in ErrorStop).
//
// Errors: invalidInput          an unknown Command
//         brakeWithControllerOn the controller is on
struct MC_QV_BrakeOperation_typ {
    In<AxisRef> Axis;
    In<vrd7::BrakeCommand> Command;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::BrakeCommand> command_latched;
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

extern "C" void MC_QV_BrakeOperation(MC_QV_BrakeOperation_typ* instance);

// What MC_QV_BrakeControl does; the bits can be combined only as listed.
enum class BrakeMode : u8 {
    apply = 0,           // the brake holds; the axis is Disabled or in Standstill
    release = 1,         // the brake lets go; the same
    testSettings = 2,    // sends the test's torque, duration and limit, and bit 9 of the mode word
    test = 4,            // tests the brake with the settings that the drive has; the axis stands with its controller on
    settingsAndTest = 6, // both
    modeWord = 8,        // sends the mode word and the monitoring filter time; the axis is Disabled
    everything = 10,     // the settings, the mode word built from the inputs alone, and the filter time
    status = 16,         // shows in BrakeStatus whether the brake is released
};

// The brake's settings, as MC_QV_BrakeControl takes them.
struct BrakeSettings {
    f32 TestTorque;         // the drive's torque unit; not negative
    f32 TestDuration;       // s; 0 (the drive takes 0.1 s) or at least 0.0008
    f32 PositionErrorLimit; // units; not negative. The test fails when the motor turns further
    bool Bit9;              // bit 9 of the mode word
    u8 reserved0[3];
    u8 ModeLow;       // bits 0 to 7 of the mode word
    bool Bit1Inverse; // FALSE sets bit 1 of the mode word; so the next three for bits 2, 3 and 6
    bool Bit2Inverse;
    bool Bit3Inverse;
    bool Bit6Inverse;
    bool Bit7; // TRUE sets bit 7; so the next two for bits 4 and 5
    bool Bit4;
    bool Bit5;
    u32 FilterTime; // of the brake's control monitoring, in the drive's unit
    u8 ModeHigh;    // bits 8 to 15 of the mode word
    u8 reserved1[3];
};

// Commands the holding brake, sends its settings and mode word, tests it or reads its status, by Mode. While the test
// runs the axis is in a state of the Homing class, and the block is Busy even if Execute falls; Done then gives the
// largest position error that the drive measured. A block that takes the axis meanwhile keeps it. On a drive on a
// ZWI interface the mode word has bits 2, 3 and 6 set and 4, 5 and 7 clear, and no filter time is sent.
//
// Errors: wrongAxisType        a simulated drive, or a drive that has no brake test
//         invalidInput         an unknown Mode; a test setting on a ZWI drive; a negative or infinite setting, a
//                              TestDuration below 0.0008 other than 0; an axis without an encoder scaling
//         driveError           the drive refused the settings, or the axis is in ErrorStop when it has them
//         abortedByOtherBlock  the axis is stopping when the drive has the settings
//         brakeTestFailed      the motor turned further than PositionErrorLimit, or the test did not end well
struct MC_QV_BrakeControl_typ {
    In<AxisRef> Axis;
    In<vrd7::BrakeMode> Mode;
    In<f32> TestTorque;
    In<f32> TestDuration;
    In<f32> PositionErrorLimit;
    In<bool> Bit9;
    Private<u8> reserved0[3];
    In<u8> ModeLow;
    In<bool> Bit1Inverse;
    In<bool> Bit2Inverse;
    In<bool> Bit3Inverse;
    In<bool> Bit6Inverse;
    In<bool> Bit7;
    In<bool> Bit4;
    In<bool> Bit5;
    In<u32> FilterTime;
    In<u8> ModeHigh;
    Private<u8> reserved1[3];
    Out<vrd7::Error> ErrorID;
    Out<f32> PositionError; // units: the largest position error of the last test, while Done; 0 otherwise
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<vrd7::BrakeMode> mode_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<BrakeSettings> settings_latched;
    Private<bool> int_error;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<f32> drive_position_error; // drive units, as read
    Private<u16> mode_word;
    Private<u16> brake_status;
    Private<u8> move_no;
    Private<bool> holds_axis; // the test has the axis in its state
    Private<bool> int_brake_status;
    Private<u8> step;
    Private<u32> poll_tick;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> BrakeStatus; // with Mode status: the brake is released
};

extern "C" void MC_QV_BrakeControl(MC_QV_BrakeControl_typ* instance);

// Chooses what the drive's power-stage test checks: bit n of its configuration is Test<n>. The axis is Disabled.
struct MC_QV_ConfigPowerStageCheck_typ {
    In<AxisRef> Axis;
    In<bool> Test0;
    In<bool> Test1;
    In<bool> Test2;
    In<bool> Test3;
    In<bool> Test4;
    In<bool> Test5;
    In<bool> Test6;
    In<bool> Test7;
    In<bool> Test8;
    In<bool> Test9;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> tests_latched[10];
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u32> mask;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<u8> reserved[2];
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_ConfigPowerStageCheck(MC_QV_ConfigPowerStageCheck_typ* instance);

} // namespace vrd7
