// The basis initialisation brings all drives up together. The error of one drive takes only that drive out of the
// remaining phases; it stays in the module's network error for the NC task to report.
#pragma once

#include "nc_manager/tasks/state.h"

namespace vrd7::man {

struct nc_mod;

// The NC task calls this for every module in every cycle before a basis initialisation that an NC action has asked
// for. True while the module is not yet ready for it.
bool BasisInitPrologue(nc_mod& mod, manager_state request);

// The idle task calls these two, one after the other. The epilogue hands the manager back to the NC task, in the state
// `reporting_network_errors`.
void BasisInitExecute(nc_list& list, manager_state request);
void BasisInitEpilogue(nc_list& list);

} // namespace vrd7::man
