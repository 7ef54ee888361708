// The points of the trend in a compact ring: 16 bytes a point (and 1.1 for the summaries of
// groups of 64), in blocks of 4096 that are
// allocated as the ring fills, so the memory follows the points held and adding one never
// copies the others. Past its capacity the oldest block is dropped whole. Times never run
// backwards inside the ring (a clock set back is held at the last time), so spans are found by
// binary search. A point that follows the one before it by more than three polling intervals
// starts a new segment: the plot breaks its line there.
#pragma once

#include "trend/trendpoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace trend {

struct RingPoint
{
    std::int64_t timeMs = 0;
    std::uint16_t moistureRegister = 0;
    std::uint16_t temperatureRegister = 0;
    std::uint8_t station = 0;
    bool startsSegment = false; // the line is broken before this point

    TrendSample sample() const
    {
        return TrendSample{timeMs, station, moistureRegister, temperatureRegister};
    }
};
static_assert(sizeof(RingPoint) == 16);

// The extremes and sums of one group of 64 consecutive points (the group of point i is
// i / 64), so that a span's decimation takes whole groups at once where they lie inside one
// pixel column.
struct RingSummary
{
    std::int32_t moistureMin = 0;
    std::int32_t moistureMax = 0;
    std::int32_t temperatureMin = 0;
    std::int32_t temperatureMax = 0;
    std::int64_t moistureMinMs = 0;
    std::int64_t moistureMaxMs = 0;
    std::int64_t temperatureMinMs = 0;
    std::int64_t temperatureMaxMs = 0;
    std::int64_t moistureSum = 0;
    std::int64_t temperatureSum = 0;
    bool anySegmentStart = false;
};

// Whether b, arriving after a, breaks the line: more than three intervals between them. An
// interval of 0 or less (no polling set up yet) never breaks it.
constexpr bool isGap(std::int64_t previousMs, std::int64_t timeMs, std::int64_t intervalMs)
{
    return intervalMs > 0 && timeMs - previousMs > 3 * intervalMs;
}

class TrendRing
{
public:
    static constexpr std::size_t kBlockPoints = 4096;
    static constexpr std::size_t kGroupPoints = 64;
    // A day of 50 ms polling is 1 728 000 points; this holds a little more than that.
    static constexpr std::size_t kDefaultCapacity = 512 * kBlockPoints; // 2 097 152

    explicit TrendRing(std::size_t capacity = kDefaultCapacity);

    // Appends the point; intervalMs is the polling interval in force when it came.
    void add(const TrendSample& s, std::int64_t intervalMs);
    void clear();

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    // i = 0 is the oldest point held.
    const RingPoint& at(std::size_t i) const
    {
        return m_blocks[i / kBlockPoints]->points[i % kBlockPoints];
    }
    // The summary of points [64 g, 64 g + 64), as far as they exist.
    const RingSummary& group(std::size_t g) const
    {
        return m_blocks[g / kGroupsPerBlock]->groups[g % kGroupsPerBlock];
    }
    const RingPoint& back() const { return at(m_size - 1); }
    // Index of the first point at or after timeMs (size() when none).
    std::size_t lowerBound(std::int64_t timeMs) const;
    // Index of the point nearest to timeMs, or size() when empty.
    std::size_t nearest(std::int64_t timeMs) const;
    // The memory of the blocks allocated, in bytes.
    std::size_t bytesHeld() const { return m_blocks.size() * sizeof(Block); }
    // Points dropped from the front since the ring was made (to tell a view what went).
    std::uint64_t dropped() const { return m_dropped; }

private:
    static constexpr std::size_t kGroupsPerBlock = kBlockPoints / kGroupPoints;
    struct Block
    {
        std::array<RingPoint, kBlockPoints> points;
        std::array<RingSummary, kGroupsPerBlock> groups;
    };
    // Whole blocks are dropped, so point 0 is always the first of its block.
    std::deque<std::unique_ptr<Block>> m_blocks;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    std::uint64_t m_dropped = 0;
};

} // namespace trend
