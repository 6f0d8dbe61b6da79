// The transfers that the idle task carries out for a channel object, one for each TransferKind. Each runs to its end
// and leaves its outcome in the job.
#pragma once

#include "nc_manager/storage/data_object.h"
#include "nc_manager/transfer/state.h"

namespace vrd7::man {

void rzt_cmd_dat_block_download(transfer_job& job);
void rzt_cmd_dat_block_upload(transfer_job& job); // into a data object, or into the caller's buffer
void rzt_cmd_xml_vrd_par_download(transfer_job& job);
void rzt_cmd_xml_vrd_par_upload(transfer_job& job);

// Reads the parameters that `table` lists from the drive, and stores the table with their values as `target`.
std::optional<transfer_result> rzt_cmd_xml_vrd_par_upload_execute(const drive_port& port, Bytes table,
                                                                  bool reserved_allowed, const data_object& target,
                                                                  u8 memory_type);

} // namespace vrd7::man
