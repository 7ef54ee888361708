#include "paintwatch.h"

#include "monotonic.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

#include <algorithm>

PaintWatch::PaintWatch(QWidget* window, std::vector<QWidget*> watched)
    : QObject(window), m_window(window->window()), m_watched(std::move(watched)),
      m_painted(m_watched.size(), false)
{
    m_window->installEventFilter(this);
    for (QWidget*& w : m_watched) {
        // A scroll area paints its text on its viewport, not on itself.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            w = area->viewport();
        w->installEventFilter(this);
    }
}

void PaintWatch::arm()
{
    std::fill(m_painted.begin(), m_painted.end(), false);
    m_armed = true;
    m_doneAt = 0;
}

void PaintWatch::clear()
{
    m_armed = false;
    m_doneAt = 0;
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        for (std::size_t i = 0; i < m_watched.size(); ++i) {
            if (m_watched[i] == watched)
                m_painted[i] = true;
        }
        return false;
    }
    if (watched != m_window || event->type() != QEvent::UpdateRequest)
        return false;
    // Paint and flush now, as the window itself would, so that the stamp lies after both.
    static_cast<QObject*>(m_window)->event(event);
    if (m_armed && std::all_of(m_painted.begin(), m_painted.end(), [](bool p) { return p; })) {
        m_doneAt = monotonicNs();
        m_armed = false;
    }
    return true;
}
