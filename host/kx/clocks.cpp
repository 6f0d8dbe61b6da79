#include "host/kx/system.h"

#include <ctime>

namespace vrd7::host::os {
namespace {

constexpr i64 microsecondsPerSecond = 1'000'000;
constexpr int firstYearOfTm = 1900;

struct CalendarTime {
    u32 seconds;
    u32 microseconds;
};

CalendarTime calendarTime()
{
    const i64 time = theSystem().calendarOffset + static_cast<i64>(theSystem().scheduler.now());
    return {static_cast<u32>(time / microsecondsPerSecond), static_cast<u32>(time % microsecondsPerSecond)};
}

} // namespace

void System::setCalendar(const kx::DateTime& time)
{
    const i64 microseconds =
        DTStructure_TO_DT(&time) * microsecondsPerSecond + time.millisecond * 1000 + time.microsecond;
    calendarOffset = microseconds - static_cast<i64>(scheduler.now());
}

extern "C" {

u32 RtkReadUsecCounter()
{
    return theSystem().options.microsecondClock + static_cast<u32>(theSystem().scheduler.now());
}

u32 _siosGetTimeStamp()
{
    return RtkReadUsecCounter();
}

u32 _siosGetTimeUsec()
{
    return RtkReadUsecCounter();
}

u32 _siosGetTickUsec()
{
    return static_cast<u32>(theSystem().options.systemTick.count());
}

kx::Status RtkGetRealTimeClock(kx::DateTime* now)
{
    const CalendarTime time = calendarTime();
    DT_TO_DTStructure(time.seconds, now);
    now->millisecond = static_cast<u16>(time.microseconds / 1000);
    now->microsecond = static_cast<u16>(time.microseconds % 1000);
    return kx::ok;
}

kx::Status _siosClockGetTime(u32* seconds, u32* nanoseconds)
{
    const CalendarTime time = calendarTime();
    *seconds = time.seconds;
    *nanoseconds = time.microseconds * 1000;
    return kx::ok;
}

kx::Status DT_TO_DTStructure(u32 seconds, kx::DateTime* time)
{
    const std::time_t sinceEpoch = seconds;
    std::tm fields{};
    gmtime_r(&sinceEpoch, &fields);
    *time = {.year = static_cast<u16>(fields.tm_year + firstYearOfTm),
             .month = static_cast<u8>(fields.tm_mon + 1),
             .day = static_cast<u8>(fields.tm_mday),
             .weekday = static_cast<u8>(fields.tm_wday),
             .hour = static_cast<u8>(fields.tm_hour),
             .minute = static_cast<u8>(fields.tm_min),
             .second = static_cast<u8>(fields.tm_sec)};
    return kx::ok;
}

u32 DTStructure_TO_DT(const kx::DateTime* time)
{
    std::tm fields{.tm_sec = time->second,
                   .tm_min = time->minute,
                   .tm_hour = time->hour,
                   .tm_mday = time->day,
                   .tm_mon = time->month - 1,
                   .tm_year = time->year - firstYearOfTm};
    return static_cast<u32>(timegm(&fields));
}

} // extern "C"
} // namespace vrd7::host::os
