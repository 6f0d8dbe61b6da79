// The four cyclic set-value moves. Each hands its instance to CyclicMove in the form of a CyclicMoveRec.
#include "mc_library/drive_fb_apps/cyclic_move/cyclic_move.h"

namespace vrd7::mc {
namespace {

template <FbId id, typename Instance>
void callCyclicMove(Instance& instance)
{
    if (isIdleInstance(instance))
        return;
    CyclicMoveRec move{};
    CyclicMoveMembers<id>::copyIn(move, instance);
    CyclicMove(move, id);
    CyclicMoveMembers<id>::copyOut(instance, move);
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_MoveCyclicPosition(MC_QV_MoveCyclicPosition_typ* instance)
{
    mc::callCyclicMove<FbId::qvMoveCyclicPosition>(*instance);
}

void vrd7::MC_QV_MoveCyclicPositionExt(MC_QV_MoveCyclicPositionExt_typ* instance)
{
    mc::callCyclicMove<FbId::qvMoveCyclicPositionExt>(*instance);
}

void vrd7::MC_QV_MoveCyclicVelocity(MC_QV_MoveCyclicVelocity_typ* instance)
{
    mc::callCyclicMove<FbId::qvMoveCyclicVelocity>(*instance);
}

void vrd7::MC_QV_MoveCyclicVelocityExt(MC_QV_MoveCyclicVelocityExt_typ* instance)
{
    mc::callCyclicMove<FbId::qvMoveCyclicVelocityExt>(*instance);
}
