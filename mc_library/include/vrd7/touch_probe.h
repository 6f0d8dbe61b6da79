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

// Latches the value of any drive parameter at each trigger event that the drive accepts, with a latch of its own in the
// drive, and hands every result over: as read, and reduced to an interval that repeats on the grid of the latched
// value. The drive evaluates the trigger (its kind, the widths of its signal and a delay) and, unless Mode says
// noWindow, accepts events only within a window around a position that repeats with the interval. Several instances
// may run on one axis, each with its own latch. A result that the drive has counted is taken over once; of several
// that came between two reads, the latest is taken over once for each.
//
// Mode: the latch's own mode in bits 0 to 13; and
//   0x0004 noWindow          no window, and no interval is needed
//   0x0040 keepWindow        the enabling does not write the window position
//   0x4000 axisPeriod        the interval is the axis' period (without noWindow); LatchParID is then a position of the
//                            axis: 111, 113 or 428 on a real axis, 412 on a virtual one
//   0x8000 trackInterval     a new Interval, or a new period of the axis, is followed while enabled (without noWindow)
//
// Errors: invalidTriggerInput  a TriggerEventType other than 0, 1 and 5, or widths that do not fit it
//         invalidInput         a value that is not finite or does not fit 32 bits; an interval below 0; a LatchParID
//                              that is no position of the axis in axisPeriod mode, or no number; a list that failed
//         noPeriod             neither an interval nor noWindow; in axisPeriod mode, an axis without period, or one
//                              whose period has become 0
//         outputNotCalculable  a result more than 0x3FFFFFFF away from the start of its interval
//         zknTypeNotAvailable, cyclicReadFull  the drive has no LATCH or BIT left, or its cyclic frame no room
struct MC_QV_TouchProbe_typ {
    In<AxisRef> Axis;
    In<ParId> TriggerParID;
    In<ParId> LatchParID;
    In<u8> TriggerEventType;    // 0 rising edge, 1 falling edge, 5 a pulse; with widths, the kinds that measure them
    In<f32> MinWidth;           // of the trigger signal, in the drive's unit of signal widths; below 1.2e-7: none
    In<f32> MaxWidth;           // as MinWidth
    In<u32> DelayTime;          // as the drive's latch takes it
    In<f32> Interval;           // in units of LatchParID; rounded to 0: none
    In<f32> IntervalElongation; // the same units
    In<f32> WindowPosition;     // within the interval, in units of LatchParID
    In<f32> Window1, Window2;   // the bounds of the window, in units of LatchParID
    In<u16> Mode;
    Out<vrd7::Error> ErrorID;
    Out<f32> RecordedValue;    // the last result within its interval, from 0; without interval the result itself
    Out<i32> LatchedValue;     // the last result as the drive latched it
    Out<f32> WindowDifference; // the drive's window position minus the last result
    Out<u32> ValidCount;       // results taken over since the enabling
    Out<u32> MissedCount;      // events that the drive counted as errors since the enabling
    Private<AxisRef> axis_latched;
    Private<ParId> trigger_par_id, latch_par_id;
    Private<u8> event_type;
    Private<f32> min_width, max_width;
    Private<u32> delay_time;
    Private<i32> interval, elongation, window_position, window1, window2; // whole units of LatchParID
    Private<u16> mode_copy;
    Private<vrd7::Error> int_ErrorID;
    Private<f32> recorded_value;
    Private<i32> latched_value;
    Private<f32> window_difference;
    Private<u32> valid_count, missed_count;
    Private<i32> base;               // the start of the present interval on the grid; it wraps as drive values do
    Private<i32> result, difference; // as the drive answered the last read
    Private<u8> step, step_after;
    Private<u16> data_type; // of LatchParID
    Private<Ticket> list_ticket, data_ticket;
    Private<i32> start_value; // of LatchParID when the window is placed
    Private<u16> latch_instance, bit_instance;
    Private<u16> counters_offset; // of the packed counters in the channel's cyclic values
    Private<u8> read_group, read_index;
    Private<u8> owner_tag;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_valid, int_busy, int_error, read_pending, tracking, period_mode;
    Private<u8> renewal_mark; // of the cyclic values when the drive had zeroed the counters
};

extern "C" void MC_QV_TouchProbe(MC_QV_TouchProbe_typ* instance);

} // namespace vrd7
