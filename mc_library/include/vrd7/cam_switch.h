// Cam switches: a digital output of a drive that is set while the position of a master lies within one of a set of
// position windows (cams) and reset outside them. The drive switches the output itself, in every cycle, by function
// blocks of its own that the block claims, wires and keeps up to date; at the end the block switches the output off.
// The master is `Axis`; the drive whose output switches is that of `OutputAxis`, which gets the master's position
// over the network when it is another drive.
//
// An output is a group and a number, as for MC_WriteDigitalOutput (<vrd7/digital_io.h>):
//
//     hardware type   OutputGroup   OutputNumber
//     5 and 6         1             1 to 8
//     12              1             1 to 10
//     any other       2 to 4        1 to 10
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// The cams of MC_DigitalCamSwitch, in master units. The first cam whose end is 0 ends the list.
struct MC_CamSwitch_typ {
    u32 reserved;
    f32 FirstOnPosition[16]; // where each cam begins, within the interval
    f32 LastOnPosition[16];  // where it ends
    // The length over which the cams repeat. One increment of the master or less: the master's period, or, without
    // one, no repetition.
    f32 Interval;
};

// MC_DigitalCamSwitch switches one output over up to 16 cams, gated by a mask. Changed cams go into a spare record of
// the drive's cam switch and take over when the drive has them all, so that the output never sees half a set. When a
// list or a check fails after the drive has begun to switch, the output is switched off before the error shows.
//
// Errors: invalidInput        the drive has no such output, a position is not a number, or a list failed
//         axisChanged         Axis was changed while a list was under way
//         claim errors        the drive has no function blocks left for the cam switch
//         communicationLost   a drive left the network
struct MC_DigitalCamSwitch_typ {
    In<AxisRef> Axis; // the master
    In<MC_CamSwitch_typ> Switches;
    In<AxisRef> OutputAxis;
    In<u8> OutputGroup;
    In<u8> OutputNumber;
    alignas(4) In<u32> OnCompensation; // ms by which the output is set before the cam begins
    In<u32> OffCompensation;           // ms by which it is reset before the cam ends
    In<f32> Hysteresis;                // master units
    In<u32> EnableMask;                // 0 holds the output reset; taken while InOperation
    Out<vrd7::Error> ErrorID;
    alignas(4) Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched; // the output axis
    Private<MC_CamSwitch_typ> switches_latched;
    Private<u8> unit_latched; // the drive's I/O unit of the output
    Private<u8> number_latched;
    alignas(4) Private<u32> on_latched; // ms
    Private<u32> off_latched;           // ms
    Private<f32> hysteresis_latched;    // master units
    Private<u32> mask_latched;
    Private<u8> active_record; // as the drive last reported it
    Private<u8> record_written;
    Private<u8> select_mode;
    Private<Ticket> send_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> deferred;
    Private<u16> camcon_slot;
    Private<u16> logic_slot;
    Private<u16> var_slot;
    Private<u16> ResultPos; // of the active record, in the channel's cyclic data
    Private<u8> group;      // its read slot
    Private<Ticket> master_list_ticket;
    Private<Ticket> list_ticket;
    Private<Ticket> data_ticket;
    Private<u8> send_idx;
    Private<u8> receive_idx;
    Private<u8> step;
    Private<u8> owner_tag;
    Private<Ticket> receive_ticket;
    Private<u8> after; // the step after the switch-off
    In<bool> Enable;
    In<bool> UpdateSwitches;     // a rising edge takes Switches
    In<bool> UpdateTrackOptions; // a rising edge takes OnCompensation, OffCompensation and Hysteresis
    Out<bool> InOperation;
    Out<bool> Busy;
    Out<bool> SwitchesUpdated;     // the drive switches by the new cams; until UpdateSwitches falls
    Out<bool> TrackOptionsUpdated; // until UpdateTrackOptions falls
    Out<bool> Error;
    Private<bool> created;
    Private<bool> int_error;
    Private<bool> int_busy;
    Private<bool> switches_pending; // written, until the drive reports them active
    Private<bool> switches_to_send;
    Private<bool> options_pending;
    Private<bool> update_mem;  // UpdateSwitches, as last seen
    Private<bool> options_mem; // UpdateTrackOptions, as last seen
};

extern "C" void MC_DigitalCamSwitch(MC_DigitalCamSwitch_typ* instance);

} // namespace vrd7
