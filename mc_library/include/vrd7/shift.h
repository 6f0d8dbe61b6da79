// Shifts of a running coupling of the cam automat. A phase shift moves the master position that the automat sees, an
// offset shift the slave position that it puts out. A profile generator in the slave's drive makes the shift, and the
// automat adds its output. An axis has one generator of each kind, and one block at a time drives it: the other blocks
// of that kind fail with phaseShiftInUse or offsetShiftInUse while it is enabled.
//
// Master values are in the units of the coupling's master, or of its parameter when the coupling follows one.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// ShiftMode: the low byte is the profile, the high byte where a profile over a master takes it from.
inline constexpr u16 shiftInTime = 1;                 // to the target, under Velocity and Acceleration
inline constexpr u16 shiftOverMaster = 2;             // the same, at the largest speed of the master
inline constexpr u16 shiftOverDistance = 3;           // over ProfileDistance of the master
inline constexpr u16 shiftAtVelocity = 4;             // at Velocity while RunVelocity is TRUE
inline constexpr u16 shiftOverCouplingMaster = 0x100; // with 2 or 3: over the coupling's master, not over the slave

// ShiftType: the bits of how ShiftValue counts.
inline constexpr u16 shiftRelative = 1; // added to the last target, not the new target itself
inline constexpr u16 shiftKept = 2;     // the shift stays when the coupling ends or starts anew

// MC_QV_Phasing shifts the master position that the automat of the axis sees, MC_QV_Offset the slave position that it
// puts out. While enabled, a rising edge of StartShift gives the generator its target. Valid shows while the axis is
// coupled, ShiftDone once the target has been reached. When the coupling ends, a shift that is not kept goes back to 0;
// Enable falling stops the generator where it is.
//
// Errors: invalidInput              ShiftType above 3, a ShiftMode that the block does not take, a value out of range,
//                                   or the coupling's master is no valid axis when its units are needed
//         invalidCouplingMaster     a profile over the coupling master needs its speed, and it is no valid axis
//         phaseShiftInUse           (MC_QV_Phasing) another block shifts the phase of the axis
//         offsetShiftInUse          (MC_QV_Offset) another block shifts its offset
//         inputChangedWhileEnabled  ShiftParID, ShiftMode or ShiftType changed
// An error after the start shows once the generator has been stopped.
struct MC_QV_Shift_typ {
    In<AxisRef> Axis;
    In<f32> ShiftValue;        // master units for a phase shift, units of the axis for an offset
    In<f32> Velocity;          // units/s: the largest speed of the shift; signed, the speed of shiftAtVelocity
    In<f32> Acceleration;      // units/s^2
    In<f32> ProfileDistance;   // master units, for shiftOverDistance
    In<u16> ShiftMode;         // MC_QV_Offset: 1 to 4, 258, 259; MC_QV_Phasing: 1 to 4, always over the coupling master
    In<u16> ShiftType;         // shiftRelative | shiftKept
    In<ParId> ShiftParID;      // none: the target comes from ShiftValue; else the drive parameter that gives it
    In<f32> MasterMaxVelocity; // master units/s; 0.5 or less: the master's own largest or present speed
    Out<vrd7::Error> ErrorID;
    Out<f32> ActualShift; // the generator's output, in the units of ShiftValue or of ShiftParID; 0 while not Valid
    Private<AxisRef> axis_latched;
    Private<i32> target;       // drive units
    Private<f32> velocity;     // as latched, units/s
    Private<f32> acceleration; // units/s^2
    // Drive units of the profile's master, as last sent; until the first profile that carries it, ProfileDistance
    // truncated.
    Private<i32> profile_distance;
    Private<u16> profile_mode;
    Private<u16> profile_base; // 0 or shiftOverCouplingMaster
    Private<u16> shift_type;
    Private<ParId> shift_par_id;
    // MasterMaxVelocity in drive units/s of the profile's master, as the last profile over that master took it; until
    // the first such profile, in units/s as given.
    Private<f32> master_max_speed;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> kept_error; // shows once the generator has been stopped
    Private<u16> seen_state;         // the axis' state when it was last seen coupled
    Private<u8> step_after;          // when the list has been answered
    Private<u8> step;
    Private<Ticket> data_ticket;
    Private<Ticket> list_ticket;
    Private<u32> units;     // drive units per unit of ShiftValue
    Private<f32> half_unit; // 0.5 / units
    Private<u16> var_slot;
    Private<u16> generator_slot;
    Private<u8> started; // 0 not yet given its profile, 1 given it, 2 a new target has gone out
    Private<u16> status_off;
    Private<u8> status_group, status_index;
    Private<u16> output_off;
    Private<u8> output_group, output_index;
    Private<Ticket> shift_ticket;
    In<bool> Enable;
    In<bool> StartShift;  // a rising edge gives a new target
    In<bool> RunVelocity; // shiftAtVelocity: runs at Velocity while TRUE
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> ShiftDone;    // the generator stands at its target
    Out<bool> ShiftStarted; // the drive has the target of the last edge of StartShift
    Private<bool> shift_latch, velocity_latch;
    Private<bool> int_valid, int_busy, int_error, int_shift_done, int_shift_started;
    Private<bool> command_pending; // ShiftStarted is due when the list of the target is done
};

