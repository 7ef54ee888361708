// The polling benchmarks' stopwatch: installed on the window's Timer2, it stamps each tick the
// timer delivers, in room reserved for the whole run, and may call back after each stamp.
#pragma once

#include "monotonic.h"

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TickWatch : public QObject
{
public:
    // Room for every tick, written through once, so that recording them adds nothing to the
    // resident memory being measured.
    explicit TickWatch(std::size_t capacity, std::function<void(std::size_t)> onTick = {})
        : m_stamps(capacity, 0), m_onTick(std::move(onTick))
    {
    }

    std::size_t count() const { return m_count; }
    std::int64_t at(std::size_t i) const { return m_stamps[i]; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && m_count < m_stamps.size()) {
            m_stamps[m_count++] = monotonicNs();
            if (m_onTick)
                m_onTick(m_count);
        }
        return false;
    }

private:
    std::vector<std::int64_t> m_stamps;
    std::size_t m_count = 0;
    std::function<void(std::size_t)> m_onTick;
};
