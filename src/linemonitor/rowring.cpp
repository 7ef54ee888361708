/*
 * Appends until the vector is full, then overwrites in a circle from m_oldest. Sequence numbers
 * are not stored but follow from m_next and the size.
 */
#include "linemonitor/rowring.h"

bool RowRing::push(TrafficRow&& row)
{
    ++m_next;
    if (m_rows.size() < m_capacity) {
        m_rows.push_back(std::move(row));
        return false;
    }
    m_rows[m_oldest] = std::move(row);
    m_oldest = (m_oldest + 1) % m_capacity;
    return true;
}

const TrafficRow& RowRing::at(std::size_t i) const
{
    // The ring must not be empty, or the modulus is zero.
    return m_rows[(m_oldest + i) % m_rows.size()];
}

const TrafficRow* RowRing::bySequence(std::uint64_t sequence) const
{
    if (sequence < firstSequence() || sequence >= m_next)
        return nullptr;
    return &at(static_cast<std::size_t>(sequence - firstSequence()));
}

void RowRing::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_oldest = 0;
}