using MC_QV_Phasing_typ = MC_QV_Shift_typ;
using MC_QV_Offset_typ = MC_QV_Shift_typ;

extern "C" void MC_QV_Phasing(MC_QV_Phasing_typ* instance);
extern "C" void MC_QV_Offset(MC_QV_Offset_typ* instance);

// ShiftMode of MC_QV_OffsetZone: where the zone lies.
inline constexpr u16 zoneOnAxis = 0;               // on the automat position of the axis itself
inline constexpr u16 zoneOnCouplingMaster = 0x100; // on the position of the coupling's master

// Shifts the offset of a coupled axis, as MC_QV_Offset does, but only while the master is within a zone of its
// interval: the generator runs to its target while the profile's master is between ZoneStart and ZoneEnd, and rests
// elsewhere. A zone whose start lies behind its end runs over the end of the interval.
//
// Errors: invalidInput           ShiftType above 3, a ShiftMode other than 0 and 256, a zone that begins beyond the
//                                interval or is longer than it, a value out of range, or the coupling's master is no
//                                valid axis when its units are needed
//         invalidCouplingMaster  the master speed must be taken from the coupling's master, which is no valid axis
//         offsetShiftInUse       another block shifts the offset of the axis
//         inputChangedWhileEnabled  ShiftParID, ShiftMode or ShiftType changed
// An error after the start shows once the generator has been stopped.
struct MC_QV_OffsetZone_typ {
    In<AxisRef> Axis;
    In<f32> ShiftValue;   // units of the axis
    In<f32> Velocity;     // units/s, the largest speed of the shift
    In<f32> Acceleration; // units/s^2
    In<f32> ZoneStart;    // within the interval, in units of the profile's master
    In<f32> ZoneEnd;
    In<ParId> ShiftParID;      // none: the target comes from ShiftValue; else the drive parameter that gives it
    In<f32> MasterMaxVelocity; // units/s of the profile's master; 0.5 or less: its own largest or present speed
    In<f32> ZoneInterval;      // units of the profile's master; 0: its period
    In<u16> ShiftMode;         // zoneOnAxis or zoneOnCouplingMaster
    In<u16> ShiftType;         // shiftRelative | shiftKept
    Out<vrd7::Error> ErrorID;
    Out<f32> ActualShift; // the generator's output, in units of the axis; 0 while not Valid
    Private<AxisRef> axis_latched;
    Private<i32> target;       // drive units
    Private<f32> velocity;     // drive units/s, or as given with a ShiftParID
    Private<f32> acceleration; // drive units/s^2, likewise
    Private<f32> zone_start;   // drive units of the profile's master, as last sent
    Private<f32> zone_end;
    Private<ParId> shift_par_id;
    Private<f32> master_max_speed; // units/s of the profile's master
    Private<f32> zone_interval;    // units of the profile's master
    Private<u16> profile_base;     // zoneOnAxis or zoneOnCouplingMaster
    Private<u16> shift_type;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> kept_error; // shows once the generator has been stopped
    Private<u16> seen_state;         // the axis' state when it was last seen coupled
    Private<u16> var_slot;
    Private<u16> generator_slot;
    Private<u32> units;            // drive units per unit of the axis
    Private<f32> half_unit;        // 0.5 / units
    Private<u32> master_units;     // drive units per unit of the profile's master
    Private<f32> master_half_unit; // 0.5 / master_units
    Private<u8> step_after;        // when the list has been answered
    Private<u8> step;
    Private<Ticket> data_ticket;
    Private<Ticket> list_ticket;
    Private<Ticket> shift_ticket;
    Private<u8> started; // 0 not yet given its profile, 1 given it, 2 a new target has gone out
    Private<u16> status_off;
    Private<u8> status_group, status_index;
    Private<u16> output_off;
    Private<u8> output_group, output_index;
    In<bool> Enable;
    In<bool> StartShift; // a rising edge gives a new target
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> ShiftDone;    // the generator stands at its target
    Out<bool> ShiftStarted; // the drive has the target of the last edge of StartShift
    Private<bool> shift_latch;
    Private<bool> int_valid, int_busy, int_error, int_shift_done, int_shift_started;
    Private<bool> command_pending; // ShiftStarted is due when the list of the target is done
};

