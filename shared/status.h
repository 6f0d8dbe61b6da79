// The answers of the NC action and allocation interfaces, and the numbers of the logbook entries. Statuses are not
// error numbers: they have no texts and do not appear in error records.
#pragma once

#include "shared/types.h"

namespace vrd7 {

enum class Status : u16 {
    ok = 0,
    busy = 1, // call again

    wrongElementVersion = 10501,
    ownModuleMissing = 10503,
    outOfMemory = 10522,
    managerNotStarted = 10530,
    configurationError = 10550,
    configurationErrorInfo = 10551,
    loggedError = 10560,
    loggedInformation = 10561,
    initError = 10600, // the object is handed out, but its module or the manager has a start-up error
    emptyChain = 10650,
    noManagerElement = 10651,
    noNcObjects = 10652,
    noManager = 10690,

    noSuchObject = 10703,
    taskClassNotAllowed = 10704,
    invalidLength = 10709,
    networkNotInitialised = 10710,
    cyclicDataOwnedByLibrary = 10711,
    channelDisabled = 10712,
    reservedDifferently = 10713,
    heldByOtherPackage = 10714,
    noActionFunction = 10720,
    badHandle = 10721,
    subjectNotAllowed = 10722,
    actionNotAllowed = 10723,
    objectTypeNotAllowed = 10724,
    objectNotReady = 10726,
    wrongIndexOrVersion = 10728,
    missingRecord = 10729,
    badData = 10730,
    noObject = 10731,
    wrongSize = 10732,
    refused = 10733, // the reason stands in the object's error record
    interfaceNotAllowed = 10734,
    unexpectedLength = 10735,
    otherSafetyChannel = 10736, // the data come from a common safety channel instead of an own one, or the reverse
    wrongHardwareId = 10743,

    systemFunctionMissing = 10760,

    ncLinkNoMemory = 10901,
    ncLinkPostFailed = 10906,
    notTakenOver = 10910, // the NC test commands an axis that it does not have
    noFreeCopySlot = 10911,
    copySlotNotFound = 10912,
};

inline constexpr Status ncOK = Status::ok;

} // namespace vrd7
