/*
 * Holds the table through which modules find functions by name. The constructor enters the general
 * calls, and those for microsecond I/O follow only on request. Both C functions at the end ask the
 * table of the present system and differ in how they report a missing name.
 */
#include "host/kx/system.h"
#include "platform/hardware_tree.h"
#include "platform/nc_global.h"

namespace vrd7::host::os {

// Name and address come from the same token, so an entry cannot pair a name with another function.
#define VRD7_OFFER(function) add(#function, reinterpret_cast<void*>(&function))

Symbols::Symbols()
{
    VRD7_OFFER(_moGetFirst);
    VRD7_OFFER(_moGetNext);
    VRD7_OFFER(_moFindByName);
    VRD7_OFFER(_moHandleToDataObjId);
    VRD7_OFFER(_moGetNameRef);
    VRD7_OFFER(_moGetModulePtr);
    VRD7_OFFER(_moGetType);
    VRD7_OFFER(_moGetMemType);
    VRD7_OFFER(_moAttach);
    VRD7_OFFER(_moDetach);
    VRD7_OFFER(_moOffset);
    VRD7_OFFER(_moReadS);
    VRD7_OFFER(_moGetVersion);
    VRD7_OFFER(_moGetRevision);
    VRD7_OFFER(_QV_installEx);
    VRD7_OFFER(_QV_install);
    VRD7_OFFER(_SS_get_tab);
    VRD7_OFFER(_MO_modul_search);
    VRD7_OFFER(_CopyQvmModuleByName);

    VRD7_OFFER(_cypGetTcNo);
    VRD7_OFFER(_cypCreateDynamicProg);
    VRD7_OFFER(_cypCreateDynamicProgEx);
    VRD7_OFFER(_cypDeleteDynamicProg);
    VRD7_OFFER(_TcGetCurrentProgramId);
    VRD7_OFFER(_TcNo2Name);
    VRD7_OFFER(_TcGetHandle);
    VRD7_OFFER(_TcInfoGetCyclicPriority);
    VRD7_OFFER(_TcInfoGetCycleOutputReleaseDisplacement);

    VRD7_OFFER(_siosGetTimeStamp);
    VRD7_OFFER(_siosGetTimeUsec);
    VRD7_OFFER(_siosGetTickUsec);
    VRD7_OFFER(_siosClockGetTime);
    VRD7_OFFER(DT_TO_DTStructure);
    VRD7_OFFER(DTStructure_TO_DT);

    VRD7_OFFER(FileCreate);
    VRD7_OFFER(FileOpen);
    VRD7_OFFER(FileClose);
    VRD7_OFFER(FileRead);
    VRD7_OFFER(FileWrite);
    VRD7_OFFER(FileCopy);
    VRD7_OFFER(FileDelete);

    VRD7_OFFER(_UserLogEvent);
    VRD7_OFFER(_KxLogGetInfo);
    VRD7_OFFER(_KxLogRead);
    VRD7_OFFER(_KxLogWrite);
    VRD7_OFFER(_KXRegDirectGetLong);
    VRD7_OFFER(_fopen);
    VRD7_OFFER(_hwtreeShowEx);
    VRD7_OFFER(ncda_wr);
}

void Symbols::offerMicrosecondIo()
{
    // These stay out of the constructor so that modules find them missing unless the controller's
    // options ask for microsecond I/O.
    VRD7_OFFER(_siosSubscribeNotification);
    VRD7_OFFER(_siosActivateNotification);
    VRD7_OFFER(_siosUnsubscribeNotification);
    VRD7_OFFER(_siosTakeDataTypeMutex);
    VRD7_OFFER(_siosReleaseDataTypeMutex);
    VRD7_OFFER(_siosCheckCycleTimeOn);
    VRD7_OFFER(_imgConsumerAlloc);
    VRD7_OFFER(_imgConsumerAct);
}

void* Symbols::find(const char* name) const
{
    // An entry may exist without an address, when hide() came before add(). It gives null like an
    // unknown name, and a later add() leaves it hidden.
    const Symbol* symbol = lookUp(symbols_, name);
    return symbol != nullptr && !symbol->hidden ? symbol->address : nullptr;
}

extern "C" {

kx::Status SystemGotSearch(const char* name, void** function)
{
    *function = theSystem().symbols.find(name);
    // The result is written on failure too, as null.
    return *function != nullptr ? kx::ok : kx::notFound;
}

void* sysSymFindByName(const char* name)
{
    return theSystem().symbols.find(name);
}

} // extern "C"
} // namespace vrd7::host::os
