// Where the interface modules get their turn: in the NC cycle, and in the ZWI task, which is the manager's task in the
// second ZWI task class.
#pragma once

#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_list;

// In every NC cycle, behind the manager's and the MC library's work.
void run_interface_modules(const nc_list& list);

// In the idle task.
err_rec extra_ZWI_task_install(nc_list& list);

// The ZWI task's part in a cycle of its task class: before all other work there, and after it.
enum class zwi_step : u8 { prepare = 1, exchange = 2 };
void extra_ZWI_task_TK_begin_funct(nc_list& list, zwi_step step);

} // namespace vrd7::man
