// The blocks that evaluate a cam profile on the controller. They need no drive and end in the call that starts them.
// Done or Error still shows in the first call after Execute has fallen; the position is 0 by then.
//
// Both take the profile from the cam data object DataObjectName or, when that is empty, from DataAddress. The factors
// stretch it as they do in a coupling. The profile is in drive units (cam_profile.h); Master and Slave only lend their
// user units: without one, that side's positions are in drive units.
//
// Errors: noCamName               there is no such cam data object, as for any name longer than 10 characters
//         invalidDataAddress      neither a name nor an address
//         invalidPolynomialCount  the profile does not have 1 to 64 polynomials, or the object is too short for them
//         invalidInput            MasterFactor is 0, the master position lies outside the period, or the profile does
//                                 not end at its master period or gives no finite slave position
#pragma once

#include <vrd7/block.h>
#include <vrd7/cam_profile.h>

namespace vrd7 {

// Gives the slave position that belongs to a master position.
struct MC_QV_GetCamSlavePosition_typ {
    In<AxisRef> Master;
    In<AxisRef> Slave;
    In<char[13]> DataObjectName; // at most 10 characters; empty for DataAddress
    In<Addr32<const CamProfileData>> DataAddress;
    In<f32> MasterPosition; // units of Master, from 0 to MasterFactor times the cam's period
    In<u32> MasterFactor;   // stretches the cam's master positions; not 0
    In<i32> SlaveFactor;    // stretches its slave positions; negative to mirror them
    Out<vrd7::Error> ErrorID;
    Out<f32> SlavePosition; // units of Slave, while Done
    Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<Addr32<const CamProfileData>> profile;
    Private<f32> master_position;
    Private<u32> master_factor;
    Private<i32> slave_factor;
    Private<bool> int_done;
    Private<u8> reserved;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<f32> result;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_GetCamSlavePosition(MC_QV_GetCamSlavePosition_typ* instance);

// Gives the last master position, from MasterStartPosition on, before the slave passes SlavePosition. It goes there in
// steps of one drive unit within one call, so start near the answer when the period is long.
//
// Errors: invalidInput           also: SlaveFactor is 0 and SlavePosition is not
//         camValueNotCalculable  the slave does not pass the position before the period ends, or before 2^24 drive
//         units
struct MC_QV_GetCamMasterPosition_typ {
    In<AxisRef> Master;
    In<AxisRef> Slave;
    In<char[13]> DataObjectName; // at most 10 characters; empty for DataAddress
    In<Addr32<const CamProfileData>> DataAddress;
    In<f32> MasterStartPosition; // units of Master, from 0 to MasterFactor times the cam's period
    In<f32> SlavePosition;       // units of Slave
    In<u32> MasterFactor;        // as for MC_QV_GetCamSlavePosition
    In<i32> SlaveFactor;
    Out<vrd7::Error> ErrorID;
    Out<f32> MasterPosition; // units of Master, while Done
    Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<Addr32<const CamProfileData>> profile;
    Private<f32> master_position;
    Private<f32> slave_position;
    Private<u32> master_factor;
    Private<i32> slave_factor;
    Private<bool> int_done;
    Private<u8> reserved;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<f32> result;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_GetCamMasterPosition(MC_QV_GetCamMasterPosition_typ* instance);

} // namespace vrd7
