// The nine move blocks. Each hands its instance to BasisMove in the form of a MoveRec.
#include "mc_library/core/motion/basis_move.h"
#include "mc_library/core/runtime/block.h"

namespace vrd7::mc {
namespace {

template <typename Instance>
void copyInputs(MoveRec& to, const Instance& from)
{
    if constexpr (VRD7_HAS(from, Slave))
        to.Axis = from.Slave;
    VRD7_COPY_IF_THERE(to, from, Axis);
    VRD7_COPY_IF_THERE(to, from, Position);
    VRD7_COPY_IF_THERE(to, from, Distance);
    VRD7_COPY_IF_THERE(to, from, Velocity);
    VRD7_COPY_IF_THERE(to, from, Acceleration);
    VRD7_COPY_IF_THERE(to, from, Deceleration);
    VRD7_COPY_IF_THERE(to, from, Direction);
    VRD7_COPY_IF_THERE(to, from, TriggerInput);
    VRD7_COPY_IF_THERE(to, from, TriggerDistance);
    VRD7_COPY_IF_THERE(to, from, Mode);
    VRD7_COPY_IF_THERE(to, from, Execute);
}

// The outputs and the private members.
template <typename To, typename From>
void copyState(To& to, const From& from)
{
    VRD7_COPY_IF_THERE(to, from, Done);
    VRD7_COPY_IF_THERE(to, from, InVelocity);
    VRD7_COPY_IF_THERE(to, from, Busy);
    VRD7_COPY_IF_THERE(to, from, CommandAborted);
    VRD7_COPY_IF_THERE(to, from, Error);
    VRD7_COPY_IF_THERE(to, from, ErrorID);
    VRD7_COPY_IF_THERE(to, from, axis_latched);
    VRD7_COPY_IF_THERE(to, from, dir_latched);
    VRD7_COPY_IF_THERE(to, from, trig_cfg);
    VRD7_COPY_IF_THERE(to, from, mode_latched);
    VRD7_COPY_IF_THERE(to, from, vel_drv);
    VRD7_COPY_IF_THERE(to, from, acc_drv);
    VRD7_COPY_IF_THERE(to, from, dec_drv);
    VRD7_COPY_IF_THERE(to, from, target_drv);
    VRD7_COPY_IF_THERE(to, from, dist_drv);
    VRD7_COPY_IF_THERE(to, from, trig_dist_drv);
    VRD7_COPY_IF_THERE(to, from, tgt_in_period);
    VRD7_COPY_IF_THERE(to, from, tgt_offset);
    VRD7_COPY_IF_THERE(to, from, step);
    VRD7_COPY_IF_THERE(to, from, list_ticket);
    VRD7_COPY_IF_THERE(to, from, move_no);
    VRD7_COPY_IF_THERE(to, from, prev_move_no);
    VRD7_COPY_IF_THERE(to, from, exec_mem);
    VRD7_COPY_IF_THERE(to, from, restart);
    VRD7_COPY_IF_THERE(to, from, int_done);
    VRD7_COPY_IF_THERE(to, from, int_in_velocity);
    VRD7_COPY_IF_THERE(to, from, int_aborted);
    VRD7_COPY_IF_THERE(to, from, int_error);
    VRD7_COPY_IF_THERE(to, from, int_ErrorID);
}

template <typename Instance>
void callMove(Instance& instance, FbId id)
{
    if (Block<Instance>::isIdle(instance))
        return;
    MoveRec move{};
    copyInputs(move, instance);
    copyState(move, instance);
    BasisMove(move, id);
    copyState(instance, move);
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_MoveAbsolute(MC_MoveAbsolute_typ* instance)
{
    mc::callMove(*instance, FbId::moveAbsolute);
}

void vrd7::MC_MoveAdditive(MC_MoveAdditive_typ* instance)
{
    mc::callMove(*instance, FbId::moveAdditive);
}

void vrd7::MC_MoveVelocity(MC_MoveVelocity_typ* instance)
{
    mc::callMove(*instance, FbId::moveVelocity);
}

void vrd7::MC_Halt(MC_Halt_typ* instance)
{
    mc::callMove(*instance, FbId::halt);
}

void vrd7::MC_CamOut(MC_CamOut_typ* instance)
{
    mc::callMove(*instance, FbId::camOut);
}

void vrd7::MC_GearOut(MC_GearOut_typ* instance)
{
    mc::callMove(*instance, FbId::gearOut);
}

void vrd7::MC_QV_MoveAbsoluteTriggStop(MC_QV_MoveAbsoluteTriggStop_typ* instance)
{
    mc::callMove(*instance, FbId::qvMoveAbsoluteTriggStop);
}

void vrd7::MC_QV_MoveAdditiveTriggStop(MC_QV_MoveAdditiveTriggStop_typ* instance)
{
    mc::callMove(*instance, FbId::qvMoveAdditiveTriggStop);
}

void vrd7::MC_QV_MoveVelocityTriggStop(MC_QV_MoveVelocityTriggStop_typ* instance)
{
    mc::callMove(*instance, FbId::qvMoveVelocityTriggStop);
}
