// What a download of system modules keeps for each drive and for each POWERLINK interface. Only the idle task uses it.
#pragma once

#include "shared/par_ids.h"

#include <array>
#include <optional>

namespace vrd7::man {

// What tells two builds of a system module apart.
struct sysmod_identity {
    u32 length = 0;
    u16 version = 0;
    std::array<u8, 5> date_time{};

    bool operator==(const sysmod_identity&) const = default;
};

struct burned_module {
    ParId par_id{};
    sysmod_identity identity;
};

struct drive_download {
    u16 progress = 0; // of the image that is being sent, in percent
    std::optional<burned_module> burned;
};

// The times are those of _siosGetTimeUsec.
struct broadcast_pacing {
    bool takes_part = false;
    u32 requested_at = 0;
    std::optional<u32> seen_free_at; // the channel, since that request
};

} // namespace vrd7::man
