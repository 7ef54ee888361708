// What the plotting widget gets for a span of the trend: at most two points per pixel column
// and series (the lowest and the highest, in their order in time, at their own times), a NaN
// value wherever the line breaks, and the minimum, maximum and mean of the span. The cost
// follows the points in the span, never the widget's, and the widget never holds more than a
// few thousand points whatever the ring holds. Values are in % and degrees (hundredths / 100).
#pragma once

#include "trend/trendring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trend {

struct PlotSeries
{
    std::vector<double> keys;   // seconds since 1970 (UTC)
    std::vector<double> values; // NaN: the line breaks here
};

struct SpanStats
{
    std::size_t count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
};

struct PlotSpan
{
    PlotSeries moisture;
    PlotSeries temperature;
    SpanStats moistureStats;
    SpanStats temperatureStats;
};

// Points of [fromMs, toMs], in `columns` equal columns (at least 1). The point just before and
// the point just after the span are added too, so the line runs to the edges of the plot.
PlotSpan decimate(const TrendRing& ring, std::int64_t fromMs, std::int64_t toMs, int columns);

} // namespace trend
