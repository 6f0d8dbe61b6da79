// The network initialisation of one drive, while the others keep running. It blocks the idle task.
#pragma once

#include "nc_manager/boot/state.h"

namespace vrd7::man {

// Takes the drive from the given step to phase `initialised`. False with the reason in the module's network error.
bool NetworkInit(nc_mod& mod, init_step start);

} // namespace vrd7::man
