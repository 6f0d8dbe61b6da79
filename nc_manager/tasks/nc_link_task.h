// The NC link task, which watches for the engineering tool's requests. The argument is the nc_list.
#pragma once

namespace vrd7::man {

// One cycle, and the kernel task around it.
void nc_link_task_TK_begin_funct(void* list);
void nc_link_task_TK_begin(void* list);

} // namespace vrd7::man
