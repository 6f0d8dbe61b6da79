// The three jog blocks. Each hands its instance to JogMove in the form of a JogRec.
#include "mc_library/core/jog/jog_move.h"

namespace vrd7::mc {
namespace {

template <FbId id, typename Instance>
void callJog(Instance& instance)
{
    if (isIdleInstance(instance))
        return;
    JogRec jog{};
    JogMembers<id>::copyIn(jog, instance);
    JogMove(jog, id);
    JogMembers<id>::copyOut(instance, jog);
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_JogVelocity(MC_QV_JogVelocity_typ* instance)
{
    mc::callJog<FbId::qvJogVelocity>(*instance);
}

void vrd7::MC_QV_JogLimitPosition(MC_QV_JogLimitPosition_typ* instance)
{
    mc::callJog<FbId::qvJogLimitPosition>(*instance);
}

void vrd7::MC_QV_JogTargetPosition(MC_QV_JogTargetPosition_typ* instance)
{
    mc::callJog<FbId::qvJogTargetPosition>(*instance);
}
