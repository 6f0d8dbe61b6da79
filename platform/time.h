// Clocks and the calendar. The microsecond clocks wrap after 71 minutes, so only differences of
// their readings mean anything. Names that begin with "_" are bound with sysSymFindByName.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

struct DateTime {
    u16 year;
    u8 month;   // 1 to 12
    u8 day;     // 1 to 31
    u8 weekday; // 0 is Sunday
    u8 hour;
    u8 minute;
    u8 second;
    u16 millisecond;
    u16 microsecond;
};

} // namespace vrd7::kx

extern "C" {

vrd7::u32 RtkReadUsecCounter();
vrd7::kx::Status RtkGetRealTimeClock(vrd7::kx::DateTime* now);

// Both in microseconds.
vrd7::u32 _siosGetTimeStamp();
vrd7::u32 _siosGetTimeUsec();
// The period of the system tick, of which every cycle time is a multiple.
vrd7::u32 _siosGetTickUsec();
// The calendar time, counted from the start of 1970.
vrd7::kx::Status _siosClockGetTime(vrd7::u32* seconds, vrd7::u32* nanoseconds);

// Between seconds since the start of 1970 and the calendar. Bound with SystemGotSearch.
vrd7::kx::Status DT_TO_DTStructure(vrd7::u32 seconds, vrd7::kx::DateTime* time);
vrd7::u32 DTStructure_TO_DT(const vrd7::kx::DateTime* time);
}
