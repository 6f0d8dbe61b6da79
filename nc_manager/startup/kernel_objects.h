// The message FIFO, the NC idle task and the critical sections.
#pragma once

#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_list;

// Stops at the first one that exists already or cannot be created, and says which; else the number is Error::none.
err_rec create_kernel_objects(nc_list& list);

} // namespace vrd7::man
