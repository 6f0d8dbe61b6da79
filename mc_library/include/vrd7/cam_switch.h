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

// One of the five cam sets of MC_QV_DigitalCamSwitch, in master units. The first cam whose end is 0 ends the set.
struct MC_QV_CamSwitchTrack_typ {
    f32 FirstOnPosition[64];
    f32 LastOnPosition[64];
};

// MC_QV_DigitalCamSwitch switches over one of five cam sets (tracks), which the program selects or rewrites while the
// drive switches. The output goes to a digital output, to any parameter of the drive (OutputParID), or to both, each
// enabled by its input; the output state can be read back. Up to eight such blocks on a drive share its function
// blocks. Lists too long for one parameter list are sent in parts. When a list, a check or a command fails after the
// start, the output is switched off before the error shows.
//
// Errors: invalidInput          the drive has no such output, TrackIndex is above 4, a value is not a number, a
//                               track in force was to be rewritten, or a list failed
//         simultaneousCommands  SelectTrack and UpdateTrack rose together
//         zknTypeNotAvailable   eight cam switches run on the output drive already, or its function blocks are taken
//         axisChanged           Axis or OutputAxis was changed
//         communicationLost     a drive left the network
struct MC_QV_DigitalCamSwitch_typ {
    In<AxisRef> Axis;      // the master
    In<f32> Interval;      // master units; as for MC_DigitalCamSwitch
    In<f32> StartPosition; // master units: where the cams begin to count, before the master's period
    In<MC_QV_CamSwitchTrack_typ> Tracks[5];
    In<ParId> MasterParID;             // none: the position of Axis
    alignas(4) In<AxisRef> OutputAxis; // the drive whose output switches; 0: that of Axis
    In<ParId> OutputParID;             // a parameter of that drive that follows the output; none: no such
    In<u8> OutputGroup;                // 0 in either: no digital output
    In<u8> OutputNumber;
    In<f32> OnCompensation;  // s by which the output is set before the cam begins
    In<f32> OffCompensation; // s by which it is reset before the cam ends
    In<f32> FilterTime;      // s, the filter time constant of the switch delays
    In<f32> Hysteresis;      // master units
    In<u8> SwitchMode;       // 0: the drive's switch mode 2, otherwise its mode 18
    In<u8> TrackIndex;       // 0 to 4: the track to select or to rewrite
    Out<vrd7::Error> ErrorID;
    Out<u8> ActiveTrack; // as the drive reports it
    alignas(4) Private<AxisRef> master_copy;
    Private<f32> interval_latched;
    Private<f32> start_latched;
    Private<MC_QV_CamSwitchTrack_typ> tracks_latched[5];
    Private<ParId> master_par_id_latched;
    Private<u8> track_index_latched;
    alignas(4) Private<AxisRef> output_axis_input;
    Private<ParId> output_par_id_latched;
    Private<u8> unit_latched; // the drive's I/O unit of the digital output
    Private<u8> number_latched;
    Private<f32> on_latched;
    Private<f32> off_latched;
    Private<f32> filter_latched;
    Private<f32> hysteresis_latched;
    Private<u8> switch_mode_latched;
    alignas(2) Private<ParId> master_source; // what the CAMCON follows
    Private<bool> read_state_latched;
    Private<bool> par_id_enable_latched;
    Private<bool> output_enable_latched;
    Private<bool> select_mem; // the command inputs, as last seen
    Private<bool> update_mem;
    Private<bool> options_mem;
    Private<bool> values_valid; // the read-back runs
    Private<bool> int_busy;
    Private<bool> select_done;
    Private<bool> update_done;
    Private<bool> options_done;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> deferred;
    Private<u8> output_state;
    Private<u8> active_record;
    Private<u8> owner_tag;
    Private<u8> step;
    Private<u8> after; // the step after the switch-off
    Private<u8> receive_idx;
    Private<u8> send_idx;
    Private<Ticket> data_ticket;
    Private<Ticket> list_ticket;
    Private<Ticket> master_list_ticket;
    Private<Ticket> send_ticket;
    Private<u8> record_group;   // the read slot of the record in force
    Private<u16> record_offset; // of the record in force, in the channel's cyclic data
    Private<u16> bits_offset;   // of the switch bits, the result of the first BIT instance
    Private<u16> bit_slots[3];
    Private<u8> bits_group;
    Private<u8> operands[3]; // this block's, in the BIT instances
    Private<u8> bits_needed;
    Private<u8> switch_bits; // as read back
    Private<u8> select_mode;
    alignas(2) Private<u16> camcon_slot;
    Private<u16> next_cam; // of the track being written, from 0
    Private<u8> track_written;
    Private<u8> user;        // in the channel's cam switch table
    Private<u16> list_count; // lists of the present start or command
    Private<bool> update_pending;
    Private<bool> select_pending;
    Private<bool> options_pending;
    Private<bool> par_id_enable_pending;
    Private<bool> output_enable_pending;
    Private<bool> tracks_pending; // from track_written on: all up to the last at the start, else that one
    Private<bool> network_pending;
    Private<bool> user_held;
    Private<u8> carried; // what the list under way carries
    Private<Ticket> receive_ticket;
    alignas(4) Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched; // the output axis
    In<bool> Enable;
    In<bool> ReadOutputState;
    In<bool> EnableOutputParID;   // the parameter follows the output while TRUE, and is 0 otherwise
    In<bool> EnableDigitalOutput; // likewise the digital output
    In<bool> SelectTrack;         // a rising edge makes TrackIndex the track in force
    In<bool> UpdateTrack;         // a rising edge rewrites track TrackIndex from Tracks; not the one in force
    In<bool> UpdateOptions;       // a rising edge takes the compensations, the filter time and the hysteresis
    Out<bool> InOperation;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> TrackSelected;  // until SelectTrack falls
    Out<bool> TrackUpdated;   // until UpdateTrack falls
    Out<bool> OptionsUpdated; // until UpdateOptions falls
    Out<bool> OutputState;    // while ReadOutputState
};

extern "C" void MC_QV_DigitalCamSwitch(MC_QV_DigitalCamSwitch_typ* instance);

} // namespace vrd7
