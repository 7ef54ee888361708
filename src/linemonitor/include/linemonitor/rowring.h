// The monitor's rows, at most a fixed number of them: the newest row pushes out the oldest.
// Every row gets a sequence number that never repeats, so a view that stands still can keep
// naming the rows it shows while new ones arrive and old ones go. Storage grows with the rows
// up to the capacity, never beyond.
#pragma once

#include "linemonitor/trafficrow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RowRing
{
public:
    static constexpr std::size_t kCapacity = 100'000;

    explicit RowRing(std::size_t capacity = kCapacity) : m_capacity(capacity ? capacity : 1) {}

    // Appends the row; true when the oldest one was dropped to make room.
    bool push(TrafficRow&& row);

    std::size_t size() const { return m_rows.size(); }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_rows.empty(); }

    // Row i, the oldest being 0.
    const TrafficRow& at(std::size_t i) const;

    // The sequence number of row 0, and the one the next row will get.
    std::uint64_t firstSequence() const { return m_next - m_rows.size(); }
    std::uint64_t nextSequence() const { return m_next; }
    // The row with that sequence number, or nullptr once it has been dropped or cleared.
    const TrafficRow* bySequence(std::uint64_t sequence) const;

    // Drops every row; the sequence numbers go on.
    void clear();

private:
    std::size_t m_capacity;
    std::vector<TrafficRow> m_rows;
    std::size_t m_oldest = 0; // index of row 0 in m_rows once full
    std::uint64_t m_next = 0;
};
