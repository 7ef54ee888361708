// What the tool's windows hold in a benchmark, filled as the line would fill them: a day of
// 50 ms polling in the trend, through the reply handler's own call, and the line monitor's ring
// of 100 000 rows, through the serial layer's observer calls.
#pragma once

#include "transactions/measurementobserver.h"

#include <array>
#include <cstddef>
#include <cstdint>

class MonitorFeed;
class TrendFeed;

// Points a series holds after a day of polling at 50 ms.
constexpr std::size_t kDayOfPoints = 1'728'000;

// One whole measurement reply of station 1 to the default read, as the handler hands it over.
struct MeasurementReply
{
    std::array<std::uint8_t, 9> bytes{};
    MeasurementSeen seen;

    void set(std::uint16_t moisture, std::uint16_t temperature);
};

// The i-th reading of a day of the simulator's kind of values: slow waves, a little noise.
std::uint16_t moistureAt(std::size_t i);
std::uint16_t temperatureAt(std::size_t i);

// Fills the feed with n points 50 ms apart, ending now.
void fillTrendDay(TrendFeed& feed, std::size_t n = kDayOfPoints);

// Fills the monitor's ring with request and reply rows, a little more than it holds, and waits
// until the last reply's silence has ended it.
void fillMonitorRing(MonitorFeed& feed);
