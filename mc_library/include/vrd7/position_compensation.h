// Compensating the mechanical deviation of an axis' position in the drive.
#pragma once

#include <vrd7/block.h>
#include <vrd7/cam_profile.h>

namespace vrd7 {

// What a run of MC_QV_MechPosDeviationComp has made.
struct MechPosCompensationInfo {
    u16 DataObjectIdentPos; // of the cam data objects that this run has written; 0 for none
    u16 DataObjectIdentNeg;
    f32 MasterStartOffset; // units: where the calculated cams begin
    u8 CamsCalculated;     // 1 when a run with CalculateOnly has ended
    f32 CamMasterPeriod;   // units, of the cam calculated last; only with Periodic
};

// The inputs of a run, as the block takes them when it is enabled.
struct MechPosCompensationInputs {
    u16 Mode;
    u16 PositionSource;
    Addr32<const f32> MasterPositions;
    Addr32<const f32> Deviations;
    u16 NumberOfPoints;
    f32 CompensationTime;
    Addr32<const f32> MasterPositionsPos;
    Addr32<const f32> DeviationsPos;
    u16 NumberOfPointsPos;
    Addr32<const f32> MasterPositionsNeg;
    Addr32<const f32> DeviationsNeg;
    u16 NumberOfPointsNeg;
    u16 ModeOption;
    f32 MaxFlangeChangeSpeed;
    f32 ArresterCompensationTime;
    f32 NoiseLimit;
    f32 InertiaInBacklash;
    f32 Backlash;
    u8 Periodic;
    char DataObjectNamePos[13];
    char DataObjectNameNeg[13];
    f32 MasterStartPosition;
    u8 CalculateOnly;
};

// Switches on the drive's pitch error and backlash compensation of a real axis and keeps it on while Enable is set.
// The deviation is a table of points (master position rising, deviation), one for Mode 3 and 4 and one for each
// direction of motion for Mode 1, 2 and 5, or a constant Backlash. The block calculates a cam of each table, stores it
// as a cam data object when it is named, downloads it into one of the channel's cam table entries 15 to 19, and lets a
// CURVE instance of the drive evaluate it over the chosen position; a Backlash goes to a VAR instance. With
// CalculateOnly it only calculates, and stores what is named. When Enable falls, the block switches the compensation
// off; an error leaves it as it is. One block for the two axes of a drive channel.
//
// Errors: wrongAxisType          a virtual axis
//         instanceAlreadyActive  another block compensates on the channel
//         invalidInput           Mode outside 1..5, PositionSource above 2, a negative Backlash, or one with Mode 3 or
//                                4; a value that is not finite; a name without its terminator; more than 1000
//                                points; CalculateOnly with a cam data object that exists already
//         invalidDataAddress     a table is missing
//         tooFewCamPoints, invalidLastPointPosition, masterNotMonotonic, calculationFailed  from the calculation
//         libraryInitFailed      the NC manager writes no data modules
//         driveError             a data module or a list failed, or the drive reports its compensation failed
//         camDownloadFailed      no entry of 15 to 19 is free or this block's, or the download failed
struct MC_QV_MechPosDeviationComp_typ {
    In<AxisRef> Axis;
    In<u16> Mode;           // the drive's compensation mode, 1 to 5
    In<u16> PositionSource; // the cams run over 0 the set position, 1 the load position, 2 the actual encoder position
    In<Addr32<const f32>> MasterPositions; // units, of Mode 3 and 4
    In<Addr32<const f32>> Deviations;      // units
    In<u16> NumberOfPoints;
    In<f32> CompensationTime;                 // s, in Mode 4
    In<Addr32<const f32>> MasterPositionsPos; // units, of the positive direction in Mode 1, 2 and 5
    In<Addr32<const f32>> DeviationsPos;
    In<u16> NumberOfPointsPos;
    In<Addr32<const f32>> MasterPositionsNeg; // of the negative direction
    In<Addr32<const f32>> DeviationsNeg;
    In<u16> NumberOfPointsNeg;
    In<u16> ModeOption;           // added to Mode 1, 2 and 5; with a Backlash nonzero: it is the positive arrester's
    In<f32> MaxFlangeChangeSpeed; // units/s, in Mode 1 and 5
    In<f32> ArresterCompensationTime; // s, in Mode 2 and 5
    In<f32> NoiseLimit;               // in Mode 2 and 5
    In<f32> InertiaInBacklash;        // in Mode 2
    In<f32> Backlash;                 // units; 0: the tables
    In<u8> Periodic;                  // 1: the cams repeat over the axis period
    In<char> DataObjectNamePos[13];   // of the positive or single cam, at most 10 characters; empty: from memory
    In<char> DataObjectNameNeg[13];   // likewise
    In<f32> MasterStartPosition;      // units, where a cam data object that exists already begins
    In<u8> CalculateOnly;
    Out<vrd7::Error> ErrorID;
    Out<MechPosCompensationInfo> CompensationInfo;
    Private<AxisRef> axis_latched;
    Private<bool> int_active, int_busy, int_error;
    Private<Ticket> request_ticket;  // the data-module request, and the cam work area
    Private<Ticket> download_ticket; // the axis' transfer record
    Private<Ticket> list_ticket, data_ticket;
    Private<Ticket> channel_ticket; // the channel's one compensation
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> pending_error; // to show once the NC manager has answered
    Private<MechPosCompensationInputs> inputs;
    Private<MechPosCompensationInfo> int_info;
    Private<u8> step;
    Private<u8> cams_left; // to prepare: 2, then 1
    Private<bool> constant_backlash;
    Private<bool> status_read; // the cyclic read of the drive's status is set up
    Private<u16> status_off;
    Private<u8> status_group;
    Private<u8> renewal_mark; // the status read after it is the drive's answer to the last list
    Private<bool> renewed;
    Private<ParId> source_par_id; // the drive's actual encoder position
    Private<u16> curve_slot, var_slot;
    Private<i32> master_offset; // drive units
    Private<u16> cam_table_id_pos, cam_table_id_neg;
    Private<u16> point_count; // of the cam in hand
    Private<Addr32<const f32>> masters, deviations;
    Private<char> object_name[13];        // of the cam in hand
    Private<char> cam_table_name[8];      // of the cam in hand, which its cam table entry keeps
    Private<f32> converted_masters[1000]; // drive units, from 0
    Private<f32> converted_deviations[1000];
    Private<CamProfileData> profile;
    In<bool> Enable;
    Out<bool> Active;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_MechPosDeviationComp(MC_QV_MechPosDeviationComp_typ* instance);

} // namespace vrd7
