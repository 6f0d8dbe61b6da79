#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/hand_over.h"

#include <vrd7/drive_state.h>

#include <algorithm>

namespace vrd7::mc {
namespace {

struct NetworkRequest {
    NetworkCommand command;
    u16 action; // of ncNETWORK_CONTROL
    bool onManager;
    bool onAxis;
};

constexpr NetworkRequest networkRequests[] = {
    {NetworkCommand::init, ncINIT, true, true},
    {NetworkCommand::restart, ncSKIP_BASIS_INIT, false, true},
    {NetworkCommand::initAll, ncBASIS_INIT, true, false},
};

const NetworkRequest* requestFor(NetworkCommand command, bool onManager)
{
    for (const NetworkRequest& request : networkRequests)
        if (request.command == command && (onManager ? request.onManager : request.onAxis))
            return &request;
    return nullptr;
}

bool isOnDrive(const McNode& drive, const McMod& channel)
{
    return std::ranges::any_of(drive.channels, [&channel](const McMod& own) { return &own == &channel; });
}

// A drive goes on with its movements while it is initialised anew, whereas the library starts its axes anew in
// ErrorStop, out of which MC_Reset would bring them to Standstill. The axes of the drive of `axis`, or of all drives
// when there is none, must therefore stand.
bool movesAnAxis(AxisView axis)
{
    for (const McNode& drive : library.p_mc_list->nodes) {
        if (axis && !isOnDrive(drive, axis.channel()))
            continue;
        for (McMod& channel : drive.channels) {
            const auto moves = [](McObj& obj) { return obj.nc_obj != nullptr && AxisView{obj}.isMoving(); };
            if (!channel.mc_disabled && std::ranges::any_of(channel.axes(), moves))
                return true;
        }
    }
    return false;
}

enum class NetworkInitStep : u8 { idle, submit = 10, await = 20, done = 30, error = errorStep };

struct NetworkInit : Block<MC_QV_NetworkInit_typ, NetworkInitStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // a drive that is away is waited for

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::submit: return submit();
        case Step::await: return await();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        if (axis && !axis.isReal())
            return fail(Error::wrongAxisType);
        if (requestFor(fb.Command, object.isManager()) == nullptr)
            return fail(Error::invalidInput);
        fb.command_latched = fb.Command;
        return Step::submit;
    }

    Next submit()
    {
        fb.Busy = true;
        if (fb.command_latched != NetworkCommand::restart && movesAnAxis(axis))
            return fail(Error::wrongState);
        const NetworkRequest& request = *requestFor(fb.command_latched, object.isManager());
        switch (McNcaction(object, ncNETWORK_CONTROL, request.action, id)) {
        case Status::ok: return Step::await;
        case Status::busy: return endCall;
        default: return fail(Error::invalidInput);
        }
    }

    Next await()
    {
        fb.Busy = true;
        const NetGlobalNetwork* const all = managerNetwork();
        const bool allInitialised = all != nullptr && observe(all->init) != 0;
        if (fb.command_latched == NetworkCommand::restart)
            return awaitRestart(allInitialised);
        if (object.isManager() || fb.command_latched == NetworkCommand::initAll) {
            if (allInitialised)
                return finish(Step::done);
            return all != nullptr && observe(all->phase) != 0 ? endCall : fail(Error::driveError);
        }
        // The drive shows that its operating system has started long before its initialisation has ended, which may
        // still fail: only the end counts.
        const AxisNetwork& network = axis.user().network;
        if (observe(network.init) != 0)
            return finish(Step::done);
        return observe(network.phase) != 0 ? endCall : fail(Error::driveError);
    }

    // The drive has left the basis initialisation when it stands at phase 0, which it cannot once it is initialised.
    Next awaitRestart(bool allInitialised)
    {
        const AxisNetwork& network = axis.user().network;
        if (observe(network.phase) == 0)
            return finish(Step::done);
        if (observe(network.init) != 0 || allInitialised)
            return fail(Error::commandNotPossibleNow);
        return endCall;
    }

    // Without the manager object its bytes count as 0.
    static const NetGlobalNetwork* managerNetwork()
    {
        const NcObjectView manager = NcObjectView::manager();
        return manager ? &manager.netGlobal().network : nullptr;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_NetworkInit(MC_QV_NetworkInit_typ* instance)
{
    mc::callBlock<mc::NetworkInit>(*instance, FbId::qvNetworkInit);
}
