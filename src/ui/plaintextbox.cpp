#include "ui/plaintextbox.h"

#include "ui/glyphtiles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <utility>

namespace {

// A one-line block of plain ASCII is tiled from its characters (the layout's own width and
// ascent confirm the placing), any other from its layout's glyphs.
bool drawTiled(QPainter& painter, const QTextBlock& block, const QPointF& offset,
               const QColor& colour, const QColor& ground, const QRect& clip)
{
    GlyphTiles& tiles = GlyphTiles::shared();
    const QTextLayout& layout = *block.layout();
    if (layout.lineCount() == 1) {
        const QTextLine line = layout.lineAt(0);
        const QString text = block.text();
        if (line.textStart() == 0 && line.textLength() == text.size() &&
            tiles.prepareLine(text,
                              block.charFormat().font().resolve(block.document()->defaultFont())) &&
            tiles.lineWidth() == line.naturalTextWidth() && tiles.lineAscent() == line.ascent())
            return tiles.drawLine(painter, offset + layout.position() + line.position(), colour,
                                  ground, clip);
    }
    return tiles.draw(painter, layout, offset, colour, ground, clip);
}

} // namespace

PlainTextBox::PlainTextBox(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent)
{
    // paintEvent fills the ground itself, in the painter it draws the text with.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlainTextBox::paintEvent(QPaintEvent* event)
{
    QWidget* area = viewport();
    const QBrush groundBrush = area->palette().brush(area->backgroundRole());
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    // The tiles know nothing of selections, the caret, input-method text, a placeholder or a
    // ground other than the viewport's own plain fill.
    const bool plain = context.selections.isEmpty() && context.cursorPosition == -1 &&
                       (placeholderText().isEmpty() || !document()->isEmpty()) &&
                       !backgroundVisible() && area->autoFillBackground() &&
                       groundBrush.style() == Qt::SolidPattern;
    if (!plain) {
        if (area->autoFillBackground())
            QPainter(area).fillRect(event->rect(), groundBrush);
        QPlainTextEdit::paintEvent(event);
        return;
    }

    // The ground as Qt's background fill paints it, then what QPlainTextEdit::paintEvent does
    // in this state, with the glyphs copied from tiles.
    QPainter painter(area);
    painter.fillRect(event->rect(), groundBrush);
    QPointF offset = contentOffset();
    QRect exposed = event->rect();
    const QRect areaRect = area->rect();
    const qreal documentWidth = document()->documentLayout()->documentSize().width();
    const int maxX = int(offset.x() + qMax(qreal(areaRect.width()), documentWidth) -
                         document()->documentMargin() + cursorWidth());
    exposed.setRight(qMin(exposed.right(), maxX));
    painter.setBrushOrigin(offset);
    const QColor colour = context.palette.text().color();
    // The tiles take the exposed rectangle as their clip; Qt's drawing gets it on the painter.
    bool clipped = false;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        if (block.isVisible() && box.bottom() >= exposed.top() && box.top() <= exposed.bottom()) {
            const QBrush blockGround = block.blockFormat().background();
            QTextLayout* layout = block.layout();
            if (blockGround != Qt::NoBrush ||
                !drawTiled(painter, block, offset, colour, groundBrush.color(), exposed)) {
                if (!std::exchange(clipped, true)) {
                    painter.setClipRect(exposed);
                    painter.setPen(colour);
                }
                layout->draw(&painter, offset, {}, exposed);
            }
        }
        offset.ry() += box.height();
        if (offset.y() > areaRect.height())
            break;
    }
}
