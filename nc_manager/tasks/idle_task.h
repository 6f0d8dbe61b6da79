// The NC idle task: does the manager's slow work, one message at a time, and holds no critical section meanwhile.
#pragma once

#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_mod;
struct nc_obj;

// The task's body; it never returns. The argument is the nc_list.
void nc_man(void* list);

// For work that concerns an object, or without one the whole drive.
void write_err_rec_into_NcObjects_and_NetTrace(nc_mod& mod, const err_rec& record, nc_obj* object);

} // namespace vrd7::man
