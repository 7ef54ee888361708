#include "ui/textbox.h"

#include "ui/glyphtiles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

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
    const GroundKey key{size(),
                        devicePixelRatio(),
                        ground,
                        panel.palette.cacheKey(),
                        quint32(panel.state),
                        panel.lineWidth,
                        panel.midLineWidth,
                        int(panel.features),
                        int(panel.direction),
                        style()};
    if (!m_groundPicture.isNull() && m_groundKey == key)
        return m_groundPicture;
    // Painted as paintGround and the style paint them on the window, so with their pixels.
    m_groundPicture = QImage(size() * key.ratio, QImage::Format_RGB32);
    m_groundPicture.setDevicePixelRatio(key.ratio);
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

void TextBox::paintEvent(QPaintEvent* event)
{
    const QString shown = text();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const QBrush groundBrush = palette().brush(QPalette::Base);
    if (hasFocus() || hasSelectedText() || shown.isEmpty() || echoMode() != Normal ||
        layoutDirection() != Qt::LeftToRight || groundBrush.style() != Qt::SolidPattern ||
        shown.isRightToLeft()) {
        paintByQt(event);
        return;
    }
    // The line's glyphs and width as QLineEdit's layout has them; a text that needs more
    // than that is drawn by QLineEdit.
    GlyphTiles& tiles = GlyphTiles::shared();
    if (!tiles.prepareLine(shown, font())) {
        paintByQt(event);
        return;
    }

    // Where QLineEdit::paintEvent puts it.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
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
        paintByQt(event);
        return;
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
    const QPoint topLeft =
        lineRect.topLeft() - QPoint(scroll, qRound(tiles.lineAscent()) - metrics.ascent());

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
    if (tiles.drawLine(painter, topLeft, colour, groundBrush.color(), r))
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
