// The functions of the operating system that the manager binds by name, because not every controller has them. Call
// them through these tables (`list.os_fn._cypGetTcNo(...)`), never directly; a null entry is not available.
#pragma once

#include "platform/files.h"
#include "platform/hardware_tree.h"
#include "platform/logbook.h"
#include "platform/microsecond_io.h"
#include "platform/modules.h"
#include "platform/nc_global.h"
#include "platform/task_classes.h"
#include "platform/time.h"

// A table entry with the name and the type of a platform function.
#define VRD7_BOUND(function) decltype(&::function) function = nullptr

namespace vrd7::man {

struct os_fn {
    bool older_data_objects = false; // which of the two data-object interfaces is complete
    bool dynamic_programs = false;   // tasks can be installed as cyclic programs

    VRD7_BOUND(_moGetFirst);
    VRD7_BOUND(_moGetNext);
    VRD7_BOUND(_moFindByName);
    VRD7_BOUND(_moHandleToDataObjId);
    VRD7_BOUND(_moGetNameRef);
    VRD7_BOUND(_moGetModulePtr);
    VRD7_BOUND(_moGetType);
    VRD7_BOUND(_moGetMemType);
    VRD7_BOUND(_moAttach);
    VRD7_BOUND(_moDetach);
    VRD7_BOUND(_moOffset);
    VRD7_BOUND(_moReadS);
    VRD7_BOUND(_moGetVersion);
    VRD7_BOUND(_moGetRevision);
    VRD7_BOUND(_QV_installEx);

    VRD7_BOUND(_QV_install);
    VRD7_BOUND(_SS_get_tab);
    VRD7_BOUND(_MO_modul_search);

    // The manager does not start without these three.
    VRD7_BOUND(_TcGetCurrentProgramId);
    VRD7_BOUND(_cypGetTcNo);
    VRD7_BOUND(ncda_wr); // from phase 1 on

    VRD7_BOUND(_siosGetTimeStamp);
    VRD7_BOUND(_siosClockGetTime);
    VRD7_BOUND(DT_TO_DTStructure);
    VRD7_BOUND(DTStructure_TO_DT);
    VRD7_BOUND(_cypCreateDynamicProg);
    VRD7_BOUND(_cypCreateDynamicProgEx);
    VRD7_BOUND(_cypDeleteDynamicProg);
    VRD7_BOUND(_UserLogEvent);
    VRD7_BOUND(_siosGetTimeUsec);
    VRD7_BOUND(_siosGetTickUsec);
    VRD7_BOUND(_TcNo2Name);
    VRD7_BOUND(_TcGetHandle);
    VRD7_BOUND(_TcInfoGetCycleOutputReleaseDisplacement);
    VRD7_BOUND(_KXRegDirectGetLong);
    VRD7_BOUND(_CopyQvmModuleByName);

    // Only when the safety logbook is read.
    VRD7_BOUND(_KxLogGetInfo);
    VRD7_BOUND(_KxLogRead);
    VRD7_BOUND(_KxLogWrite);

    // Only with `sios_avail`, which also vouches for `_siosGetTickUsec`, `_TcNo2Name` and `_TcGetHandle`.
    VRD7_BOUND(_siosTakeDataTypeMutex);
    VRD7_BOUND(_siosReleaseDataTypeMutex);
    VRD7_BOUND(_siosCheckCycleTimeOn);
    VRD7_BOUND(_siosActivateNotification);
    VRD7_BOUND(_siosSubscribeNotification);
    VRD7_BOUND(_siosUnsubscribeNotification);
    VRD7_BOUND(_imgConsumerAlloc);
    VRD7_BOUND(_imgConsumerAct);
    VRD7_BOUND(_TcInfoGetCyclicPriority);
};

struct file_functions {
    VRD7_BOUND(FileCreate);
    VRD7_BOUND(FileOpen);
    VRD7_BOUND(FileClose);
    VRD7_BOUND(FileRead);
    VRD7_BOUND(FileWrite);
    VRD7_BOUND(FileCopy);
    VRD7_BOUND(FileDelete);
};

// What the logbook gets when a function is missing.
enum class if_missing : u8 { silent, error, warning };

// The address of a function that a library exports, or null.
void* get_p_global_function(const char* name, if_missing how);
// The address of an internal function of the operating system, or null.
void* get_p_kx_function(const char* name, if_missing how);

template <typename Function>
bool bind_to(Function*& entry, void* address)
{
    entry = reinterpret_cast<Function*>(address);
    return entry != nullptr;
}

// Bind the entry `function` of a table; true when it was found.
#define VRD7_BIND_GLOBAL(table, function, report) bind_to((table).function, get_p_global_function(#function, report))
#define VRD7_BIND_KX(table, function, report) bind_to((table).function, get_p_kx_function(#function, report))

// Binds all of the table but `ncda_wr`, the safety logbook and the microsecond I/O system. False when the manager
// cannot work with what there is.
bool InitKxFunct(os_fn& os);
// Binds `ncda_wr`, and logs when it is missing.
bool nc_read_ncda_fun(os_fn& os);
// True when the file library is complete.
bool nc_read_drevo_fun(file_functions& files);

// Both are a letter and three digits. The digits decide first.
bool KX_has_min_version(const char* version, const char* minimum);

} // namespace vrd7::man
