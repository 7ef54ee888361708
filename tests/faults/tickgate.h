// Holds back a tick of the polling timer while `waiting` says the reply to the last request has
// not been handled yet, so the next tick tries again. At 50 ms a loaded machine may deliver the
// tick before the reply, and that send would discard it; a run that counts every reply waits.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>

class TickGate : public QObject
{
public:
    TickGate(QTimer* timer, std::function<bool()> waiting) : m_waiting(std::move(waiting))
    {
        timer->installEventFilter(this);
    }
    int held = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Timer || !m_waiting || !m_waiting())
            return false;
        ++held;
        return true;
    }

private:
    std::function<bool()> m_waiting;
};
