// The blocks that watch, explain and acknowledge the error records of axes and of the manager object, and the one that
// has a drive react as for an error of a command.
//
// Texts. The manager explains a record, the drive's own numbers too, with the texts of an error-text module or with its
// built-in English ones, which go by the name "$$XtvEtxEn". MC_QV_ReadAxisError takes the built-in texts when its name
// is empty; MC_QV_GetErrorText needs a name, and so does MC_ReadAxisError (axis_status.h), which takes the axis' own
// when its input is empty: the one in the axis record's `message.text_module` when the library set the axis up. The
// manager reads the error-text modules when it starts. A program on the host installs one before that:
// `controller.install(buildModuleImage(errorTextModuleOf({.name = "Texts"})))` (host/project/error_text_module.h)
// makes one with the English texts and the translations that it is given.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// How a text is to be made: the buffer for it, its lines and the module whose texts to take.
struct TextConfig {
    u16 Format;     // bit 0: terminate each line; bit 1: wrap at blanks
    u16 LineLength; // in characters
    u16 DataLength; // of the buffer, in bytes
    u16 reserved;
    Addr32<char> DataAddress;
    char DataObjectName[16]; // the error-text module, at most 11 characters; empty for the built-in texts
};

enum class ReadErrorMode : u16 {
    show = 0,
    text = 1,           // has the manager explain each record shown into the buffer
    acknowledgeAll = 2, // an acknowledge takes away every record, one a call
    textAcknowledgeAll = 3,
};

// Shows the counters and the oldest unacknowledged record of an axis or, with Axis 0xFFFFFFFF, of the manager object,
// and in text mode its explanation. A rising edge of Acknowledge takes the record away. The program may give another
// buffer while the block works: DataAddress and DataLength are taken together. The buffer is cleared when the next
// record is due and when Enable falls.
//
// Errors: libraryInitFailed    Axis 0xFFFFFFFF, and the library has no manager object
//         invalidInput         a Mode that is none, LineLength 0 or a Format above 3; the manager refused the request
//         invalidDataAddress   text mode without a buffer, or the manager found none
//         dataLengthTooSmall   text mode with a length of 0, or too small a buffer for the text
//         errorTextFailed      there is no text; the buffer says why
struct MC_QV_ReadAxisError_typ {
    In<AxisRef> Axis; // or 0xFFFFFFFF
    In<ReadErrorMode> Mode;
    Private<u16> reserved0;
    In<vrd7::TextConfig> TextConfig;
    Out<vrd7::Error> ErrorID;
    Private<u16> reserved1;
    Out<vrd7::ErrorRecord> ErrorRecord; // the record shown
    Out<u16> LibraryMessageCount;       // the unacknowledged records of each kind
    Out<u16> ErrorCount;
    Out<u16> WarningCount;
    Private<u16> reserved2;
    Private<Addr32<void>> object_latched;
    Private<bool> int_valid;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<u8> reserved3;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> step;
    Private<Addr32<msg_text_req>> message;
    Private<ReadErrorMode> mode_latched;
    Private<bool> ack_mem;
    Private<bool> int_error_available;
    Private<bool> acknowledging_all;
    Private<u8> reserved4[3];
    Private<vrd7::TextConfig> config_latched; // its buffer is the one that this run has given the manager
    Private<vrd7::ErrorRecord> int_error_record;
    In<bool> Enable;
    In<bool> Acknowledge;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> ErrorAvailable; // a record is shown and waits to be acknowledged
    Private<u8> reserved5[2];
};

extern "C" void MC_QV_ReadAxisError(MC_QV_ReadAxisError_typ* instance);

// Says which kinds of unacknowledged record an axis has, and whether it is in ErrorStop; with Axis 0xFFFFFFFF, the same
// for all axes together and, but for ErrorStop, the manager object.
//
// Errors: libraryInitFailed  Axis 0xFFFFFFFF, and the library has no manager object
struct MC_QV_AxisErrorCollector_typ {
    In<AxisRef> Axis; // or 0xFFFFFFFF
    Out<vrd7::Error> ErrorID;
    Private<u16> reserved0;
    Private<Addr32<void>> object_latched;
    Private<bool> int_valid;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<u8> reserved1;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> step;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> LibraryMessage;
    Out<bool> AxisError;
    Out<bool> AxisWarning;
    Out<bool> AxisErrorStop;
};

extern "C" void MC_QV_AxisErrorCollector(MC_QV_AxisErrorCollector_typ* instance);

// Has the manager explain any error record into the program's buffer, with the texts of an error-text module. One
// instance at a time has a text made; the others wait. The buffer is cleared when Execute falls.
//
// Errors: libraryInitFailed   the library cannot have texts made
//         invalidDataAddress  no buffer, or the manager found none
//         dataLengthTooSmall  a length of 0, or too small a buffer for the text
//         noDataObjectName    no module is named
//         errorTextFailed     there is no text; the buffer says why
struct MC_QV_GetErrorText_typ {
    In<u16> Format;     // bit 0: terminate each line; bit 1: wrap at blanks
    In<u16> LineLength; // in characters
    In<u16> DataLength; // of the buffer, in bytes
    Private<u16> reserved0;
    In<Addr32<char>> DataAddress;
    In<char[16]> DataObjectName; // at most 11 characters
    In<vrd7::ErrorRecord> ErrorRecord;
    Out<vrd7::Error> ErrorID;
    Private<u16> reserved1;
    Private<bool> exec_mem;
    Private<Ticket> text_ticket;
    Private<u16> reserved2;
    Private<vrd7::ErrorRecord> record_latched;
    Private<u16> format_latched;
    Private<u16> columns_latched;
    Private<u16> length_latched;
    Private<u16> reserved3;
    Private<Addr32<char>> address_latched;
    Private<char[16]> name_latched;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<u8> reserved4;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<u8> reserved5;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_GetErrorText(MC_QV_GetErrorText_typ* instance);

// Hands a command value to the drive as its command error, so that the drive reacts as for an error of that command.
//
// Errors: invalidInput  the drive refused it
struct MC_QV_CommandError_typ {
    In<AxisRef> Axis;
    In<u16> Command;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> command_latched;
    Private<u8> step;
    Private<u8> reserved;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_CommandError(MC_QV_CommandError_typ* instance);

} // namespace vrd7
