#include "ui/lamplabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

LampLabel::LampLabel(QWidget* parent) : QLabel(parent)
{
    // The picture holds the ground too; Qt need not fill it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LampLabel::Key LampLabel::currentKey() const
{
    return {size(), devicePixelRatio(), palette().cacheKey(), pixmap().cacheKey(), isEnabled()};
}

void LampLabel::makePicture()
{
    // The ground as Qt's background fill paints it, then the label as QLabel paints it.
    m_picture = QImage(size() * devicePixelRatio(), QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(devicePixelRatio());
    {
        QPainter painter(&m_picture);
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    }
    m_drawing = true;
    render(&m_picture, QPoint(), QRegion(), {});
    m_drawing = false;
    m_pictureKey = currentKey();
}

void LampLabel::paintEvent(QPaintEvent* event)
{
    if (m_drawing) {
        QLabel::paintEvent(event);
        return;
    }
    if (!m_picture.isNull() && m_pictureKey == currentKey()) {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_picture);
        return;
    }
    // No picture of this state yet: paint as Qt would, and make one once this paint is done
    // (rendering the label inside its own paint would disturb the window's painting).
    QPainter(this).fillRect(event->rect(), palette().brush(backgroundRole()));
    QLabel::paintEvent(event);
    if (!m_picturePending) {
        m_picturePending = true;
        QTimer::singleShot(0, this, [this] {
            m_picturePending = false;
            makePicture();
        });
    }
}
