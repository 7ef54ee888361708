#include "ui/plaintextbox.h"

#include "ui/glyphtiles.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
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
    // What the user types changes the shown text too; a sync only catches up with it.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_text.syncing)
            emit shownTextChanged();
    });
}

QString PlainTextBox::shownText() const
{
    return m_text.behind ? m_text.shown : toPlainText();
}

void PlainTextBox::replaceText(const QString& text)
{
    const bool changed = text != shownText();
    qreal width = 0;
    if (canOnlyShow(text, width)) {
        // The document's single line gives where the new one lies; the wider of the old and
        // the new text, with any ink around it, is all that can change.
        if (changed) {
            const QTextLayout& layout = *document()->firstBlock().layout();
            const QTextLine line = layout.lineAt(0);
            const qreal shownWidth = m_text.behind ? m_shownWidth : line.naturalTextWidth();
            const QPointF start = contentOffset() + layout.position() + line.position();
            const int ink = 4;
            const int left = int(std::floor(start.x())) - ink;
            const int top = int(std::floor(start.y())) - ink;
            viewport()->update(QRect(
                left, top, int(std::ceil(start.x() + std::max(shownWidth, width))) + ink - left,
                int(std::ceil(start.y() + line.height())) + ink - top));
        }
        m_shownWidth = width;
        m_text.shown = text;
        m_text.behind = true;
    } else if (text.isEmpty()) {
        // A send empties the box before its request goes out; the relayout would hold the frame
        // back, so it is done on the next turn of the event loop, before anything is painted.
        m_text.shown.clear();
        m_text.behind = true;
        if (!std::exchange(m_syncQueued, true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_syncQueued = false;
                    syncDocument();
                },
                Qt::QueuedConnection);
    } else {
        m_text.shown = text;
        m_text.behind = true;
        syncDocument();
    }
    if (changed)
        emit shownTextChanged();
}

void PlainTextBox::syncDocument()
{
    if (!std::exchange(m_text.behind, false))
        return;
    const QScopedValueRollback<bool> syncing(m_text.syncing, true);
    QTextDocument* document = this->document();
    if (m_text.shown.isEmpty()) {
        if (!document->isEmpty())
            document->setPlainText(QString());
        return;
    }
    if (!document->isEmpty()) {
        document->setPlainText(m_text.shown);
        return;
    }
    // The document's own setter skips the editor's cursor and scroll bookkeeping. Into an
    // empty document, inserting is what setPlainText does after clearing, without the clearing.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    // In an edit block, so the cursor is not placed on the line before it is laid out.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.insertText(m_text.shown);
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
}

bool PlainTextBox::canOnlyShow(const QString& text, qreal& width) const
{
    // Nobody works in the box or reads it through accessibility, nothing is selected or
    // highlighted, and no placeholder stands in for an empty text.
    if (m_text.readByClient() || hasFocus() || !placeholderText().isEmpty() ||
        !extraSelections().isEmpty() || textCursor().hasSelection() || backgroundVisible() ||
        !viewport()->autoFillBackground() ||
        viewport()->palette().brush(viewport()->backgroundRole()).style() != Qt::SolidPattern ||
        lineWrapMode() != WidgetWidth)
        return false;
    // The document is one laid-out line, unscrolled, so the scroll bar has no range, and the
    // new text keeps it so.
    const QTextDocument* document = this->document();
    const QTextLayout* layout = document->firstBlock().layout();
    if (document->blockCount() != 1 || layout == nullptr || layout->lineCount() != 1 ||
        verticalScrollBar()->value() != 0 || verticalScrollBar()->maximum() != 0 ||
        horizontalScrollBar()->value() != 0)
        return false;
    width = 0;
    if (text.isEmpty())
        return true;
    GlyphTiles& tiles = GlyphTiles::shared();
    // A line that only just fits is left to the document's own wrapping.
    const qreal room = viewport()->width() - 2 * document->documentMargin() - cursorWidth() - 2;
    if (!tiles.prepareLine(text, document->defaultFont()) || tiles.lineWidth() >= room ||
        tiles.lineAscent() > layout->lineAt(0).ascent() + 0.001 ||
        tiles.lineHeight() > layout->lineAt(0).height() + 0.001)
        return false;
    width = tiles.lineWidth();
    return true;
}

bool PlainTextBox::event(QEvent* event)
{
    m_text.beforeEvent(event->type());
    return QPlainTextEdit::event(event);
}

bool PlainTextBox::viewportEvent(QEvent* event)
{
    m_text.beforeEvent(event->type());
    return QPlainTextEdit::viewportEvent(event);
}

void PlainTextBox::paintEvent(QPaintEvent* event)
{
    QWidget* area = viewport();
    const QBrush groundBrush = area->palette().brush(area->backgroundRole());
    QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    // The tiles know nothing of selections, the caret, input-method text, a placeholder or a
    // ground other than the viewport's own plain fill.
    const auto plainState = [&] {
        return context.selections.isEmpty() && context.cursorPosition == -1 &&
               (placeholderText().isEmpty() || !document()->isEmpty()) && !backgroundVisible() &&
               area->autoFillBackground() && groundBrush.style() == Qt::SolidPattern;
    };
    bool plain = plainState();
    if (m_text.behind &&
        (!plain || (!m_text.shown.isEmpty() &&
                    !GlyphTiles::shared().prepareLine(m_text.shown, document()->defaultFont())))) {
        // Qt draws this state, from the document.
        syncDocument();
        context = getPaintContext();
        plain = plainState();
    }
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
    if (m_text.behind) {
        // The shown line lies where the document's single line does.
        const QTextLayout* layout = document()->firstBlock().layout();
        if (m_text.shown.isEmpty() ||
            (layout != nullptr && layout->lineCount() == 1 &&
             GlyphTiles::shared().drawLine(
                 painter, offset + layout->position() + layout->lineAt(0).position(), colour,
                 groundBrush.color(), exposed)))
            return;
        syncDocument();
        offset = contentOffset();
    }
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
