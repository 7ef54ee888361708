#include "ui/trafficdelegate.h"

#include <QPainter>
#include <QtMath>

void TrafficDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    if (selected) {
        painter->fillRect(option.rect, palette.brush(QPalette::Highlight));
    } else {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>())
            painter->fillRect(option.rect, background.value<QBrush>());
    }

    const QString shown = index.data(Qt::DisplayRole).toString();
    if (shown.isEmpty())
        return;
    const int margin = 4;
    const QRect cell = option.rect.adjusted(margin, 0, -margin, 0);
    // Cut to the cell once, so a long explanation costs only the glyphs that show.
    const QString key = QString::number(cell.width()) + QLatin1Char('|') + shown;
    auto found = m_texts.constFind(key);
    if (found == m_texts.constEnd()) {
        if (m_texts.size() >= kCachedTexts)
            m_texts.clear();
        QStaticText text(option.fontMetrics.elidedText(shown, Qt::ElideRight, cell.width()));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), option.font);
        found = m_texts.insert(key, text);
    }
    const QStaticText& text = found.value();
    // Whole pixels: every glyph then comes from the one cached rendering of it.
    const int top = cell.top() + qRound((cell.height() - text.size().height()) / 2);
    int left = cell.left();
    if (index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight)
        left = cell.right() - qCeil(text.size().width());
    // The text is already cut to the cell, so it needs no clipping.
    painter->setFont(option.font);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawStaticText(QPoint(left, top), text);
}
