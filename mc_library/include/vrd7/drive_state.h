// The blocks that show what an axis and its drive module hold, initialise drives on the network anew, and switch the
// simulation of a drive.
#pragma once

#include "shared/hardware_info.h"

#include <vrd7/block.h>

namespace vrd7 {

// What ReadDriveStatus shows of an axis, each 1 or 0.
struct DriveStatusData {
    u8 simulation;   // the drive simulates the axis
    u8 network_init; // the drive's network initialisation is done
    u8 reference_switch;
    u8 positive_hw_limit;
    u8 negative_hw_limit;
    u8 trigger1;
    u8 trigger2;
    u8 enable; // the enable input
    u8 controller_ready;
    u8 controller_on;
    u8 homed; // and not homing just now
    u8 error; // an error or a warning of the axis is unacknowledged
    u8 status_bit18;
    u8 restarted;    // the drive had restarted when the library last initialised the axis
    u8 status_bit26; // as the drive last sent it
};

// While enabled, writes the status of the axis into the program's record in every call, and clears it when Enable
// falls. A new nonzero DriveStatus is taken on the fly.
//
// Errors: invalidDataAddress  DriveStatus is null
struct MC_QV_ReadDriveStatus_typ {
    In<AxisRef> Axis;
    In<Addr32<DriveStatusData>> DriveStatus;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u8> step;
    Private<u8> reserved0;
    Private<vrd7::Error> int_ErrorID;
    Private<Addr32<DriveStatusData>> status_latched;
    In<bool> Enable;
    Out<bool> AxisInitialized; // the network and all parameter groups of the axis are initialised
    Out<bool> Valid;
    Out<bool> Error;
    Private<bool> int_error;
    Private<u8> reserved1[3];
};

extern "C" void MC_QV_ReadDriveStatus(MC_QV_ReadDriveStatus_typ* instance);

// Shows what the NC manager has read of the hardware of the axis' drive. It waits, without looking at the network,
// until the drive's network initialisation has come far enough for that.
//
// Errors: notAvailableOnCan  the drive is on CAN
struct MC_QV_GetHardwareInfo_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Out<vrd7::HardwareInfo> HardwareInfo; // there for as long as Done is
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<u8> reserved0;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_GetHardwareInfo(MC_QV_GetHardwareInfo_typ* instance);

// What Simulation asks of the drive.
enum class SimulationCommand : u16 {
    on = 258,
    off = 259,
    initParameters = 265, // in any state
    init = 512,
    initAndOn = 770,
};

// Switches the drive's simulation of a real axis, or initialises its simulation parameters, and waits until the axis
// shows it. The axis must be Disabled, but for initParameters.
//
// Errors: wrongAxisType  a virtual axis
//         invalidInput   a command that is none
//         wrongState     the axis is not Disabled
//         driveError     the drive did not carry it out; the axis' error records say why
struct MC_QV_Simulation_typ {
    In<AxisRef> Axis;
    In<SimulationCommand> Command;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<u8> reserved;
    Private<SimulationCommand> command_latched;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_Simulation(MC_QV_Simulation_typ* instance);

// What NetworkInit asks for.
enum class NetworkCommand : u16 {
    initAll = 2,   // the basis initialisation of all drives; Axis 0xFFFFFFFF only
    init = 260,    // the network initialisation of the drive; for 0xFFFFFFFF the basis initialisation of all
    restart = 261, // the drive leaves the basis initialisation and starts anew; a real axis only
};

// Initialises the drive of a real axis on the network anew, or, with Axis 0xFFFFFFFF, all drives, and waits until that
// has ended, for as long as it takes. It does not look at the network: a drive that is away or boots is waited for.
//
// Errors: libraryInitFailed      Axis 0xFFFFFFFF, and the library has no manager object
//         wrongAxisType          a virtual axis
//         invalidInput           a command that is none, or not for this object; the manager refused it
//         driveError             the initialisation ended without success; the axis' error records say why
//         commandNotPossibleNow  a restart of a drive, or while the network, that is initialised already
//         wrongState             an initialisation while an axis of the drive, or of any drive for 0xFFFFFFFF, moves
struct MC_QV_NetworkInit_typ {
    In<AxisRef> Axis; // 0xFFFFFFFF for the manager object
    In<NetworkCommand> Command;
    Out<vrd7::Error> ErrorID;
    Private<Addr32<void>> object_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<NetworkCommand> command_latched;
    Private<u8> step;
    Private<u8> reserved;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_NetworkInit(MC_QV_NetworkInit_typ* instance);

} // namespace vrd7
