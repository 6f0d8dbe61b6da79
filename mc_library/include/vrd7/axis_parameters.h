// The blocks that read and write an axis' parameters by their PLCopen numbers, that have the drive take the parameter
// groups of the axis record anew, save them into an init-parameter module or load them from one, and the block that
// stores a cam profile as a data module.
//
// PLCopen parameters, in user units unless said otherwise; "drive" marks those that a write sends to the drive:
//      1 commanded position            2 positive SW end position (drive)   3 negative SW end position (drive)
//      4, 5 SW end positions enabled   6 lag monitoring enabled (BOOL, real axes only)
//      7 lag error for a stop (drive)  8 maximum velocity of the system     9 maximum velocity, both directions (drive)
//     10 actual velocity              11 commanded velocity, with the override
//     12 maximum acceleration of the system, 13 maximum acceleration, both directions (drive)
//     14 maximum deceleration of the system, 15 maximum deceleration, both directions (drive)
//     16 jerk (drive, as the jolt time in which the acceleration of 13 is reached)
//   1000 velocity override in 1/10000, 0 to 20000       1001 to 1006 basis-movement speed, acceleration and
//        deceleration: 1001 speed +, 1002 speed -, 1003 acceleration +, 1004 deceleration +, 1005 acceleration -,
//        1006 deceleration - (drive)
//   1007 units of the axis, 1008 its period in drive units (0: none)
//   1009 within this distance of its target an unwrapped move on an axis with a period goes straight there
//   1010, 1011 the two options of the cyclic set-value moves: 0, 1, 2 or 4
//   1012 what limits a deceleration: 1 the limits, 2 the basis movement, 255 by the kind of axis
//   1013 the drive's stop configuration that MC_Stop uses: 0 to 3, or 255 for none
//   1014 SW end positions ignored, as drive bits 0 to 3 (drive); odd on an axis with a period
//   1015 the drive's maximum acceleration torque, read from the drive once per enabling
//   1016 half the encoder range (real axes only)
//   1017 the drive's network cycle time in µs, 1018 its period of cyclic data in µs (not on CAN; not valid before
//        the drive is on the network)
//   1019 units and 1020 period of the axis configuration
#pragma once

#include "shared/err_rec.h"
#include "shared/errors.h"

#include <vrd7/block.h>
#include <vrd7/cam_profile.h>

