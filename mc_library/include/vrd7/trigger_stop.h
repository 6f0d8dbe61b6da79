// The moves that the drive ends a given distance after an edge at one of its trigger inputs. Otherwise they work like
// the moves of <vrd7/move.h>.
//
// Errors, besides those of the moves: wrongAxisType        a virtual axis has no trigger inputs
//                                     invalidTriggerInput  TriggerInput names no input or no edge
#pragma once

#include <vrd7/move.h>

namespace vrd7 {

enum class TriggerSource : u8 { trigger1 = 20, trigger2 = 22 };
enum class TriggerEdge : u8 { rising = 0, falling = 1 };

struct StopTrigger {
    TriggerSource trig_source;
    TriggerEdge trig_edge;
    u8 reserved[2];
};

// Moves the axis to a position, unless the trigger comes first.
struct MC_QV_MoveAbsoluteTriggStop_typ {
    In<AxisRef> Axis;
    In<StopTrigger> TriggerInput;
    In<f32> Position;     // units
    In<f32> Velocity;     // units/s
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    In<MoveDirection> Direction;
    In<f32> TriggerDistance; // units from the trigger to the standstill
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<i32> target_drv;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<i32> trig_dist_drv;
    Private<StopTrigger> trig_cfg;
    Private<MoveDirection> dir_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<i32> tgt_offset;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<u8> move_no, prev_move_no;
    In<bool> Execute;
    In<u8> Mode; // 0: the stop after the trigger ends at the target at the latest; else it may lie beyond
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<u8> mode_latched;
    Private<bool> exec_mem, restart, int_done, int_aborted, int_error;
};

extern "C" void MC_QV_MoveAbsoluteTriggStop(MC_QV_MoveAbsoluteTriggStop_typ* instance);

// Moves the axis by a distance, unless the trigger comes first.
struct MC_QV_MoveAdditiveTriggStop_typ {
    In<AxisRef> Axis;
    In<StopTrigger> TriggerInput;
    In<f32> Distance;        // units
    In<f32> Velocity;        // units/s
    In<f32> Acceleration;    // units/s^2
    In<f32> Deceleration;    // units/s^2
    In<f32> TriggerDistance; // units from the trigger to the standstill
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<i32> dist_drv;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<i32> trig_dist_drv;
    Private<StopTrigger> trig_cfg;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<i32> tgt_offset, tgt_in_period;
    Private<Ticket> list_ticket;
    Private<u8> move_no, prev_move_no, reserved;
    In<bool> Execute;
    In<u8> Mode; // 0: the stop after the trigger ends at the target at the latest; else it may lie beyond
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<u8> mode_latched;
    Private<bool> exec_mem, restart, int_done, int_aborted, int_error;
};

extern "C" void MC_QV_MoveAdditiveTriggStop(MC_QV_MoveAdditiveTriggStop_typ* instance);

// Moves the axis at a velocity until the trigger comes.
struct MC_QV_MoveVelocityTriggStop_typ {
    In<AxisRef> Axis;
    In<StopTrigger> TriggerInput;
    In<f32> Velocity;     // units/s, not negative
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    In<MoveDirection> Direction;
    In<f32> TriggerDistance; // units from the trigger to the standstill
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<MoveDirection> dir_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<StopTrigger> trig_cfg;
    Private<u8> step;
    Private<i32> trig_dist_drv;
    Private<Ticket> list_ticket;
    Private<u8> move_no, prev_move_no, reserved;
    In<bool> Execute;
    Out<bool> Done; // the axis stands after the trigger
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, restart, int_done, int_aborted, int_error;
};

extern "C" void MC_QV_MoveVelocityTriggStop(MC_QV_MoveVelocityTriggStop_typ* instance);

} // namespace vrd7
