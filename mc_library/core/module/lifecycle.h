// The life of the library, from the module's init entry through the NC manager's cycles to its exit entry.
#pragma once

#include "mc_library/core/module/mc_list.h"

namespace vrd7::mc {

enum class InitResult : u16 {
    bound = 0,
    noManager = raw(Status::noManager),
    failed = raw(Error::libraryStartFailed), // the cause is in the logbook
};

// Binds the library to the NC manager and builds McList. What it has built when it fails is left for the exit.
InitResult initMCLibrary();
void exitMCLibrary();

// The steps of initMCLibrary(). Each has written to the logbook when it answers false.
bool allocateMcList(const nc_list_head& manager);
bool linkDrives(McList& list, const nc_list_head& manager);

// The hook that the NC manager calls in its cyclic task, once in every NC cycle. The argument is the McList.
void cyclicBeginFunction(void* mcList);

} // namespace vrd7::mc
