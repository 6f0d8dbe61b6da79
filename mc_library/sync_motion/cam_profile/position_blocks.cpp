/*
 * One state machine serves both blocks, and the instance type decides at compile time which axis
 * is sought. A call with Execute set latches the axes and inputs, and the evaluation then works on
 * those latched values in drive units. The result is turned back into user units of the sought
 * axis and stays until Execute falls.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/sync_motion/cam_profile/evaluation.h"
#include "mc_library/sync_motion/cam_profile/lookup.h"

#include <vrd7/cam_position.h>

namespace vrd7::mc {
namespace {

// An axis with 1000 units turns 2.5 into 2500. Without an axis the position is taken as it is, and
// inUserUnits mirrors this for the output.
f32 inDriveUnits(AxisView axis, f32 position)
{
    return axis ? position * static_cast<f32>(axis->modulo.units) : position;
}

f32 inUserUnits(AxisView axis, f32 position)
{
    return axis ? axis->modulo.toUser(position) : position;
}

enum class GetCamPositionStep : u8 { idle, evaluate = 10, done = 30, error = errorStep };

template <typename Instance>
struct GetCamPosition : Block<Instance, GetCamPositionStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    using Base = Block<Instance, GetCamPositionStep>;
    using Base::axis, Base::endCall, Base::fail, Base::fb, Base::master;
    using typename Base::Step, typename Base::Next;

    Next run(Step step)
    {
        switch (step) {
        // The axes are latched only when Execute is set, and the inputs are taken only when that
        // succeeds.
        case Step::idle: return fb.Execute && latchAxes() ? takeInputs() : endCall;
        case Step::evaluate: return evaluate();
        // Done is set before Execute is looked at, so it also shows when Execute has fallen before
        // this step is reached.
        case Step::done: fb.Done = true; return showOnceMore();
        case Step::error: return showOnceMore();
        }
        return endCall;
    }

private:
    static constexpr bool seeksMaster = std::is_same_v<Instance, MC_QV_GetCamMasterPosition_typ>;

    // Either axis may be left out.
    bool latchAxes()
    {
        // Cleared first, so that an axis from an earlier run does not survive when its input is
        // null now.
        fb.axis_latched = fb.master_latched = nullptr;
        axis = master = {};
        return (fb.Slave == nullptr || this->start()) && (fb.Master == nullptr || this->latchMaster(fb.Master));
    }

    Next takeInputs()
    {
        // NaN gets past this comparison and is stopped by checkArguments during the evaluation.
        if (masterInput() < 0.0F || fb.MasterFactor == 0)
            return fail(Error::invalidInput);
        fb.master_position = inDriveUnits(master, masterInput());
        if constexpr (seeksMaster)
            fb.slave_position = inDriveUnits(axis, fb.SlavePosition);
        fb.master_factor = fb.MasterFactor;
        fb.slave_factor = fb.SlaveFactor;
        const FoundCamProfile found = findCamProfile(fb.DataObjectName, fb.DataAddress);
        fb.profile = found.profile;
        return found.error == Error::none ? Step::evaluate : fail(found.error);
    }

    Next evaluate()
    {
        const CamPosition position = calculate({fb.master_factor, fb.slave_factor});
        if (position.error != Error::none)
            return fail(position.error);
        fb.result = position.value;
        // The output belongs to the axis that is sought, so its units are used for the conversion,
        // not those of the axis whose position was given.
        output() = inUserUnits(seeksMaster ? master : axis, fb.result);
        this->report(TraceEvent::blockDone);
        return this->finish(Step::done);
    }

    // The result stays for the call in which Execute has fallen.
    Next showOnceMore()
    {
        if (fb.Execute)
            return endCall;
        output() = 0.0F;
        return nextCall(Step::idle);
    }

    CamPosition calculate(CamFactors factors) const
    {
        if constexpr (seeksMaster)
            return camMasterPosition(fb.profile, fb.master_position, fb.slave_position, factors);
        else
            return camSlavePosition(fb.profile, fb.master_position, factors);
    }

    // MasterPosition is an input when the slave is sought but the output when the master is
    // sought, where the search starts from MasterStartPosition instead.
    f32 masterInput() const
    {
        if constexpr (seeksMaster)
            return fb.MasterStartPosition;
        else
            return fb.MasterPosition;
    }

    f32& output() const { return seeksMaster ? fb.MasterPosition : fb.SlavePosition; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_GetCamSlavePosition(MC_QV_GetCamSlavePosition_typ* instance)
{
    mc::callBlock<mc::GetCamPosition<MC_QV_GetCamSlavePosition_typ>>(*instance, FbId::qvGetCamSlavePosition);
}

void vrd7::MC_QV_GetCamMasterPosition(MC_QV_GetCamMasterPosition_typ* instance)
{
    mc::callBlock<mc::GetCamPosition<MC_QV_GetCamMasterPosition_typ>>(*instance, FbId::qvGetCamMasterPosition);
}
