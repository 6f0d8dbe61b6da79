// The blocks that load a cam profile into the cam table of a drive channel, which its real and its virtual axis share.
// A coupling then names the entry by its CamTableID. A drive that restarts has lost its table.
#pragma once

#include <vrd7/block.h>
#include <vrd7/cam_profile.h>

namespace vrd7 {

// Downloads a cam data object into the first of the entries 1 to 14 that is empty, or that holds the same object with
// the same Periodic.
//
// Errors: noCamName          the name is empty or has more than 10 characters
//         camDownloadFailed  no entry is left, or the transfer failed; the axis' error records then say why
struct MC_CamTableSelect_typ {
    In<AxisRef> Master; // not used
    In<AxisRef> Slave;
    In<char[13]> CamTable; // the name of the cam data object, at most 10 characters
    Out<vrd7::Error> ErrorID;
    Out<u8> CamTableID; // the entry, while Done is set
    Private<AxisRef> master_copy;
    Private<AxisRef> axis_latched;
    Private<char[13]> name;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> transfer_ticket;
    In<bool> Execute;
    In<bool> Periodic; // MC_CamIn repeats the cam; otherwise it runs one pass
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> periodic;
    Private<bool> int_error;
};

extern "C" void MC_CamTableSelect(MC_CamTableSelect_typ* instance);

// Downloads a cam data object into a given entry.
//
// Errors: noCamName               the name is empty or has more than 10 characters
//         invalidDataObjectIndex  there is no such entry
//         camDownloadFailed       the transfer failed; the axis' error records say why
struct MC_QV_DownloadCamProfileObj_typ {
    In<AxisRef> Axis;
    In<char[13]> DataObjectName; // at most 10 characters
    In<u16> CamTableID;          // 1 to 20
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<char[13]> name;
    Private<Ticket> transfer_ticket;
    Private<u16> cam_table_id;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    In<bool> Periodic; // MC_CamIn repeats the cam; otherwise it runs one pass
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
    Private<bool> periodic;
};

extern "C" void MC_QV_DownloadCamProfileObj(MC_QV_DownloadCamProfileObj_typ* instance);

// Downloads a profile from the program's memory into a given entry.
//
// Errors: invalidDataAddress         DataAddress is null
//         invalidDataObjectIndex     there is no such entry
//         invalidCamPolynomialCount  the profile does not have 1 to 64 polynomials
//         camDownloadFailed          the transfer failed; the axis' error records say why
struct MC_QV_DownloadCamProfileData_typ {
    In<AxisRef> Axis;
    In<Addr32<const CamProfileData>> DataAddress; // the profile must not change while the block is busy
    In<u16> CamTableID;                           // 1 to 20; bit 15 is ignored
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<Addr32<const CamProfileData>> profile;
    Private<u16> cam_table_id;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> transfer_ticket;
    In<bool> Execute;
    In<bool> Periodic; // MC_CamIn repeats the cam; otherwise it runs one pass
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
    Private<bool> periodic;
};

extern "C" void MC_QV_DownloadCamProfileData(MC_QV_DownloadCamProfileData_typ* instance);

} // namespace vrd7