namespace vrd7 {

// Reads a REAL parameter in every call while Enabled, by the number that stands in the input at the time.
//
// Errors: invalidParameterNumber  no such REAL parameter, or not on this kind of axis
//         driveError              the drive did not answer the read of 1015
struct MC_ReadParameter_typ {
    In<AxisRef> Axis;
    In<i16> ParameterNumber;
    Out<vrd7::Error> ErrorID;
    Out<f32> Value; // 0 while not Valid
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> list_ticket;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_ReadParameter(MC_ReadParameter_typ* instance);

// Writes a REAL parameter. Done once the drive has the value, or at once for those that only the library keeps; the
// reads show the value from then on.
//
// Errors: invalidParameterNumber  no such parameter, not writable, or not on this kind of axis
//         invalidParameterValue   out of range, or the drive refused the value
//         invalidInput            a position beyond 32 bits of drive units
struct MC_WriteParameter_typ {
    In<AxisRef> Axis;
    In<i16> ParameterNumber;
    In<f32> Value;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<i16> number_latched;
    Private<f32> value_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> list_ticket;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_WriteParameter(MC_WriteParameter_typ* instance);

// Reads a BOOL parameter (4 to 6) in every call while Enabled.
//
// Errors: invalidParameterNumber  no such BOOL parameter, or a virtual axis
struct MC_ReadBoolParameter_typ {
    In<AxisRef> Axis;
    In<i16> ParameterNumber;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> Value; // FALSE while not Valid
    Private<bool> int_error;
};

extern "C" void MC_ReadBoolParameter(MC_ReadBoolParameter_typ* instance);

// No BOOL parameter is writable: once the axis is initialised, every request ends with invalidParameterNumber, which
// goes into the network trace but not into the axis' error records.
struct MC_WriteBoolParameter_typ {
    In<AxisRef> Axis;
    In<i16> ParameterNumber;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<i16> number_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    In<bool> Value;
    Out<bool> Done; // never set
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_WriteBoolParameter(MC_WriteBoolParameter_typ* instance);

// Has the drive take all parameter groups of the axis record, while the axis is disabled (a virtual axis at
// standstill). Afterwards the PLCopen parameters and the moves go by what the drive now holds.
//
// Errors: wrongState        the axis is not disabled
//         globalInitFailed  a group failed; the reason is in the axis' error records
struct MC_QV_InitAxisPar_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<Addr32<const u8>> done_address; // the byte by which the manager says that the work is done
    Private<Addr32<const u8>> error_address;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitAxisPar(MC_QV_InitAxisPar_typ* instance);

// Has the drive take one parameter group of the axis record. `Subject`, and what the axis must be doing:
//      2 limits               no movement
//      4 all groups           controller off, no movement
//    102 digital inputs       controller off, no movement, real axis
//    103 encoder interface    controller off, no movement, real axis
//    105 controller           real axis
//    106 homing               real axis, no homing
//    130 basis movements
//    137 trigger stop         real axis
//    261 stop configuration   controller off, no movement
//
// Errors: invalidSubject, wrongState, wrongAxisType
//         dataInitFailed  the group failed; the reason is in the axis' error records
struct MC_QV_InitAxisSubjectPar_typ {
    In<AxisRef> Axis;
    In<u16> Subject;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u16> subject_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<Addr32<const u8>> done_address;
    Private<Addr32<const u8>> error_address;
    Private<u32> check_flags; // what the axis must be doing for the group
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitAxisSubjectPar(MC_QV_InitAxisSubjectPar_typ* instance);

// Loads the parameter groups of the axis record from the init-parameter module of that name, at most 12 characters.
// It does not send them: MC_QV_InitAxisPar does.
//
// Errors: noDataObjectName, initParLoadFailed
struct MC_QV_LoadAxisPar_typ {
    In<AxisRef> Axis;
    In<char[13]> DataObjectName;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<char[13]> name_latched;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<Addr32<const u8>> done_address;
    Private<Addr32<const u8>> error_address;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_LoadAxisPar(MC_QV_LoadAxisPar_typ* instance);

// Saves the parameter groups of the axis record into an init-parameter module of that name.
//
// Errors: noDataObjectName, initParSaveFailed
struct MC_QV_SaveAxisPar_typ {
    In<AxisRef> Axis;
    In<char[13]> DataObjectName;
    Out<vrd7::Error> ErrorID;
    Out<u32> DataObjectIdent; // of the saved module, while Done
    Private<AxisRef> axis_latched;
    Private<char[13]> name_latched;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<Addr32<const u8>> done_address;
    Private<Addr32<const u8>> error_address;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_SaveAxisPar(MC_QV_SaveAxisPar_typ* instance);

// Stores a cam profile of 1 to 64 sections as a cam data module of that name, which a cam download can name. The
// version, below 10000, is written with its decimal digits as hexadecimal ones (1234 as 0x1234).
//
// Errors: libraryInitFailed   the manager offers no data-module requests
//         invalidDataAddress  no profile
//         invalidInput        a version of 10000 or more, or a profile without 1 to 64 sections
//         seeErrorRecord      the manager could not store the module; ErrorRecord says why, such as
//                             dataModuleNameInvalid for a name that no module can have
struct MC_QV_SaveCamProfileObj_typ {
    In<char[16]> DataObjectName; // at most 10 characters, letters, digits, "_" or "$"
    In<Addr32<const CamProfileData>> DataAddress;
    In<u16> Version;
    Out<vrd7::Error> ErrorID;
    Out<vrd7::ErrorRecord> ErrorRecord;
    Out<u32> DataObjectIdent;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<u16> version_latched;
    Private<char[16]> name_latched;
    Private<Addr32<const CamProfileData>> data_latched;
    Private<u32> data_length; // in bytes
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::ErrorRecord> int_error_record;
    Private<u32> int_ident;
    Private<u8> step;
    Private<Ticket> request_ticket;
    Private<u16> version_hex;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_SaveCamProfileObj(MC_QV_SaveCamProfileObj_typ* instance);

} // namespace vrd7
