// Reading and checking one "NcObject" element of the deployment.
#pragma once

#include "nc_manager/config/nc_cfg.h"
#include "nc_manager/config/xml_reader.h"

namespace vrd7::man {

enum class verdict {
    accepted,
    ignored, // disabled, or not this manager's business: no record and no message
    refused, // the reason is in the logbook
};

// Fills `record`, whose hardware id is set, from the attributes at the reader's cursor, and checks it against the
// configuration and the records that the summary already has.
verdict read_nc_depl_rec(nc_xml& xml, const nc_cfg_context& context, nc_cfg_summary& summary, nc_depl_rec& record);

// Writes an error entry into the logbook.
void log_deployment_error(std::string_view text, u32 info = 0);

} // namespace vrd7::man
