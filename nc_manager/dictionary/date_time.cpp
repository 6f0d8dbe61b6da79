#include "nc_manager/dictionary/date_time.h"

namespace vrd7::man {

calendar_time unpack_date_time_t5(const date_time_t5& packed)
{
    u64 bits = 0;
    for (const u8 byte : packed)
        bits = bits << 8 | byte;
    const auto field = [bits](unsigned lowest_bit, unsigned width) {
        return static_cast<u8>(bits >> lowest_bit & ((1U << width) - 1));
    };

    const u8 year_code = field(33, 7);
    return {.year = static_cast<u16>(year_code + (year_code < 70 ? 2000 : 1900)),
            .month = field(29, 4),
            .day = field(24, 5),
            .hour = field(19, 5),
            .minute = field(13, 6),
            .second = field(7, 6),
            .hundredths = field(0, 7)};
}

} // namespace vrd7::man
