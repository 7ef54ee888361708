// A straight line between two points of its container, drawn one pixel wide in the widget's
// active text colour (WindowText), also inside a disabled frame. The widget covers just the line's
// bounding box and lets every mouse event through to what lies beneath.
#pragma once

#include <QPoint>
#include <QWidget>

class LineWidget : public QWidget
{
    Q_OBJECT

public:
    // from and to in the container's pixel coordinates.
    LineWidget(QPoint from, QPoint to, QWidget* parent);

    QPoint from() const { return m_from; }
    QPoint to() const { return m_to; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_from;
    QPoint m_to;
};
