// The words of an NC action. A request is (object, subject, action): the subject says what it concerns, the action
// what to do with it. Options are bits that are added to a subject or an action.
#pragma once

#include "shared/types.h"

namespace vrd7 {

// Subjects on an axis.
inline constexpr u16 ncRESERVATION = 0; // ncSWITCH_ON reserves the object against the MC library
inline constexpr u16 ncMESSAGES = 1;    // also on every other object that has a message record
inline constexpr u16 ncLIMITS = 2;
inline constexpr u16 ncMOVE_STOP = 3;
inline constexpr u16 ncGLOBAL = 4; // all parameter groups
inline constexpr u16 ncDIG_IN = 102;
inline constexpr u16 ncENCODER_IF = 103;
inline constexpr u16 ncCONTROLLER = 105;
inline constexpr u16 ncHOMING = 106;
inline constexpr u16 ncBASIS_MOVE = 130;
inline constexpr u16 ncMOVE_RELATIVE = 131;
inline constexpr u16 ncMOVE_ABSOLUTE = 132;
inline constexpr u16 ncMOVE_NEGATIVE = 133;
inline constexpr u16 ncMOVE_POSITIVE = 134;
inline constexpr u16 ncTRG_STOP = 137;
inline constexpr u16 ncDRIVE_SIMULATION = 150;
inline constexpr u16 ncDATA_BLOCK = 162;
inline constexpr u16 ncPARAMETER = 165; // one parameter, through the service area
inline constexpr u16 ncSTOP_CONF = 261;
inline constexpr u16 ncCAM_DATA = 282;
inline constexpr u16 ncOBJECT_DATA_MODULE = 466;
inline constexpr u16 ncXML_SETUP_PARAMETERS = 563;
inline constexpr u16 ncPARAMETER_SEQUENCE = 565;
inline constexpr u16 ncXML_PARAMETERS = 566;
inline constexpr u16 ncPARAMETER_LIST = 567;
inline constexpr u16 ncNETWORK_COUPLING = 568;
inline constexpr u16 ncSYSTEM_RESTART = 0x8193;

// Options of the four move subjects: stop at a distance after the trigger, and that also beyond the target.
inline constexpr u16 ncAFTER_TRIGGER = 0x2000;
inline constexpr u16 ncBEYOND_TARGET = 0x1000; // only with ncAFTER_TRIGGER, and not for endless moves

// The kinds of setup run, as `setup.kind` of the axis record shows them.
namespace setupKind {
inline constexpr u16 none = 0;
inline constexpr u16 table = 1; // its subject is ncSETUP itself
inline constexpr u16 controller = 105;
inline constexpr u16 inductionMotor = 141;
inline constexpr u16 synchronMotor = 142;
inline constexpr u16 motorPhasing = 143;
inline constexpr u16 isqRipple = 144;
inline constexpr u16 stopping = 261;
} // namespace setupKind

inline constexpr u16 ncSETUP = 0x4000; // a run from a parameter table
inline constexpr u16 ncSETUP_CONTROLLER = ncSETUP + setupKind::controller;
inline constexpr u16 ncSETUP_MOTOR_INDUCTION = ncSETUP + setupKind::inductionMotor;
inline constexpr u16 ncSETUP_MOTOR_SYNCHRON = ncSETUP + setupKind::synchronMotor;
inline constexpr u16 ncSETUP_MOTOR_PHASING = ncSETUP + setupKind::motorPhasing;
inline constexpr u16 ncSETUP_ISQ_RIPPLE = ncSETUP + setupKind::isqRipple;

// Subjects on the channel, trace and manager objects.
inline constexpr u16 ncPARAMETER_TRACE = 304;
inline constexpr u16 ncTRACE_CONF = 305;
inline constexpr u16 ncNETWORK_CONTROL = 403; // also on a real axis, for its drive
inline constexpr u16 ncNET_TRACE = 404;

// Subjects of the requests without object.
inline constexpr u16 ncPAR_ID_INFO = 16;
inline constexpr u16 ncDATA_MODULE = 301;
inline constexpr u16 ncTASK_CLASS = 0xFFFF;

// Actions.
inline constexpr u16 ncGET_TASK_CLASS = 1;
inline constexpr u16 ncINSTALL_FUNCTION = 2;
inline constexpr u16 ncHALT_MOVE = 219;
inline constexpr u16 ncACKNOWLEDGE = 257;
inline constexpr u16 ncSWITCH_ON = 258;
inline constexpr u16 ncSWITCH_OFF = 259;
inline constexpr u16 ncSTART = 260;
inline constexpr u16 ncSTOP = 261;
inline constexpr u16 ncRESTART = 273; // the cam automat, in the state where a halt has left it
inline constexpr u16 ncSET_PAR = 264;
inline constexpr u16 ncGET_PAR = 265;
inline constexpr u16 ncGET_INFO = 268;
inline constexpr u16 ncREAD_TEXT = 271;
inline constexpr u16 ncLOAD = 276;
inline constexpr u16 ncCONTROLLER_COMMAND = 279; // goes to the drive as it is, like on and off
inline constexpr u16 ncCOMMAND_ERROR = 281;
inline constexpr u16 ncFORCE_INPUTS = 288;
inline constexpr u16 ncCLEAR = 320;
inline constexpr u16 ncREAD_INFO = 322;
inline constexpr u16 ncUPLOAD = 338;
inline constexpr u16 ncDOWNLOAD = 339;
inline constexpr u16 ncSAVE = 341;
inline constexpr u16 ncCOUPLING_SEND = 352;
inline constexpr u16 ncCOUPLING_RECEIVE = 353;
inline constexpr u16 ncBROADCAST_POINT = 354;
inline constexpr u16 ncSTART_AND_UPLOAD = 601;
inline constexpr u16 ncSAVE_TRACE_DATA = 679;
inline constexpr u16 ncBASIS_INIT = 682;
inline constexpr u16 ncSKIP_BASIS_INIT = 773;
inline constexpr u16 ncTRACE_DOWNLOADS_ON = 2306;
inline constexpr u16 ncTRACE_DOWNLOADS_OFF = 2307;
inline constexpr u16 ncRELEASE_HOLD = 4416;
inline constexpr u16 ncHOLD = 4437;
inline constexpr u16 ncGET_BUS_NUMBER = 0xFFFE;

// Options of an action. ncINIT is an action of its own, too.
inline constexpr u16 ncINIT = 0x200;
inline constexpr u16 ncAS_TEXT = 0x400;
inline constexpr u16 ncRESERVED_PAR_IDS = 0x800; // admits the ParIDs that belong to the MC library

inline constexpr u16 ncINIT_SWITCH_ON = ncINIT | ncSWITCH_ON;
inline constexpr u16 ncINIT_START = ncINIT | ncSTART;
inline constexpr u16 ncINIT_LOAD = ncINIT | ncLOAD;
inline constexpr u16 ncINIT_RESET = ncINIT | ncCLEAR;
inline constexpr u16 ncINIT_DOWNLOAD = ncINIT | ncDOWNLOAD;

// The flags of a request, which its entry into the NC manager sets or passes on.
namespace actionFlag {
inline constexpr u16 untraced = 0x1;        // keeps the request out of the network trace
inline constexpr u16 passesGate = 0x10;     // also for axes that the other motion package holds
inline constexpr u16 neverInline = 0x1000;  // the caller counts as slower than the NC task class
inline constexpr u16 secondStruct = 0x2000; // works on the record that `link.second_struct` leads to
inline constexpr u16 atNcLevel = 0x4000;    // the caller counts as the NC task class
} // namespace actionFlag

} // namespace vrd7
