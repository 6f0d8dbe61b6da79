/*
 * Two blocks that report on a drive without commanding it. ReadDriveStatus fills the caller's
 * record anew in each call while it is enabled, and empties it when it is switched off or fails.
 * GetHardwareInfo waits for the hardware information, copies it once and shows it until Execute
 * falls or rises anew.
 */
#include "mc_library/core/runtime/block.h"
#include "shared/hand_over.h"

#include <vrd7/drive_state.h>

#include <cstring>

namespace vrd7::mc {
namespace {

u8 flag(bool value)
{
    return value ? 1 : 0;
}

// The record reads the axis without a lock, so it may show bytes of two neighbouring NC cycles.
DriveStatusData driveStatusOf(AxisView axis)
{
    const VRD7AXIS_typ& user = axis.user();
    const AxisDigitalInputs& inputs = user.dig_in;
    const nc_mod_head& drive = *axis->mc_node->nc_mod;
    // homed stays 0 while homing runs, even if the axis still counts as homed, and error is 1 for
    // a warning alone. The remainder picks the channel within its drive: with 3 channels per
    // drive, channel 4 reads entry 1.
    return {
        .simulation = flag(user.simulation.on != 0),
        .network_init = flag(axis.isOnNetwork()),
        .reference_switch = flag(inputs.ref_switch != 0),
        .positive_hw_limit = flag(inputs.pos_hw_limit != 0),
        .negative_hw_limit = flag(inputs.neg_hw_limit != 0),
        .trigger1 = flag(inputs.trigger1 != 0),
        .trigger2 = flag(inputs.trigger2 != 0),
        .enable = flag(inputs.enable != 0),
        .controller_ready = flag(user.controller.ready != 0),
        .controller_on = flag(axis.isControllerOn()),
        .homed = flag(axis.isHomed() && !axis.isIn(AxisState::homing)),
        .error = flag(user.message.error_count != 0 || user.message.warning_count != 0),
        .status_bit18 = flag(user.monitor.status_bit18 != 0),
        .restarted = flag(axis->restart_seen),
        .status_bit26 = flag(drive.status_bit26[user.header.channel % channelsPerDrive] != 0),
    };
}

enum class ReadDriveStatusStep : u8 { idle, show, error = errorStep };

struct ReadDriveStatus : Block<MC_QV_ReadDriveStatus_typ, ReadDriveStatusStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // a lost drive shows in the record

    // Taken back before the steps in each call, so it can be TRUE only when show() has got through
    // its checks in this very call.
    void beforeSteps() { fb.AxisInitialized = false; }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::show: return show();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.step == errorStep)
            clearRecord();
    }

private:
    // A record of an earlier run may by now be another's.
    Next begin()
    {
        // Comes before start(), since a start that fails leads to clearRecord() in afterSteps(),
        // which would otherwise write through the old pointer.
        fb.status_latched = nullptr;
        if (!start())
            return endCall;
        if (fb.DriveStatus == nullptr)
            return fail(Error::invalidDataAddress);
        fb.status_latched = fb.DriveStatus;
        return accept(Step::show);
    }

    Next show()
    {
        if (!require(Check::sameAxis))
            return endCall;
        // The caller may move to another record during the run. A pointer that turns null is
        // ignored, and the last good one is still written.
        if (fb.DriveStatus != nullptr)
            fb.status_latched = fb.DriveStatus;
        if (!fb.Enable) {
            clearRecord();
            return Step::idle;
        }
        *fb.status_latched = driveStatusOf(axis);
        fb.AxisInitialized = axis.isOnNetwork() && axis.user().global.init != 0;
        fb.Valid = true;
        return endCall;
    }

    void clearRecord() const
    {
        // Null when the run failed before a record was latched; there is nothing to empty then.
        if (fb.status_latched != nullptr)
            *fb.status_latched = {};
    }
};

enum class GetHardwareInfoStep : u8 { idle, await = 10, done = 20, error = errorStep };

struct GetHardwareInfo : Block<MC_QV_GetHardwareInfo_typ, GetHardwareInfoStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // a drive that is away is waited for

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::await: return await();
        case Step::done: return hold();
        case Step::error: return hold();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        if (axis.isOnCan())
            return fail(Error::notAvailableOnCan);
        fb.Busy = true;
        return accept(Step::await);
    }

    // The manager has read the information when the drive has reached network phase 90, and forgets it at any other.
    Next await()
    {
        fb.Busy = true;
        // A check that has not passed means two things: with an error the run ends, without one
        // the block just waits for another call.
        if (const CheckResult init = initDone(axis); !init.passed())
            return init.error != Error::none ? fail(init.error) : endCall;
        const nc_mod_head& drive = *axis->mc_node->nc_mod;
        // The flag is read before the copy, and that order must stay: the information counts only
        // once the flag is set.
        if (observe(drive.hardware_info_valid) == 0)
            return endCall;
        fb.HardwareInfo = drive.hardware_info;
        return finish(Step::done);
    }

    // Serves done and error alike, with Done set in the first alone. When Execute falls, or a new
    // edge arrives, it empties the output and goes to idle, from where an Execute that is still
    // TRUE begins the next run.
    Next hold()
    {
        if (fb.Execute && !newEdge()) {
            fb.Done = fb.step == raw(Step::done);
            return endCall;
        }
        fb.HardwareInfo = {};
        return Step::idle;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_ReadDriveStatus(MC_QV_ReadDriveStatus_typ* instance)
{
    mc::callBlock<mc::ReadDriveStatus>(*instance, FbId::qvReadDriveStatus);
}

void vrd7::MC_QV_GetHardwareInfo(MC_QV_GetHardwareInfo_typ* instance)
{
    mc::callBlock<mc::GetHardwareInfo>(*instance, FbId::qvGetHardwareInfo);
}
