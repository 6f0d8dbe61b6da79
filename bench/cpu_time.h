// The benchmarks' clock. It stands still while Linux runs another process in our place.
#pragma once

#include <chrono>
#include <ctime>

namespace vrd7::bench {

using Nanoseconds = std::chrono::duration<double, std::nano>;

inline Nanoseconds cpuTime()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds{time.tv_sec} + std::chrono::nanoseconds{time.tv_nsec};
}

} // namespace vrd7::bench
