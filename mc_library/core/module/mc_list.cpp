#include "mc_library/core/module/mc_list.h"

#include "platform/anchor.h"
#include "platform/logbook.h"
#include "shared/text.h"

namespace vrd7::mc {

Library library;

bool IsGlobalPointerAvailable(GlobalPointer kind)
{
    const McList* const list = library.p_mc_list;
    if (list == nullptr)
        return false;
    switch (kind) {
    case GlobalPointer::mcList: return true;
    case GlobalPointer::messageText: return list->msg_record.message_text_export != nullptr;
    case GlobalPointer::multiAxTrace: return list->pMultiAxTrace != nullptr;
    case GlobalPointer::netGlobal: return list->pNetGlobal != nullptr;
    case GlobalPointer::parStructReq: return library.p_McNcaction_pParStruct != nullptr;
    }
    return false;
}

u16 GetFPZkLib(const char* name, void** function, WhenMissing whenMissing)
{
    const kx::Status status = SystemGotSearch(name, function);
    if (status == kx::ok || whenMissing == WhenMissing::silent)
        return status;
    char text[35];
    TextBuilder{text}.format("Function %.15s not found", name);
    (whenMissing == WhenMissing::fatal ? ERRxfatal : ERRxwarning)(raw(Error::libraryFault), status, text);
    return status;
}

nc_obj_head* getP_ObjEle(const nc_mod_head& drive, NcObjectType type, u16 channel)
{
    nc_obj_head* object = drive.p_first_obj;
    while (object != nullptr && (object->obj_type != type || object->channel != channel))
        object = object->p_next;
    return object;
}

void logFault(u32 info, const char* text)
{
    ERRxwarning(raw(Error::libraryFault), info, text);
}

} // namespace vrd7::mc
