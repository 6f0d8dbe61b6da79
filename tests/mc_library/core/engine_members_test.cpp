// The engines that work on a copy of the instance know which members each of their blocks has. These checks are made
// when this file compiles.
#include "mc_library/core/jog/jog_move.h"
#include "mc_library/core/motion/basis_move.h"
#include "mc_library/drive_services/parameters/par_id_access.h"

#include <vrd7/par_id.h>

namespace vrd7::mc {
namespace {

// The block's id selects the member list and the instance type is held against it, so a list that
// no longer goes with its type stops the build on the line of that block.
static_assert(MoveMembers<FbId::moveAbsolute>::fits<MC_MoveAbsolute_typ>);
static_assert(MoveMembers<FbId::moveAdditive>::fits<MC_MoveAdditive_typ>);
static_assert(MoveMembers<FbId::moveVelocity>::fits<MC_MoveVelocity_typ>);
static_assert(MoveMembers<FbId::halt>::fits<MC_Halt_typ>);
static_assert(MoveMembers<FbId::camOut>::fits<MC_CamOut_typ>);
static_assert(MoveMembers<FbId::gearOut>::fits<MC_GearOut_typ>);
static_assert(MoveMembers<FbId::qvMoveAbsoluteTriggStop>::fits<MC_QV_MoveAbsoluteTriggStop_typ>);
static_assert(MoveMembers<FbId::qvMoveAdditiveTriggStop>::fits<MC_QV_MoveAdditiveTriggStop_typ>);
static_assert(MoveMembers<FbId::qvMoveVelocityTriggStop>::fits<MC_QV_MoveVelocityTriggStop_typ>);
static_assert(JogMembers<FbId::qvJogVelocity>::fits<MC_QV_JogVelocity_typ>);
static_assert(JogMembers<FbId::qvJogLimitPosition>::fits<MC_QV_JogLimitPosition_typ>);
static_assert(JogMembers<FbId::qvJogTargetPosition>::fits<MC_QV_JogTargetPosition_typ>);
static_assert(ParIdAccessMembers<FbId::qvReadParId>::fits<MC_QV_ReadParID_typ>);
static_assert(ParIdAccessMembers<FbId::qvWriteParId>::fits<MC_QV_WriteParID_typ>);
static_assert(ParIdAccessMembers<FbId::qvReadParIdText>::fits<MC_QV_ReadParIDText_typ>);
static_assert(ParIdAccessMembers<FbId::qvWriteParIdText>::fits<MC_QV_WriteParIDText_typ>);

// The names of an absolute move but one, which would silently stop surviving from one call to the next.
struct AbsoluteMoveButOne {
    int Axis, Position, Velocity, Acceleration, Deceleration, Direction, ErrorID, axis_latched, dir_latched,
        list_ticket, target_drv, vel_drv, acc_drv, dec_drv, step, tgt_offset, int_ErrorID, move_no, Execute, Done, Busy,
        CommandAborted, Error, exec_mem, restart, int_done, int_aborted, int_error;
};
// With the missing name added the set is complete. All members are int here and it is still
// accepted, so the check goes by names and not by types.
struct AbsoluteMove : AbsoluteMoveButOne {
    int prev_move_no;
};
// Has as many members as the complete set, so it is the wrong name that gets it refused and not
// the count.
struct RenamedMember : AbsoluteMoveButOne {
    int previous_move_no;
};
// Has all that an absolute move needs and one member more, which shows that fits also turns down a
// member that does not belong to the block.
struct ForeignMember : MC_MoveAbsolute_typ {
    bool InVelocity;
};

using Absolute = MoveMembers<FbId::moveAbsolute>;
// The accepted case gives the refusals in the next two lines their meaning, since each refused
// type is a single name away from one that fits.
static_assert(Absolute::fits<AbsoluteMove>);
static_assert(!Absolute::fits<AbsoluteMoveButOne> && !Absolute::fits<RenamedMember>);
static_assert(!Absolute::fits<ForeignMember>);
// Real instance types of related blocks must not pass for each other either.
static_assert(!Absolute::fits<MC_MoveVelocity_typ> && !MoveMembers<FbId::halt>::fits<MC_CamOut_typ>);
static_assert(!JogMembers<FbId::qvJogVelocity>::fits<MC_QV_JogTargetPosition_typ>);
static_assert(!ParIdAccessMembers<FbId::qvReadParIdText>::fits<MC_QV_ReadParID_typ>);

} // namespace
} // namespace vrd7::mc
