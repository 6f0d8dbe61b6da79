// What a trace reads from and writes to its data object: the recorded data, and the configuration. These run in the
// idle task and take a trace object. Each gives the ident of the data module, 0 for a file, or nothing after a failure.
#pragma once

#include "shared/err_rec.h"

#include <optional>

namespace vrd7::man {

struct nc_obj;

// Of the drives that the work area lists. After a failure a module or file stays as far as it was written.
std::optional<u32> rzt_cmd_mutrc_upload(nc_obj& trace, err_rec& err);

std::optional<u32> rzt_cmd_mutrc_mtc_save(nc_obj& trace, err_rec& err);
// A failure leaves the trace's record as it was.
std::optional<u32> rzt_cmd_mutrc_mtc_load(nc_obj& trace, err_rec& err);

} // namespace vrd7::man
