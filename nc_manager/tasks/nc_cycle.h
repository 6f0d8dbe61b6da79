// The cyclic NC task. It runs at the start of every cycle of the NC task class, before the user's programs, and never
// waits: what takes long goes to the NC idle task. The argument is the nc_list.
#pragma once

namespace vrd7::man {

// One NC cycle, and the kernel task around it.
void nc_appl_task_TK_begin_funct(void* list);
void nc_appl_task_TK_begin(void* list);

} // namespace vrd7::man
