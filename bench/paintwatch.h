// When the pixels of a reply are there: the changed widgets painted and the window's backing
// store flushed. Qt paints a widget window in one step, the top-level widget's UpdateRequest
// (its repaint manager paints every dirty widget into the backing store, then flushes it to the
// platform window). An event filter lets that step run and stamps CLOCK_MONOTONIC when it has
// returned; filters on the watched widgets see their paint events inside it. arm() starts a
// new wait; done() is true once a flush has returned in which every watched widget was painted
// since the last arm(). A watched scroll area is watched through its viewport, where it paints.
// `window` may be any widget of the window: the step belongs to its top-level widget.
#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class QWidget;

class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* window, std::vector<QWidget*> watched);

    void arm();
    // Forgets the last wait: done() is false until a new arm() is met.
    void clear();
    bool done() const { return m_doneAt != 0; }
    std::int64_t doneAt() const { return m_doneAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::vector<QWidget*> m_watched;
    std::vector<bool> m_painted;
    bool m_armed = false;
    std::int64_t m_doneAt = 0;
};
