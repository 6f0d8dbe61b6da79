/*
 * Guards the one parameter structure in the MC list with a semaphore and hands its address to the
 * NC manager, which answers in the same record. Submitting leaves the ticket alone, so a holder
 * keeps the record, even after a refusal, until it releases it.
 */
#include "mc_library/core/runtime/data_module.h"

#include "mc_library/core/module/mc_list.h"
#include "shared/hand_over.h"

namespace vrd7::mc {

bool isDataModuleRequestAvailable()
{
    return IsGlobalPointerAvailable(GlobalPointer::parStructReq);
}

ParStructReq* takeDataModuleRequest(Ticket& ticket)
{
    McList& list = *library.p_mc_list;
    return list.par_struct_sema.take(ticket) ? &list.par_struct_req : nullptr;
}

void releaseDataModuleRequest(Ticket& ticket)
{
    // A ticket of none holds nothing, so a second release does not touch the semaphore.
    if (ticket != Ticket::none)
        library.p_mc_list->par_struct_sema.release(ticket);
    ticket = Ticket::none;
}

const ParStructReq& dataModuleRequest()
{
    return library.p_mc_list->par_struct_req;
}

bool submitDataModule(ParStructReq& request, FbId id)
{
    if (library.p_McNcaction_pParStruct == nullptr)
        return false;
    const Status status =
        library.p_McNcaction_pParStruct(library.p_nc_list, &request, nullptr, ncDATA_MODULE, ncSAVE, raw(id));
    return status == Status::ok;
}

Answer dataModuleAnswer(const ParStructReq& request)
{
    if (observe(request.done) != 0)
        return Answer::done;
    return observe(request.error) != 0 ? Answer::failed : Answer::pending;
}

} // namespace vrd7::mc
