// The blocks that show what an axis and its drive module hold, initialise drives on the network anew, and switch the
// simulation of a drive.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// What NetworkInit asks for.
enum class NetworkCommand : u16 {
    initAll = 2,    // the basis initialisation of all drives; Axis 0xFFFFFFFF only
    init = 260,     // the network initialisation of the drive; for 0xFFFFFFFF the basis initialisation of all
    restart = 261,  // the drive leaves the basis initialisation and starts anew; a real axis only
};

// Initialises the drive of a real axis on the network anew, or, with Axis 0xFFFFFFFF, all drives, and waits until that
// has ended, for as long as it takes. It does not look at the network: a drive that is away or boots is waited for.
//
// Errors: libraryInitFailed      Axis 0xFFFFFFFF, and the library has no manager object
//         wrongAxisType          a virtual axis
//         invalidInput           a command that is none, or not for this object; the manager refused it
//         driveError             the initialisation ended without success; the axis' error records say why
//         commandNotPossibleNow  a restart of a drive, or while the network, that is initialised already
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
