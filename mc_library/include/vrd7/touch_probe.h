// Recording where an axis is at an edge of one of its drive's trigger inputs. The drive latches the position itself, so
// the cycle time of the program does not matter.
#pragma once

#include <vrd7/trigger_stop.h>

namespace vrd7 {

enum class ProbedValue : u8 { setPosition = 10, actualPosition = 11 };

struct ProbeTrigger {
    TriggerSource EventSource;
    TriggerEdge Edge;
    ProbedValue ValueSource;
    u8 TriggerNumber; // 1 to 8; the real and the virtual axis of a drive channel share them
};

// Waits for the edge. A trigger number belongs to the probe that started with it last; the one before ends with
// CommandAborted. An instance keeps to the first number it has used.
//
// Errors: invalidTriggerInput  also for another TriggerNumber than the instance's
//         invalidProbeWindow   an end of the window lies outside the period
//         zknTypeNotAvailable, cyclicReadFull  the drive has no latch left, or its cyclic frame no room
//         listTransferFailed   the drive has refused the configuration
struct MC_TouchProbe_typ {
    In<AxisRef> Axis;
    In<ProbeTrigger> TriggerInput;
    In<f32> FirstPosition; // units; above LastPosition for a window across the end of the period
    In<f32> LastPosition;  // units
    Out<vrd7::Error> ErrorID;
    Out<f32> RecordedPosition; // units, within the period; 0 without Done
    Private<AxisRef> axis_latched;
    Private<ProbeTrigger> LatchedTriggerInput;
    Private<i32> DriveFirst, DriveLast;
    Private<vrd7::Error> int_ErrorID;
    Private<i32> RecordedDrv;
    Private<u8> ExpectedCount, reserved0, step;
    Private<Ticket> data_ticket, list_ticket;
    Private<i32> LastResult;
    Private<u32> reserved1;
    Private<u16> ResultPos;
    Private<u8> ResultInfo, OwnerTag;
    In<bool> Execute;
    In<bool> WindowOnly; // edges outside FirstPosition to LastPosition are passed over
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> int_done, reserved2, exec_mem, LatchedWindowOnly, int_error, int_aborted;
    Private<bool> SourceChanged, EdgeChanged, ValueSourceChanged;
};

extern "C" void MC_TouchProbe(MC_TouchProbe_typ* instance);

// Ends the probe that holds a trigger number.
//
// Errors: invalidTriggerInput, touchProbeNotEnabled
struct MC_AbortTrigger_typ {
    In<AxisRef> Axis;
    In<ProbeTrigger> TriggerInput; // only TriggerNumber counts
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u8> step;
    Private<vrd7::Error> int_ErrorID;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_done, int_error;
};

extern "C" void MC_AbortTrigger(MC_AbortTrigger_typ* instance);

} // namespace vrd7
