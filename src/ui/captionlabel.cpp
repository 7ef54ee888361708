/*
 * Paints a plain caption from the shared GlyphTiles and hands the work to QLabel::paintEvent
 * whenever the label's settings or the tiles rule that out. paintEvent tests the settings first,
 * then tries the text as one line, and only for a left-aligned, word-wrapped text too wide for
 * that goes on to layOut and drawLaidOut. layOut keeps its result in the m_laid members between
 * paints, and drawLaidOut reads them, so layOut has to run first.
 */
#include "ui/captionlabel.h"

#include "ui/glyphtiles.h"

#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QtMath>

namespace {

// How far below the box's top QPainter::drawText starts text `height` high.
qreal topOffset(Qt::Alignment align, qreal boxHeight, qreal height)
{
    // With a box 20 high and text 12 high this gives 8 at the bottom, 4 centred and 0 at the top.
    // Text taller than the box gives a negative offset, except at the top.
    if (align & Qt::AlignBottom)
        return boxHeight - height;
    if (align & Qt::AlignVCenter)
        return (boxHeight - height) / 2;
    return 0;
}

} // namespace

CaptionLabel::CaptionLabel(QWidget* parent) : QLabel(parent) {}

CaptionLabel::~CaptionLabel() = default;

void CaptionLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = text();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const QBrush ground = palette().brush(backgroundRole());
    QStyleOption option;
    option.initFrom(this);
    const QBrush ink = option.palette.brush(foregroundRole());
    GlyphTiles& tiles = GlyphTiles::shared();
    // Only two colours and a position are handed to the tiles, so brushes must be solid, and
    // frames, margins and indents, which would shift the text, must be absent.
    const bool plain =
        textFormat() == Qt::PlainText && frameShape() == QFrame::NoFrame && margin() == 0 &&
        indent() <= 0 && isEnabled() && autoFillBackground() &&
        !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
        ground.style() == Qt::SolidPattern && ink.style() == Qt::SolidPattern &&
        layoutDirection() == Qt::LeftToRight && !shown.isEmpty() &&
        !shown.endsWith(QLatin1Char(' ')) && !shown.contains(QLatin1Char('&')) &&
        !shown.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('\t')) &&
        (align & (Qt::AlignRight | Qt::AlignJustify)) == 0;
    const QRectF box(contentsRect());
    if (!plain) {
        QLabel::paintEvent(event);
        return;
    }
    // A text that fits the width needs no wrapping, so this path serves labels with and without
    // word wrap.
    if (tiles.prepareLine(shown, font()) && tiles.lineWidth() <= box.width()) {
        // Where QPainter::drawText puts one line in the box, centred or at the left.
        const qreal left = (align & Qt::AlignHCenter) ? (box.width() - tiles.lineWidth()) / 2 : 0;
        const QPointF lineStart(box.x() + left,
                                box.y() + topOffset(align, box.height(), tiles.lineHeight()));
        const QRectF bounds(lineStart, QSizeF(tiles.lineWidth(), tiles.lineHeight()));
        QPainter painter(this);
        if (tiles.drawLine(painter, lineStart, ink.color(), ground.color(),
                           box.contains(bounds) ? QRect() : box.toRect()))
            return;
        // Qt allows one active painter per widget, and QLabel opens its own.
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    // layOut makes left-aligned lines only, so centred wrapped text is left to QLabel.
    if (!wordWrap() || (align & Qt::AlignHCenter)) {
        QLabel::paintEvent(event);
        return;
    }
    layOut(shown, box.width(), box.height());
    if (!drawLaidOut(box, align, ink.color(), ground.color()))
        QLabel::paintEvent(event);
}

void CaptionLabel::layOut(const QString& text, qreal width, qreal boxHeight)
{
    // Every input of the layout is compared, so a repaint with nothing changed reuses the lines.
    if (m_layout && text == m_laidText && width == m_laidWidth && boxHeight == m_laidBoxHeight &&
        font() == m_laidFont)
        return;
    // As QPainter::drawText lays out word-wrapped text: left-aligned lines as wide as the box,
    // each on a whole pixel after the font's leading, until one reaches the box's bottom.
    m_layout = std::make_unique<QTextLayout>(text, font(), this);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font(), this).leading();
    qreal height = -leading;
    qreal natural = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax<qreal>(0, width));
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        natural = qMax(natural, line.naturalTextWidth());
        if (height >= boxHeight)
            break;
    }
    m_layout->endLayout();
    m_laidText = text;
    m_laidFont = font();
    m_laidWidth = width;
    m_laidBoxHeight = boxHeight;
    m_laidHeight = height;
    m_laidNaturalWidth = natural;
}

// Dereferences m_layout, so a layout must exist. The painter ends on return, which lets paintEvent
// fall back to QLabel after false.
bool CaptionLabel::drawLaidOut(const QRectF& box, Qt::Alignment align, const QColor& ink,
                               const QColor& ground)
{
    const QPointF origin(box.x(), box.y() + topOffset(align, box.height(), m_laidHeight));
    const QRectF bounds(origin, QSizeF(m_laidNaturalWidth, m_laidHeight));
    QPainter painter(this);
    return GlyphTiles::shared().draw(painter, *m_layout, origin, ink, ground,
                                     box.contains(bounds) ? QRect() : box.toRect());
}
