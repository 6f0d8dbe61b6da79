// What the library does in the NC manager's cycle.
#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/module/lifecycle.h"

namespace vrd7::mc {
namespace {

// An axis without a deployment record fails its init in its first cycle, and nothing brings it into service after that:
// a program or the NC test that takes it later finds it failed, as it would have found it in that first cycle. So the
// cycle leaves it alone from then on.
bool isServed(const McObj& obj)
{
    return obj.deployed || !obj.init_done;
}

} // namespace

// All axis machines run before any channel's frames are exchanged: a cyclic write may send what another drive's axis
// machine has just written, and a cyclic read may fill what another one reads. The pass over the axes notes for the
// pass over the channels what the real axis' records say, so that the chain of records is followed once a cycle.
void cyclicBeginFunction(void* mcList)
{
    if (library.initError)
        return;
    McList& list = *static_cast<McList*>(mcList);
    for (McMod& channel : list.mods) {
        if (channel.mc_disabled)
            continue;
        for (McObj& obj : channel.axes())
            if (isServed(obj))
                runAxisMachine(obj);
        noteRealAxis(channel);
    }
    runChannels(list);
    requestCanSendEntries(list);
}

} // namespace vrd7::mc
