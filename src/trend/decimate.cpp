#include "trend/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trend {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The lowest and the highest point of one series inside one column and segment.
struct Extremes
{
    bool any = false;
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int64_t lowMs = 0;
    std::int64_t highMs = 0;

    void take(std::int32_t v, std::int64_t t)
    {
        if (!any || v < low) {
            low = v;
            lowMs = t;
        }
        if (!any || v > high) {
            high = v;
            highMs = t;
        }
        any = true;
    }
    void flush(PlotSeries& out)
    {
        if (!any)
            return;
        const auto put = [&](std::int64_t t, std::int32_t v) {
            out.keys.push_back(t / 1000.0);
            out.values.push_back(v / 100.0);
        };
        if (lowMs == highMs) {
            put(lowMs, low);
        } else if (lowMs < highMs) {
            put(lowMs, low);
            put(highMs, high);
        } else {
            put(highMs, high);
            put(lowMs, low);
        }
        any = false;
    }
};

void breakLine(PlotSeries& s, std::int64_t t)
{
    if (!s.values.empty() && !std::isnan(s.values.back())) {
        s.keys.push_back(t / 1000.0);
        s.values.push_back(kNaN);
    }
}

struct Sums
{
    std::size_t count = 0;
    std::int64_t sum = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    void take(std::int32_t v)
    {
        min = count == 0 ? v : std::min(min, v);
        max = count == 0 ? v : std::max(max, v);
        sum += v;
        ++count;
    }
    SpanStats stats() const
    {
        if (count == 0)
            return {};
        return {count, min / 100.0, max / 100.0, static_cast<double>(sum) / count / 100.0};
    }
};

} // namespace

PlotSpan decimate(const TrendRing& ring, std::int64_t fromMs, std::int64_t toMs, int columns)
{
    PlotSpan out;
    if (ring.empty() || toMs < fromMs)
        return out;
    columns = std::max(columns, 1);
    const std::size_t first = ring.lowerBound(fromMs);
    std::size_t last = ring.lowerBound(
        toMs == std::numeric_limits<std::int64_t>::max() ? toMs : toMs + 1); // one past the span
    // The neighbours outside the span carry the line to the plot's edges; they count in no
    // statistic.
    const std::size_t begin = first > 0 ? first - 1 : first;
    const std::size_t end = last < ring.size() ? last + 1 : last;

    const double width = static_cast<double>(toMs - fromMs) + 1;
    Extremes m;
    Extremes t;
    Sums ms;
    Sums ts;
    long column = std::numeric_limits<long>::min();
    for (std::size_t i = begin; i < end; ++i) {
        const RingPoint& p = ring.at(i);
        const std::int32_t mv = p.moistureRegister;
        const TrendSample s = p.sample();
        const std::int32_t tv = s.temperature();
        long c = static_cast<long>(std::floor((p.timeMs - fromMs) / width * columns));
        c = std::clamp<long>(c, -1, columns); // the neighbours get columns of their own
        if (c != column || p.startsSegment) {
            m.flush(out.moisture);
            t.flush(out.temperature);
            column = c;
        }
        if (p.startsSegment && i > begin) {
            breakLine(out.moisture, p.timeMs);
            breakLine(out.temperature, p.timeMs);
        }
        m.take(mv, p.timeMs);
        t.take(tv, p.timeMs);
        if (i >= first && i < last) {
            ms.take(mv);
            ts.take(tv);
        }
    }
    m.flush(out.moisture);
    t.flush(out.temperature);
    out.moistureStats = ms.stats();
    out.temperatureStats = ts.stats();
    return out;
}

} // namespace trend
