// Where the data of a transfer lies, by the caller's record.
#pragma once

#include "nc_manager/storage/data_object.h"
#include "nc_manager/transfer/state.h"

namespace vrd7::man {

// The module or file that a data-block record names.
data_object data_object_of(const datblock_axstruct& record);

// The address and length of a transfer record.
bool find_callers_memory(err_rec& err, const datbl_user& record, Bytes& data);

// The data module that a transfer record names, or without a name its memory.
bool find_callers_data(transfer_job& job, const datbl_user& record, nc_module_type type, input_source& source);

} // namespace vrd7::man
