/*
 * Reduces a span of the ring to plottable points in one pass from the oldest to the newest, and
 * gathers the span's statistics on the way. decimate() feeds two kinds of accumulator: Extremes
 * holds the column being filled and is flushed when the column changes or a segment starts, while
 * Sums runs on over the whole span. Where it can, the loop takes a group of 64 points by its
 * summary and otherwise goes point by point. At a break the order is flush, then breakLine(), then
 * take(), so the NaN lands between the older and the newer points.
 */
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

    // A group's lowest and highest, each at its own time.
    void takeGroup(std::int32_t lo, std::int64_t loMs, std::int32_t hi, std::int64_t hiMs)
    {
        if (loMs <= hiMs) {
            take(lo, loMs);
            take(hi, hiMs);
        } else {
            take(hi, hiMs);
            take(lo, loMs);
        }
    }
    void take(std::int32_t v, std::int64_t t)
    {
        // Strict comparisons keep the time of the first occurrence, as the ring's summaries do, so
        // a repeated extreme does not move its point. While any is false both tests pass, and the
        // first value becomes low and high together.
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
        // One point, or a run of one constant value, has both extremes at the same time and gives
        // a single plot point.
        if (lowMs == highMs) {
            put(lowMs, low);
        } else if (lowMs < highMs) {
            put(lowMs, low);
            put(highMs, high);
        } else {
            put(highMs, high);
            put(lowMs, low);
        }
        // low and high need no reset, since the next take() overwrites them while any is false.
        any = false;
    }
};

// Adds a NaN only after a real value, so a series neither starts with a break nor holds two in a
// row. Pending extremes must be flushed first, or they would land behind the break.
void breakLine(PlotSeries& s, std::int64_t t)
{
    if (!s.values.empty() && !std::isnan(s.values.back())) {
        s.keys.push_back(t / 1000.0);
        s.values.push_back(kNaN);
    }
}

struct Sums
{
    // count doubles as the "nothing taken yet" mark, so it has to be raised after min and max:
    // their initial 0 would otherwise win over positive readings.
    std::size_t count = 0;
    std::int64_t sum = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    void takeGroup(std::int32_t lo, std::int32_t hi, std::int64_t groupSum, std::size_t n)
    {
        min = count == 0 ? lo : std::min(min, lo);
        max = count == 0 ? hi : std::max(max, hi);
        sum += groupSum;
        count += n;
    }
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
        // The cast comes before the division because count is unsigned: a negative temperature sum
        // would turn into a huge number. A sum of -500 over 2 points gives -2.5.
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
    // lowerBound() finds the first point at or after a time, so toMs + 1 includes points at toMs
    // itself; the largest value is passed unchanged because adding 1 would overflow.
    std::size_t last = ring.lowerBound(
        toMs == std::numeric_limits<std::int64_t>::max() ? toMs : toMs + 1); // one past the span
    // The neighbours outside the span carry the line to the plot's edges; they count in no
    // statistic.
    const std::size_t begin = first > 0 ? first - 1 : first;
    const std::size_t end = last < ring.size() ? last + 1 : last;

    // The + 1 keeps toMs inside the last column. For 0 to 999 ms and 10 columns the scale is 0.01,
    // so 999 falls in column 9 and 1000 in column 10, which is left to the neighbour after the
    // span.
    const double scale = columns / (static_cast<double>(toMs - fromMs) + 1);
    const auto columnOf = [&](std::int64_t timeMs) {
        const long c = static_cast<long>(std::floor((timeMs - fromMs) * scale));
        return std::clamp<long>(c, -1, columns); // the neighbours get columns of their own
    };
    constexpr std::size_t kGroup = TrendRing::kGroupPoints;
    Extremes m;
    Extremes t;
    Sums ms;
    Sums ts;
    // A value columnOf() cannot return, so the first point opens a column.
    long column = std::numeric_limits<long>::min();
    std::size_t i = begin;
    while (i < end) {
        // A whole group inside the span, inside one column and with no break in it counts at
        // once, by its summary.
        if (i % kGroup == 0 && i >= first && i + kGroup <= last) {
            const RingSummary& g = ring.group(i / kGroup);
            const long c = columnOf(ring.at(i).timeMs);
            // Times never decrease in the ring, so equal columns for the first and last point
            // cover the 64 between them. A group with a segment start goes point by point, to put
            // the break at its place.
            if (!g.anySegmentStart && c == columnOf(ring.at(i + kGroup - 1).timeMs)) {
                if (c != column) {
                    m.flush(out.moisture);
                    t.flush(out.temperature);
                    column = c;
                }
                m.takeGroup(g.moistureMin, g.moistureMinMs, g.moistureMax, g.moistureMaxMs);
                t.takeGroup(g.temperatureMin, g.temperatureMinMs, g.temperatureMax,
                            g.temperatureMaxMs);
                ms.takeGroup(g.moistureMin, g.moistureMax, g.moistureSum, kGroup);
                ts.takeGroup(g.temperatureMin, g.temperatureMax, g.temperatureSum, kGroup);
                i += kGroup;
                continue;
            }
        }
        const RingPoint& p = ring.at(i);
        const std::int32_t mv = p.moistureRegister;
        const std::int32_t tv = p.sample().temperature();
        const long c = columnOf(p.timeMs);
        // A segment start flushes even within one column, so extremes from both sides of a break
        // are not merged.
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
        ++i;
    }
    // The last column is still pending when the loop ends.
    m.flush(out.moisture);
    t.flush(out.temperature);
    out.moistureStats = ms.stats();
    out.temperatureStats = ts.stats();
    return out;
}

} // namespace trend