extern "C" void MC_QV_OffsetZone(MC_QV_OffsetZone_typ* instance);

// Lets the offset of a coupled axis grow at a velocity: the generator runs at the speed that Velocity gives, which the
// block writes into the cyclic frame in every call, or at that of the drive parameter VelocityParID. With a trigger
// ParID the drive chooses the speed itself: +speed while the first trigger value is above 0, -speed while the second
// is, and none while neither or both are; a trigger of none stands for 0. Valid shows while the axis is coupled,
// InVelocity once the offset grows at the speed. Enable falling stops the generator where it is.
//
// Errors: offsetShiftInUse          another block shifts the offset of the axis
//         inputChangedWhileEnabled  VelocityParID changed
//         invalidInput              the drive refused a list
// and those of the drive's function blocks and of the cyclic frame. An error after the start shows once the generator
// has been stopped.
struct MC_QV_OffsetVelocity_typ {
    In<AxisRef> Axis;
    In<f32> Velocity;     // units/s, signed
    In<f32> Acceleration; // units/s^2
    In<ParId> VelocityParID;
    In<ParId> TriggerParID1, TriggerParID2;
    Out<vrd7::Error> ErrorID;
    Out<f32> ActualShift; // the offset; 0 while not Valid
    Private<AxisRef> axis_latched;
    Private<f32> velocity, acceleration; // drive units
    Private<ParId> velocity_par_id, trigger1, trigger2;
    Private<bool> int_valid, int_busy, int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> kept_error; // shows once the generator has been stopped
    Private<Ticket> list_ticket, data_ticket;
    Private<u16> var_slot, generator_slot, mux_slot, bit_slot, cmp_slot, arith_slot;
    Private<u8> step, step_after;
    Private<u16> seen_state; // the axis' state when it was last seen coupled
    Private<u8> started;     // 0 not yet started, 1 started
    Private<Ticket> shift_ticket;
    Private<bool> int_in_velocity;
    Private<u16> status_off;
    Private<u8> status_group, status_index;
    Private<u16> output_off;
    Private<u8> output_group, output_index;
    Private<u8> settle_mark;
    Private<u8> write_slot;
    Private<bool> write_ready;  // the write slot has been set up since Enable rose
    Private<f32> last_velocity; // drive units/s, as written last
    Private<bool> settling;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> InVelocity;
};

extern "C" void MC_QV_OffsetVelocity(MC_QV_OffsetVelocity_typ* instance);

} // namespace vrd7
