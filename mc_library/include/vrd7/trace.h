// The blocks that drive the NC manager's two traces: the network trace of the manager object, and the multi-axis trace
// of ParIDs on several drives at once, with its configuration as an ".mtc" file or data module.
//
// One command of each trace runs at a time: a block that finds another at work on the same trace waits, Busy, until
// that one has ended. Only a stop of the multi-axis trace goes out at once. A save that fails ends with seeErrorRecord,
// and ErrorRecord then holds the NC manager's reason.
//
// Errors of all of them: libraryInitFailed  the library has not obtained the trace's record
#pragma once

#include "shared/multi_ax_trace.h"

#include <vrd7/block.h>

namespace vrd7 {

// Where a trace or a configuration is saved to, or loaded from. A file lies on the file device that Device names, which
// the controller must have (on the host, Controller::addFileDevice makes one). The manager adds the extension to Name,
// for a trace ".bin", ".csv" or ".txt" by Format and for a configuration ".mtc": "positions" becomes "positions.csv",
// and "positions.csv" becomes "positions.csv.csv"; a datedFile has the date and time before the extension.
//
// A text file begins with a line for each traced ParID of each drive, which starts with "%" and names the drive (by its
// first traced axis) and the ParID. Then comes a row for each sample, ended by CR LF, that holds for each of those
// ParIDs in that order a pair: the time of its drive's sample in seconds from the trigger, and the value. Each time and
// each value is followed by a comma (".csv"), or they are separated by tabs (".txt"). The values are the drive's: a
// position is in drive units, and runs on over the axis' period instead of starting again at 0.
struct TraceSaveCfg {
    char Name[34];      // of the data module or the file; only the first 31 characters are passed on
    TraceTarget Type;   // moduleWithGeneratedName is for the multi-axis trace only
    TraceFormat Format; // the network trace takes binary only
    char Device[34];    // the file device; only the first 31 characters are passed on
};

struct NetTraceCfg {
    TraceSaveCfg SaveConfig;
    u32 Reserved; // must be 0
    u32 Spare;
};

struct ParTraceCfg {
    TraceSaveCfg SaveConfig;
    u32 Reserved; // must be 0
    u32 Spare;
    vrd7::TraceConfiguration TraceConfiguration;
};

// The program's record of a configuration that MC_QV_ParTraceConfig saves or loads.
struct ParTraceConfigData {
    u32 Word0; // set to 0 when a load is done
    u32 Word1;
    vrd7::TraceConfiguration TraceConfiguration;
};

enum class NetTraceCommand : u16 {
    on = 258,
    off = 259,
    reset = 320,
    save = 341,
    release = 4416,
    hold = 4437,
};

// Carries one command to the network trace and is done when the trace shows its effect, or when a save has been
// written. The command is not checked by the block.
//
// Errors: invalidInput    Reserved is not 0; the NC manager refused the command
//         seeErrorRecord  the save failed
struct MC_QV_NetTrace_typ {
    In<NetTraceCommand> Command;
    Private<u8> reserved0[2];
    In<NetTraceCfg> Configuration;
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved1[2];
    Out<vrd7::ErrorRecord> ErrorRecord;
    Private<bool> exec_mem;
    Private<Ticket> trace_ticket;
    Private<NetTraceCommand> command_latched;
    Private<NetTraceCfg> config_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<u8> reserved2;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> reserved3[2];
    Private<vrd7::ErrorRecord> int_error_record;
    Private<u8> step;
    Private<u8> reserved4[3];
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_NetTrace(MC_QV_NetTrace_typ* instance);

// While enabled, shows in Status whether the network trace is on (1) or off (0).
//
// Errors: invalidInput  Reserved is not 0
struct MC_QV_ReadNetTraceStatus_typ {
    In<NetTraceCfg> Configuration;
    Out<vrd7::Error> ErrorID;
    Out<u16> Status;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_ReadNetTraceStatus(MC_QV_ReadNetTraceStatus_typ* instance);

enum class ParTraceCommand : u16 {
    start = 260, // with the configuration
    stop = 261,
    save = 341,         // the data of the last trace
    startAndSave = 601, // the data are saved by the trace itself when it ends
};

// Starts the multi-axis trace with the configuration, stops it or saves its data. Every command first acknowledges the
// messages of the trace. A start is done when the drives record; a start-and-save when the data have been saved at the
// end of the trace. Should that trace end without a save, the block stays Busy, but for no other block, until Execute
// falls. A stop is done when no trace records.
//
// Errors: invalidInput           a command that is none, or Reserved not 0; the NC manager refused the command; the
//                                trace did not start, and ErrorRecord says why
//         commandNotPossibleNow  a start while a trace records
//         seeErrorRecord         the save failed
struct MC_QV_ParTrace_typ {
    In<ParTraceCommand> Command;
    Private<u8> reserved0[2];
    In<ParTraceCfg> Configuration;
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved1[2];
    Out<vrd7::ErrorRecord> ErrorRecord;
    Private<bool> exec_mem;
    Private<Ticket> trace_ticket;
    Private<ParTraceCommand> command_latched;
    Private<ParTraceCfg> config_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<u8> reserved2;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> reserved3[2];
    Private<vrd7::ErrorRecord> int_error_record;
    Private<bool> save_seen; // the trace of a start-and-save has recorded, so that its end brings a save or none
    Private<u8> step;
    Private<u8> stops_latched; // the trace record's count of stops when the start went out
    Private<u8> reserved4;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_ParTrace(MC_QV_ParTrace_typ* instance);

// While enabled, shows in Status the state of the multi-axis trace: 0 off, 1 finished, 2 to 19 recording, 20 starting,
// 21 held while the diagnostics service traces.
//
// Errors: invalidInput  Reserved is not 0
struct MC_QV_ReadParTraceStatus_typ {
    In<ParTraceCfg> Configuration;
    Out<vrd7::Error> ErrorID;
    Out<u16> Status;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_QV_ReadParTraceStatus(MC_QV_ReadParTraceStatus_typ* instance);

enum class TraceConfigCommand : u16 {
    load = 276, // into the program's record
    save = 341, // from the program's record, as it stood at the start
};

// Saves the configuration of the program's record as an ".mtc" configuration, or loads one into that record. A load is
// refused while the multi-axis trace records.
//
// Errors: invalidInput           a command that is none; the NC manager refused the command
//         invalidDataAddress     DataAddress is null
//         commandNotPossibleNow  a load while the trace records
//         seeErrorRecord         the save or the load failed
struct MC_QV_ParTraceConfig_typ {
    In<TraceConfigCommand> Command;
    Private<u8> reserved0[2];
    In<Addr32<ParTraceConfigData>> DataAddress;
    In<TraceSaveCfg> SaveConfig;
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved1[2];
    Out<vrd7::ErrorRecord> ErrorRecord;
    Private<bool> exec_mem;
    Private<Ticket> trace_ticket;
    Private<TraceConfigCommand> command_latched;
    Private<Addr32<ParTraceConfigData>> address_latched;
    Private<ParTraceConfigData> data_latched;
    Private<TraceSaveCfg> save_config_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<u8> reserved2;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> reserved3[2];
    Private<vrd7::ErrorRecord> int_error_record;
    Private<u8> step;
    Private<u8> reserved4[3];
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_ParTraceConfig(MC_QV_ParTraceConfig_typ* instance);

} // namespace vrd7
