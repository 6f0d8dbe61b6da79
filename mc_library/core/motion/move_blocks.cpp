// The nine move blocks. Each hands its instance to BasisMove in the form of a MoveRec.
#include "mc_library/core/motion/basis_move.h"

namespace vrd7::mc {
namespace {

template <FbId id, typename Instance>
void callMove(Instance& instance)
{
    if (isIdleInstance(instance))
        return;
    // The test has to be made at compile time: watchQuietly refuses, by static_assert, the kinds
    // that have no target.
    if constexpr (MoveMembers<id>::toTarget)
        if (watchQuietly<id>(instance))
            return;
    // Zeroed because copyIn fills just the members that this block has. BasisMove then finds 0 in
    // the others, such as mode_latched for a block without Mode.
    MoveRec move{};
    MoveMembers<id>::copyIn(move, instance);
    // The input table skips Axis for this kind, so without this line it would stay as zeroed
    // above.
    if constexpr (MoveMembers<id>::kind == MoveKind::uncouple)
        move.Axis = instance.Slave;
    BasisMove(move, id);
    MoveMembers<id>::copyOut(instance, move);
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_MoveAbsolute(MC_MoveAbsolute_typ* instance)
{
    mc::callMove<FbId::moveAbsolute>(*instance);
}

void vrd7::MC_MoveAdditive(MC_MoveAdditive_typ* instance)
{
    mc::callMove<FbId::moveAdditive>(*instance);
}

void vrd7::MC_MoveVelocity(MC_MoveVelocity_typ* instance)
{
    mc::callMove<FbId::moveVelocity>(*instance);
}

void vrd7::MC_Halt(MC_Halt_typ* instance)
{
    mc::callMove<FbId::halt>(*instance);
}

// camOut and gearOut have no case of their own in moveKindOf and become uncouple through its
// default.
void vrd7::MC_CamOut(MC_CamOut_typ* instance)
{
    mc::callMove<FbId::camOut>(*instance);
}

void vrd7::MC_GearOut(MC_GearOut_typ* instance)
{
    mc::callMove<FbId::gearOut>(*instance);
}

void vrd7::MC_QV_MoveAbsoluteTriggStop(MC_QV_MoveAbsoluteTriggStop_typ* instance)
{
    mc::callMove<FbId::qvMoveAbsoluteTriggStop>(*instance);
}

void vrd7::MC_QV_MoveAdditiveTriggStop(MC_QV_MoveAdditiveTriggStop_typ* instance)
{
    mc::callMove<FbId::qvMoveAdditiveTriggStop>(*instance);
}

void vrd7::MC_QV_MoveVelocityTriggStop(MC_QV_MoveVelocityTriggStop_typ* instance)
{
    mc::callMove<FbId::qvMoveVelocityTriggStop>(*instance);
}
