// What the library does in the NC manager's cycle.
#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/module/lifecycle.h"

namespace vrd7::mc {

void cyclicBeginFunction(void* mcList)
{
    if (library.initError)
        return;
    McList& list = *static_cast<McList*>(mcList);
    for (McObj& obj : list.objs)
        if (!obj.mc_mod->mc_disabled)
            runAxisMachine(obj);
    runChannels(list);
    requestCanSendEntries(list);
}

} // namespace vrd7::mc
