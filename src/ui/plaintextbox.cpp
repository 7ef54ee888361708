#include "ui/plaintextbox.h"

#include "ui/glyphtiles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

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
        QPlainTextEdit::paintEvent(event);
        return;
    }

    // What QPlainTextEdit::paintEvent does in this state, with the glyphs copied from tiles.
    QPainter painter(area);
    QPointF offset = contentOffset();
    QRect exposed = event->rect();
    const QRect areaRect = area->rect();
    const qreal documentWidth = document()->documentLayout()->documentSize().width();
    const int maxX = int(offset.x() + qMax(qreal(areaRect.width()), documentWidth) -
                         document()->documentMargin() + cursorWidth());
    exposed.setRight(qMin(exposed.right(), maxX));
    painter.setBrushOrigin(offset);
    painter.setClipRect(exposed);
    const QColor colour = context.palette.text().color();
    painter.setPen(colour);
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        if (block.isVisible() && box.bottom() >= exposed.top() && box.top() <= exposed.bottom()) {
            const QBrush blockGround = block.blockFormat().background();
            QTextLayout* layout = block.layout();
            if (blockGround != Qt::NoBrush ||
                !GlyphTiles::shared().draw(painter, *layout, offset, colour, groundBrush.color()))
                layout->draw(&painter, offset, {}, exposed);
        }
        offset.ry() += box.height();
        if (offset.y() > areaRect.height())
            break;
    }
}
