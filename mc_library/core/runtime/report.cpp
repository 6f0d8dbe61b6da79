/*
 * Turns a block's event into a call of the manager's trace function, with the error number or the
 * aborting block as its value. Without that function both routines return at once, so no error
 * record is entered either.
 */
#include "mc_library/core/runtime/report.h"

#include "mc_library/core/module/mc_list.h"

namespace vrd7::mc {

void writeNetTraceInfo(NetTraceInfoRec info)
{
    if (library.p_NetTraceInfo_MC_FB == nullptr)
        return;
    // The manager reference is a marker and not an address, so it must not be passed on as a
    // handle.
    const void* handle = info.axis.bits() != managerReference ? info.axis.get() : nullptr;
    u16 value = 0;
    switch (info.event) {
    case TraceEvent::blockDone: break;
    case TraceEvent::blockAborted: value = raw(info.taken_by); break;
    case TraceEvent::blockError:
        value = raw(info.error);
        // If the manager object exists, an error without an axis is thus traced with object scope;
        // traceOnly() leaves it at global scope.
        if (handle == nullptr)
            handle = library.p_mc_list->pNetGlobal;
        if (handle != nullptr && library.p_EnterErrorRecord != nullptr) {
            const err_rec record{.par_id = ParId::none, .number = info.error, .info = raw(info.fb_id)};
            library.p_EnterErrorRecord(library.p_nc_list, handle, &record);
        }
        break;
    default: return;
    }
    const TraceScope scope = handle != nullptr ? TraceScope::object : TraceScope::global;
    library.p_NetTraceInfo_MC_FB(library.p_nc_list, handle, raw(scope), raw(info.event), raw(info.fb_id), value, 0);
}

void traceOnly(NetTraceInfoRec info)
{
    if (library.p_NetTraceInfo_MC_FB == nullptr)
        return;
    void* handle = info.axis.bits() != managerReference ? info.axis.get() : nullptr;
    const u16 value = info.event == TraceEvent::blockError ? raw(info.error) : 0;
    const TraceScope scope = handle != nullptr ? TraceScope::object : TraceScope::global;
    library.p_NetTraceInfo_MC_FB(library.p_nc_list, handle, raw(scope), raw(info.event), raw(info.fb_id), value, 0);
}

} // namespace vrd7::mc
