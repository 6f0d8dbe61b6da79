#include "nc_manager/dictionary/date_time.h"

namespace vrd7::man {

date_time_t5 nc_pack_date_time_t5(const calendar_time& time)
{
    u64 bits = 0;
    const auto append = [&bits](unsigned value, unsigned width) {
        bits = bits << width | (value & ((1U << width) - 1));
    };
    append(time.year - (time.year <= 2027 ? 1900U : 2000U), 7);
    append(time.month, 4);
    append(time.day, 5);
    append(time.hour, 5);
    append(time.minute, 6);
    append(time.second, 6);
    append(time.hundredths, 7);

    date_time_t5 packed{};
    for (auto byte = packed.rbegin(); byte != packed.rend(); ++byte, bits >>= 8)
        *byte = static_cast<u8>(bits);
    return packed;
}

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
