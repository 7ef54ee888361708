// CLOCK_MONOTONIC in nanoseconds: one clock for every process of a run, so a child's time stamps
// and ours can be subtracted.
#pragma once

#include <cstdint>
#include <ctime>

inline std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline double nsToUs(std::int64_t ns)
{
    return double(ns) / 1000.0;
}
