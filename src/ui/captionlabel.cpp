#include "ui/captionlabel.h"

#include "ui/glyphtiles.h"

#include <QPainter>
#include <QStyleOption>

void CaptionLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = text();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const QBrush ground = palette().brush(backgroundRole());
    QStyleOption option;
    option.initFrom(this);
    const QBrush ink = option.palette.brush(foregroundRole());
    GlyphTiles& tiles = GlyphTiles::shared();
    const bool plain = textFormat() == Qt::PlainText && frameShape() == QFrame::NoFrame &&
                       margin() == 0 && indent() <= 0 && isEnabled() && autoFillBackground() &&
                       ground.style() == Qt::SolidPattern && ink.style() == Qt::SolidPattern &&
                       layoutDirection() == Qt::LeftToRight && !shown.isEmpty() &&
                       !shown.endsWith(QLatin1Char(' ')) && !shown.contains(QLatin1Char('&')) &&
                       (align & (Qt::AlignRight | Qt::AlignJustify)) == 0 &&
                       (align & (Qt::AlignBottom | Qt::AlignVCenter)) == 0 &&
                       tiles.prepareLine(shown, font());
    const QRectF box(contentsRect());
    if (!plain || tiles.lineWidth() > box.width()) {
        QLabel::paintEvent(event);
        return;
    }
    // Where QPainter::drawText puts one line at the top of the box, centred or at the left.
    const qreal left = (align & Qt::AlignHCenter) ? (box.width() - tiles.lineWidth()) / 2 : 0;
    const QPointF lineStart(box.x() + left, box.y());
    const QRectF bounds(lineStart, QSizeF(tiles.lineWidth(), tiles.lineHeight()));
    QPainter painter(this);
    if (!box.contains(bounds))
        painter.setClipRect(box, Qt::IntersectClip);
    if (!tiles.drawLine(painter, lineStart, ink.color(), ground.color())) {
        painter.end();
        QLabel::paintEvent(event);
    }
}
