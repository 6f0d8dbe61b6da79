// The three event moves. Each hands its instance to EventMove in the form of an EventMoveRec.
#include "mc_library/drive_fb_apps/event_move/event_move.h"

namespace vrd7::mc {
namespace {

template <FbId id, typename Instance>
void callEventMove(Instance& instance)
{
    if (isIdleInstance(instance))
        return;
    EventMoveRec move{};
    EventMoveMembers<id>::copyIn(move, instance);
    EventMove(move, id);
    EventMoveMembers<id>::copyOut(instance, move);
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_EventMoveAbsolute(MC_QV_EventMoveAbsolute_typ* instance)
{
    mc::callEventMove<FbId::qvEventMoveAbsolute>(*instance);
}

void vrd7::MC_QV_EventMoveAdditive(MC_QV_EventMoveAdditive_typ* instance)
{
    mc::callEventMove<FbId::qvEventMoveAdditive>(*instance);
}

void vrd7::MC_QV_EventMoveVelocity(MC_QV_EventMoveVelocity_typ* instance)
{
    mc::callEventMove<FbId::qvEventMoveVelocity>(*instance);
}
