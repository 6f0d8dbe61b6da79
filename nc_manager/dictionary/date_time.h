// The date and time of module headers and drive parameters, packed into five bytes.
#pragma once

#include "shared/types.h"

#include <array>

namespace vrd7::man {

// From the top bit of the first byte on: year code (7 bits), month (4), day (5), hour (5), minute (6), second (6),
// hundredths (7).
using date_time_t5 = std::array<u8, 5>;

struct calendar_time {
    u16 year;
    u8 month; // 1 to 12
    u8 day;   // 1 to 31
    u8 hour;
    u8 minute;
    u8 second;
    u8 hundredths;
};

// The year code counts from 1900 as long as it can, which is until 2027, and then from 2000.
date_time_t5 nc_pack_date_time_t5(const calendar_time& time);

// Year codes below 70 count from 2000, the others from 1900.
calendar_time unpack_date_time_t5(const date_time_t5& packed);

} // namespace vrd7::man
