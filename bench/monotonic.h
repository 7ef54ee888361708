// CLOCK_MONOTONIC in nanoseconds: one clock for every process of a run, so a child's time stamps
// and ours can be subtracted; and the calling thread's CPU time.
#pragma once

#include <cstdint>
#include <ctime>

inline std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// CPU time of the calling thread in nanoseconds.
inline std::int64_t threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline double nsToUs(std::int64_t ns)
{
    return double(ns) / 1000.0;
}
