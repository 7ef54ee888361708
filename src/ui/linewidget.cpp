#include "ui/linewidget.h"

#include <QPainter>
#include <QRect>

LineWidget::LineWidget(QPoint from, QPoint to, QWidget* parent)
    : QWidget(parent), m_from(from), m_to(to)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QRect box = QRect(from, to).normalized();
    setFixedSize(box.size());
    move(box.topLeft());
}

void LineWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A line is decoration, not a control: it keeps its colour inside a disabled frame.
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::WindowText), 1));
    painter.drawLine(m_from - pos(), m_to - pos());
}
