// The two clocks of a monitor row: a steady one in microseconds for the silences and the
// intervals between frames, and the wall clock in milliseconds since the epoch for the time
// shown to the user. The caller reads both at the same moment.
#pragma once

#include <cstdint>

using Micros = std::int64_t;

struct Stamp
{
    Micros steady = 0;       // any steady origin
    std::int64_t wallMs = 0; // milliseconds since 1970-01-01 UTC
};
