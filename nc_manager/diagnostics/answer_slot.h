// The memory of the answers that the diagnostics server holds.
#pragma once

#include "nc_manager/diagnostics/state.h"
#include "shared/err_rec.h"

#include <string_view>

namespace vrd7::man {

// Puts a terminated copy of the text in place of the slot's answer. After a failure the slot is as it was.
bool XtvMotionAction_alloc_nc_xml_txt_mem(err_rec& err, nc_xml_txt_mem& slot, std::string_view text);

// An empty slot is no error.
bool XtvMotionAction_free_nc_xml_txt_mem(err_rec& err, nc_xml_txt_mem& slot);

} // namespace vrd7::man
