/*
 * Binds three public shift blocks to one template: each entry point pairs its instance type with
 * the FbId that the shared code branches on.
 */
#include "mc_library/sync_motion/shift/shift_function.h"

void vrd7::MC_QV_Phasing(MC_QV_Phasing_typ* instance)
{
    mc::callBlock<mc::ShiftFunction<MC_QV_Phasing_typ>>(*instance, FbId::qvPhasing);
}

void vrd7::MC_QV_Offset(MC_QV_Offset_typ* instance)
{
    mc::callBlock<mc::ShiftFunction<MC_QV_Offset_typ>>(*instance, FbId::qvOffset);
}

void vrd7::MC_QV_OffsetZone(MC_QV_OffsetZone_typ* instance)
{
    mc::callBlock<mc::ShiftFunction<MC_QV_OffsetZone_typ>>(*instance, FbId::qvOffsetZone);
}
