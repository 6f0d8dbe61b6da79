/*
 * Reads the real-time clock afresh on each call and gives the time as a record, in packed form, or
 * as text for file and module names.
 */
#include "nc_manager/storage/clock.h"

#include "platform/time.h"

namespace vrd7::man {

calendar_time nc_get_date_time()
{
    kx::DateTime now{};
    RtkGetRealTimeClock(&now);
    // Milliseconds are cut to hundredths, not rounded: 987 becomes 98.
    return {now.year, now.month, now.day, now.hour, now.minute, now.second, static_cast<u8>(now.millisecond / 10)};
}

date_time_t5 nc_get_date_time_t5()
{
    return nc_pack_date_time_t5(nc_get_date_time());
}

void nc_file_date_time_string(TextBuilder& name, const calendar_time& time)
{
    name.format("_%u%02u%02u_%02u%02u%02u%02u", time.year, time.month, time.day, time.hour, time.minute, time.second,
                time.hundredths);
}

void nc_QvModDefaultNameDateTimeKey(TextBuilder& name, std::string_view suffix)
{
    const calendar_time now = nc_get_date_time();
    // Month and year are left out, so a name can come back: the 31st at 12:34:56 gives "31123456"
    // in any month that has that day.
    name.format("%02u%02u%02u%02u", now.day, now.hour, now.minute, now.second).append(suffix);
}

} // namespace vrd7::man
