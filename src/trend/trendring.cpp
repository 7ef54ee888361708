/*
 * Stores points in order of arrival and updates the summary of a point's group in the same step,
 * so the two agree after add() returns. add() also holds back a time that runs backwards, which
 * lets lowerBound() search by halving and nearest() compare just two neighbours.
 */
#include "trend/trendring.h"

#include <algorithm>

namespace trend {

// Rounds down to whole blocks but keeps at least two, so a drop still leaves a block of points: 10
// 000 becomes 8192.
TrendRing::TrendRing(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(kBlockPoints * 2, capacity / kBlockPoints * kBlockPoints))
{
}

void TrendRing::add(const TrendSample& s, std::int64_t intervalMs)
{
    RingPoint p;
    p.timeMs = s.timeMs;
    p.moistureRegister = s.moistureRegister;
    p.temperatureRegister = s.temperatureRegister;
    p.station = s.station;
    if (m_size > 0) {
        const std::int64_t last = back().timeMs;
        p.timeMs = std::max(p.timeMs, last);
        // Measured from the held time, so a clock set back gives a difference of 0 and no break.
        p.startsSegment = isGap(last, p.timeMs, intervalMs);
    }
    if (m_size == m_capacity) {
        // Drop the oldest whole block; the ring then has room for a block's worth again.
        m_blocks.pop_front();
        m_size -= kBlockPoints;
        m_dropped += kBlockPoints;
    }
    const std::size_t j = m_size;
    if (j / kBlockPoints >= m_blocks.size())
        m_blocks.push_back(std::make_unique<Block>());
    Block& block = *m_blocks[j / kBlockPoints];
    block.points[j % kBlockPoints] = p;
    RingSummary& g = block.groups[j % kBlockPoints / kGroupPoints];
    const std::int32_t m = p.moistureRegister;
    const std::int32_t t = p.sample().temperature();
    if (j % kGroupPoints == 0) {
        // The first point seeds the extremes, but the sums start at 0 because the shared lines
        // below add it.
        g = RingSummary{m, m, t, t, p.timeMs, p.timeMs, p.timeMs, p.timeMs, 0, 0, false};
    } else {
        if (m < g.moistureMin) {
            g.moistureMin = m;
            g.moistureMinMs = p.timeMs;
        }
        if (m > g.moistureMax) {
            g.moistureMax = m;
            g.moistureMaxMs = p.timeMs;
        }
        if (t < g.temperatureMin) {
            g.temperatureMin = t;
            g.temperatureMinMs = p.timeMs;
        }
        if (t > g.temperatureMax) {
            g.temperatureMax = t;
            g.temperatureMaxMs = p.timeMs;
        }
    }
    g.moistureSum += m;
    g.temperatureSum += t;
    g.anySegmentStart = g.anySegmentStart || p.startsSegment;
    ++m_size;
}

void TrendRing::clear()
{
    // Cleared points count as dropped, so dropped() plus an index stays a point's running number.
    m_dropped += m_size;
    m_blocks.clear();
    m_size = 0;
}

std::size_t TrendRing::lowerBound(std::int64_t timeMs) const
{
    std::size_t lo = 0;
    std::size_t hi = m_size;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (at(mid).timeMs < timeMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t TrendRing::nearest(std::int64_t timeMs) const
{
    const std::size_t i = lowerBound(timeMs);
    if (i == 0 || m_size == 0)
        return i == m_size ? m_size : i;
    if (i == m_size)
        return m_size - 1;
    // A tie goes to the older point: 150 between points at 100 and 200 picks 100.
    return timeMs - at(i - 1).timeMs <= at(i).timeMs - timeMs ? i - 1 : i;
}

} // namespace trend
