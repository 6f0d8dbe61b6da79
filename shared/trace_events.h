// The events of the network trace. An event stands in the first data word of an entry, where the entries of
// the parameter channels carry a ParID; the comments say what follows it.
#pragma once

#include "shared/types.h"

namespace vrd7 {

enum class TraceEvent : u16 {
    errorRecord = 183, // u16 number, u32 info

    otherPackageAction = 65433,    // subject, action
    cfgParametersDisabled = 65434, // the deployment's switch
    downloadBroadcast = 65444,     // 1: the system module goes to the drives by broadcast
    tc1OutputDisplacement = 65445,
    tc1OutputSynchronous = 65446,
    broadcastConfigured = 65447, // the broadcast byte of vrd7cfg
    clockWrapGuard = 65448,      // written after 35 quiet minutes, so that a reader can follow the 32-bit clock
    networkPhase = 65449,
    xtvRequestDone = 65451,   // u32 action id
    xtvRequestFailed = 65453, // u32 action id, u16 error number
    xtvRequestPosted = 65454, // u32 action id
    xtvAction = 65455,        // subject, action
    stationInfo = 65456,      // what the POWERLINK library reports of a station while its boot state is read
    hardwareRevisionText = 65457,
    hardwareSerialText = 65458, // four characters of a component's serial number or product code
    cyclicDataTaskClass = 65459,
    hardwareSlot = 65460,       // slot + 1
    ncLinkCommand = 65461,      // queue byte + 1000 x state of the normal command slot
    ncLinkHprioCommand = 65462, // the same of the high-priority slot
    networkMonitorState = 65463,
    productType = 65464,
    stationState = 65465,
    stationMultiplexed = 65466,
    multiplexPrescale = 65467,

    blockError = 65470,   // FB id, error number
    blockAborted = 65471, // FB id, id of the block that took the axis over

    sysModuleHardwareVariant = 65472, // second identification byte in the header of a system module
    sysModuleHardwareClass = 65473,
    ncHardwareVersion = 65474,
    hardwareType = 65475,
    sysModuleType = 65476, // the type character of the module that holds the system modules
    basisInitStarted = 65477,
    interfaceInfo = 65478, // what the POWERLINK library reports of an interface, when not 0
    protocolVersion = 65479,
    busCycleTime = 65480,
    osVersion = 65481, // the first word of the anchor record
    microsecondTick = 65482,
    traceHold = 65483, // u32 restart index; 0 = released
    taskClassTolerance = 65484,
    taskClassCycleTime = 65485,
    taskClass = 65486,
    plcopenState = 65487,
    cncAction = 65488,        // subject, action
    motionCompAction = 65489, // subject, action
    ncAction = 65490,         // subject, action
    libraryAction = 65491,    // FB id, subject, action
    actionStatus = 65492,     // the status that the action was answered with

    blockDone = 65495, // FB id; the command was accepted or is done
};

// Under which event code an entry is filed: that of an NC object, of its drive module, or the global one.
enum class TraceScope : u16 { object = 0, module = 1, global = 2 };

} // namespace vrd7
