// The blocks that hand whole sets of drive parameters over: lists, tables and sequences. Why the NC manager or the
// drive refused a set is in the axis' error records. Unlike other blocks, these show no Done when Execute has fallen
// before the end.
#pragma once

#include "shared/par_list.h"
#include "shared/transfer_records.h"

#include <vrd7/block.h>

namespace vrd7 {

// Writes a parameter list to the drive. The program sets `length`, `entries`, `format`, `flags` and `held_back` of the
// header, and keeps it and the entries until the block has ended.
//
// Errors: invalidDataAddress  no header
//         parListInitFailed   the list failed, or a stop refused its movement
struct MC_QV_InitParList_typ {
    In<AxisRef> Axis;
    In<Addr32<const ParListHeader>> DataAddress;
    Out<vrd7::Error> ErrorID;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<AxisRef> axis_latched;
    Private<Addr32<const ParListHeader>> data_latched;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitParList(MC_QV_InitParList_typ* instance);

// Reads the parameters of a list from the drive into its entries.
//
// Errors: invalidDataAddress  no header
//         invalidInput        a value could not be read
using MC_QV_ReadParList_typ = MC_QV_InitParList_typ;

extern "C" void MC_QV_ReadParList(MC_QV_ReadParList_typ* instance);

// Writes the parameters of a parameter table module to the drive.
//
// Errors: noDataObjectName, parTableDownloadFailed
struct MC_QV_InitParTabObj_typ {
    In<AxisRef> Axis;
    In<char[13]> DataObjectName;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<char[13]> name_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> transfer_ticket;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitParTabObj(MC_QV_InitParTabObj_typ* instance);

// Stores a parameter sequence in one of the ten places of the drive channel. The program sets `length`, `data`,
// `element_format` and `index` (1 to 10) of the record, and keeps it and the elements until the block has ended.
//
// Errors: invalidDataAddress  no record
//         invalidDataObjectIndex, parSequenceDownloadFailed
struct MC_QV_DownloadParSequ_typ {
    In<AxisRef> Axis;
    In<Addr32<const datbl_user>> DataAddress;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<Addr32<const datbl_user>> data_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> transfer_ticket;
    Private<u8[9]> reserved;
    Private<u8> sequence_idx; // from 0
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_DownloadParSequ(MC_QV_DownloadParSequ_typ* instance);

// Makes the drive write the parameters of the stored sequence that `index` of the record names. Done when it has.
//
// Errors: invalidDataAddress      no record
//         invalidDataObjectIndex  neither axis of the drive channel has downloaded a sequence of that index
//         parSequenceInitFailed
struct MC_QV_InitParSequ_typ {
    In<AxisRef> Axis;
    In<Addr32<const datbl_user>> DataAddress;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<Addr32<const datbl_user>> data_latched;
    Private<u8[8]> reserved0;
    Private<vrd7::Error> int_ErrorID;
    Private<u8[6]> reserved1;
    Private<u8> sequence_idx; // from 0
    Private<u8[3]> reserved2;
    Private<u8> step;
    Private<Ticket> transfer_ticket;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitParSequ(MC_QV_InitParSequ_typ* instance);

} // namespace vrd7
