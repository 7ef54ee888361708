#include "ui/pictures.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

constexpr int kLampSize = 16;

QColor lampColour(LampPicture picture)
{
    switch (picture) {
    case LampPicture::Green:
        return {0, 200, 0};
    case LampPicture::Yellow:
        return {255, 210, 0};
    case LampPicture::Red:
        return {230, 0, 0};
    case LampPicture::None:
        break;
    }
    return {};
}

// A lit lamp: a disc with a bright spot towards the top left and a darker rim.
void drawLamp(QPainter& painter, const QRectF& disc, const QColor& colour)
{
    QRadialGradient glow(disc.center() - QPointF(disc.width() / 6, disc.height() / 6),
                         disc.width() / 1.6);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(0.5, colour);
    glow.setColorAt(1, colour.darker(140));
    painter.setPen(QPen(colour.darker(200), 1));
    painter.setBrush(glow);
    painter.drawEllipse(disc);
}

QPixmap iconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    // The probe: a grey body with two prongs, as the sensor is pushed into the soil.
    painter.setPen(QPen(QColor(60, 60, 60), u * 0.6));
    painter.setBrush(QColor(150, 150, 160));
    painter.drawRoundedRect(QRectF(2 * u, 1 * u, 12 * u, 7 * u), 1.5 * u, 1.5 * u);
    painter.setBrush(QColor(190, 190, 195));
    painter.drawRect(QRectF(4 * u, 8 * u, 2 * u, 7 * u));
    painter.drawRect(QRectF(10 * u, 8 * u, 2 * u, 7 * u));
    drawLamp(painter, QRectF(5.5 * u, 2.5 * u, 5 * u, 4 * u), lampColour(LampPicture::Green));
    return pixmap;
}

} // namespace

QPixmap lampPixmap(LampPicture picture)
{
    if (picture == LampPicture::None)
        return {};
    QPixmap pixmap(kLampSize, kLampSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the rim stays inside the picture.
    drawLamp(painter, QRectF(1.5, 1.5, kLampSize - 3, kLampSize - 3), lampColour(picture));
    return pixmap;
}

QIcon toolIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(iconPixmap(size));
    return icon;
}
