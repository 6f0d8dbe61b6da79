// The three jog blocks. Each hands its instance to JogMove in the form of a JogRec.
#include "mc_library/core/jog/jog_move.h"
#include "mc_library/core/runtime/block.h"

namespace vrd7::mc {
namespace {

template <typename Instance>
void copyInputs(JogRec& to, const Instance& from)
{
    VRD7_COPY_IF_THERE(to, from, Axis);
    VRD7_COPY_IF_THERE(to, from, Velocity);
    VRD7_COPY_IF_THERE(to, from, Acceleration);
    VRD7_COPY_IF_THERE(to, from, Deceleration);
    VRD7_COPY_IF_THERE(to, from, FirstPosition);
    VRD7_COPY_IF_THERE(to, from, LastPosition);
    VRD7_COPY_IF_THERE(to, from, TargetPosition);
    VRD7_COPY_IF_THERE(to, from, Enable);
    VRD7_COPY_IF_THERE(to, from, JogPositive);
    VRD7_COPY_IF_THERE(to, from, JogNegative);
    VRD7_COPY_IF_THERE(to, from, GoToTarget);
}

// The outputs and the private members.
template <typename To, typename From>
void copyState(To& to, const From& from)
{
    VRD7_COPY_IF_THERE(to, from, Active);
    VRD7_COPY_IF_THERE(to, from, Busy);
    VRD7_COPY_IF_THERE(to, from, CommandAborted);
    VRD7_COPY_IF_THERE(to, from, Error);
    VRD7_COPY_IF_THERE(to, from, Jogging);
    VRD7_COPY_IF_THERE(to, from, LimitReached);
    VRD7_COPY_IF_THERE(to, from, MovingToTarget);
    VRD7_COPY_IF_THERE(to, from, TargetReached);
    VRD7_COPY_IF_THERE(to, from, ErrorID);
    VRD7_COPY_IF_THERE(to, from, axis_latched);
    VRD7_COPY_IF_THERE(to, from, LatchedVelocity);
    VRD7_COPY_IF_THERE(to, from, LatchedAcceleration);
    VRD7_COPY_IF_THERE(to, from, LatchedDeceleration);
    VRD7_COPY_IF_THERE(to, from, LatchedJogPositive);
    VRD7_COPY_IF_THERE(to, from, LatchedJogNegative);
    VRD7_COPY_IF_THERE(to, from, LatchedGoToTarget);
    VRD7_COPY_IF_THERE(to, from, DriveVelocity);
    VRD7_COPY_IF_THERE(to, from, DriveAcceleration);
    VRD7_COPY_IF_THERE(to, from, DriveDeceleration);
    VRD7_COPY_IF_THERE(to, from, DriveFirst);
    VRD7_COPY_IF_THERE(to, from, DriveLast);
    VRD7_COPY_IF_THERE(to, from, DriveTarget);
    VRD7_COPY_IF_THERE(to, from, ListTarget);
    VRD7_COPY_IF_THERE(to, from, StartPeriodBase);
    VRD7_COPY_IF_THERE(to, from, SentPeriodBase);
    VRD7_COPY_IF_THERE(to, from, DirectionCode);
    VRD7_COPY_IF_THERE(to, from, step);
    VRD7_COPY_IF_THERE(to, from, list_ticket);
    VRD7_COPY_IF_THERE(to, from, move_no);
    VRD7_COPY_IF_THERE(to, from, MoveActive);
    VRD7_COPY_IF_THERE(to, from, ActiveFlag);
    VRD7_COPY_IF_THERE(to, from, BusyFlag);
    VRD7_COPY_IF_THERE(to, from, JoggingFlag);
    VRD7_COPY_IF_THERE(to, from, LimitReachedFlag);
    VRD7_COPY_IF_THERE(to, from, MovingToTargetFlag);
    VRD7_COPY_IF_THERE(to, from, TargetReachedFlag);
    VRD7_COPY_IF_THERE(to, from, int_aborted);
    VRD7_COPY_IF_THERE(to, from, int_error);
    VRD7_COPY_IF_THERE(to, from, int_ErrorID);
    VRD7_COPY_IF_THERE(to, from, PendingErrorID);
}

template <typename Instance>
void callJog(Instance& instance, FbId id)
{
    if (Block<Instance>::isIdle(instance))
        return;
    JogRec jog{};
    copyInputs(jog, instance);
    copyState(jog, instance);
    JogMove(jog, id);
    copyState(instance, jog);
}

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_JogVelocity(MC_QV_JogVelocity_typ* instance)
{
    mc::callJog(*instance, FbId::qvJogVelocity);
}

void vrd7::MC_QV_JogLimitPosition(MC_QV_JogLimitPosition_typ* instance)
{
    mc::callJog(*instance, FbId::qvJogLimitPosition);
}

void vrd7::MC_QV_JogTargetPosition(MC_QV_JogTargetPosition_typ* instance)
{
    mc::callJog(*instance, FbId::qvJogTargetPosition);
}
