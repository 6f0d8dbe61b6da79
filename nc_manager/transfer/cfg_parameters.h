// The drive parameters in section 1 of "vrd7cfg": a directory of the channels that have some, and a list for each.
#pragma once

#include "shared/bytes.h"
#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_list;

// Gives each channel its list, at start-up. A fault in the directory becomes the start-up error, and then none has one.
void read_p_cfg_vrd_par(nc_list& list);

struct cfg_parameter {
    static constexpr u16 longest_value = 8;

    ParId par_id{};
    u16 version_from = 0; // of the drive's operating system
    Bytes value;
};

// Takes the next parameter off a list, which reaches to the end of the section. False at the end of the list, and with
// the reason in `err` when the record is invalid.
bool take_cfg_parameter(Bytes& list, cfg_parameter& parameter, err_rec& err);

} // namespace vrd7::man
