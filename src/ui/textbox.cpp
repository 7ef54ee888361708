#include "ui/textbox.h"

#include "ui/glyphtiles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <utility>

namespace {

// QLineEdit's own margins around its line of text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

} // namespace

void TextBox::setPaintsContainerGround(bool on)
{
    m_paintsGround = on;
    setAttribute(Qt::WA_OpaquePaintEvent, on);
}

void TextBox::paintGround(QPainter& painter, const QPaintEvent* event) const
{
    // What the container's background fill would leave here.
    if (m_paintsGround) {
        const QWidget* container = parentWidget();
        painter.fillRect(event->rect(), container->palette().brush(container->backgroundRole()));
    }
}

const QImage& TextBox::groundPicture(const QStyleOptionFrame& panel, const QBrush& ground)
{
    // The panel's rectangle is the box's own (initStyleOption).
    const GroundKey key{PanelLook::of(panel, devicePixelRatio()), ground, style()};
    if (!m_groundPicture.isNull() && m_groundKey == key)
        return m_groundPicture;
    // Painted as paintGround and the style paint them on the window, so with their pixels.
    m_groundPicture = QImage(size() * key.panel.ratio, QImage::Format_RGB32);
    m_groundPicture.setDevicePixelRatio(key.panel.ratio);
    QPainter painter(&m_groundPicture);
    painter.fillRect(rect(), ground);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.end();
    m_groundKey = key;
    return m_groundPicture;
}

void TextBox::paintByQt(QPaintEvent* event)
{
    if (m_paintsGround) {
        QPainter painter(this);
        paintGround(painter, event);
    }
    QLineEdit::paintEvent(event);
}

TextBox::TextBox(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
    // What the user types changes the shown text too; a sync only catches up with it.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_text.syncing)
            emit shownTextChanged();
    });
}

void TextBox::replaceText(const QString& text)
{
    if (text == shownText())
        return;
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect contents;
    // Nobody works in the box, reads it through accessibility or limits what it takes, and
    // the text is one the tiles draw unscrolled (a placeholder stands in for an empty one).
    const bool onlyShow = !m_text.readByClient() && !hasFocus() && !hasSelectedText() &&
                          validator() == nullptr && inputMask().isEmpty() &&
                          text.size() <= maxLength() && tiledLine(text, panel, contents);
    m_text.shown = text;
    m_text.behind = true;
    if (onlyShow)
        update();
    else
        syncText();
    emit shownTextChanged();
}

void TextBox::syncText()
{
    if (!std::exchange(m_text.behind, false))
        return;
    const QScopedValueRollback<bool> syncing(m_text.syncing, true);
    setText(m_text.shown);
}

bool TextBox::event(QEvent* event)
{
    m_text.beforeEvent(event->type());
    return QLineEdit::event(event);
}

std::optional<QPoint> TextBox::tiledLine(const QString& text, const QStyleOptionFrame& panel,
                                         QRect& contents) const
{
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (text.isEmpty() || echoMode() != Normal || layoutDirection() != Qt::LeftToRight ||
        palette().brush(QPalette::Base).style() != Qt::SolidPattern || text.isRightToLeft())
        return std::nullopt;
    // The line's glyphs and width as QLineEdit's layout has them; a text that needs more
    // than that is drawn by QLineEdit.
    GlyphTiles& tiles = GlyphTiles::shared();
    if (!tiles.prepareLine(text, font()))
        return std::nullopt;

    // Where QLineEdit::paintEvent puts it.
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    const QFontMetrics metrics = fontMetrics();
    int top = 0;
    switch (align & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        top = r.y() + r.height() - metrics.height() - kVerticalMargin;
        break;
    case Qt::AlignTop:
        top = r.y() + kVerticalMargin;
        break;
    default:
        top = r.y() + (r.height() - metrics.height() + 1) / 2;
        break;
    }
    const QRect lineRect(r.x() + kHorizontalMargin, top, r.width() - 2 * kHorizontalMargin,
                         metrics.height());
    const int widthUsed = qRound(tiles.lineWidth()) + 1;
    if (widthUsed > lineRect.width()) {
        // Scrolled text: where it lies depends on where the caret has been.
        return std::nullopt;
    }
    int scroll = 0;
    switch (align & Qt::AlignHorizontal_Mask) {
    case Qt::AlignRight:
        scroll = widthUsed - lineRect.width() + 1;
        break;
    case Qt::AlignHCenter:
        scroll = (widthUsed - lineRect.width()) / 2;
        break;
    default:
        break;
    }
    contents = r;
    return lineRect.topLeft() - QPoint(scroll, qRound(tiles.lineAscent()) - metrics.ascent());
}

void TextBox::paintEvent(QPaintEvent* event)
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r;
    const std::optional<QPoint> line =
        hasFocus() || hasSelectedText() ? std::nullopt : tiledLine(shownText(), panel, r);
    if (!line) {
        // Qt draws this state, from its own text.
        syncText();
        paintByQt(event);
        return;
    }
    const QString shown = shownText();
    const QPoint topLeft = *line;

    QPainter painter(this);
    const QWidget* container = m_paintsGround ? parentWidget() : nullptr;
    const QBrush* containerGround =
        container ? &container->palette().brush(container->backgroundRole()) : nullptr;
    if (containerGround && containerGround->style() == Qt::SolidPattern) {
        // One opaque copy in place of a fill and a blended panel.
        painter.drawImage(QPoint(0, 0), groundPicture(panel, *containerGround));
    } else {
        paintGround(painter, event);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    }
    const QColor colour = palette().color(QPalette::Text);
    // tiledLine() left the line prepared.
    if (GlyphTiles::shared().drawLine(painter, topLeft, colour, palette().color(QPalette::Base), r))
        return;
    painter.setClipRect(r);
    painter.setPen(colour);
    // The line as QLineEdit lays it out: one line, trailing blanks kept.
    QTextLayout layout(shown, font());
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    layout.draw(&painter, topLeft, {}, r);
}
