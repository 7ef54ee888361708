#include "ui/trafficdelegate.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr int kMargin = 4;

struct Cell
{
    QRect rect; // the whole section, grid pixels included
    QBrush background;
    QColor pen;
    QColor grid;
    QString text;
    bool alignRight = false;
};

// The grid colour the view would draw with.
QColor gridColor(const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : nullptr;
    if (!style)
        return option.palette.color(QPalette::Mid);
    return QColor::fromRgba(
        static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
}

void drawCell(QPainter* painter, const Cell& cell, const QFont& font, const QFontMetrics& metrics)
{
    const QRect& r = cell.rect;
    painter->fillRect(r.adjusted(0, 0, -1, -1), cell.background);
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), cell.grid);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width() - 1, 1), cell.grid);
    if (cell.text.isEmpty())
        return;
    const QRect area = r.adjusted(kMargin, 0, -kMargin - 1, -1);
    const QString shown = metrics.elidedText(cell.text, Qt::ElideRight, area.width());
    // Whole pixels: every glyph then comes from the one cached rendering of it.
    const int top = area.top() + qRound((area.height() - metrics.height()) / 2.0);
    const int left =
        cell.alignRight ? area.right() - metrics.horizontalAdvance(shown) : area.left();
    painter->setFont(font);
    painter->setPen(cell.pen);
    painter->drawText(QPoint(left, top + metrics.ascent()), shown);
}

// What makes a cell's picture: its size and resolution, colours, alignment and text. Numbers go
// in as characters of their own, which costs no formatting.
QString pictureKey(const Cell& cell, qreal ratio)
{
    const auto add32 = [](QString& key, quint32 v) {
        key.append(QChar(char16_t(v >> 16))).append(QChar(char16_t(v & 0xFFFF)));
    };
    QString key;
    key.reserve(cell.text.size() + 12);
    add32(key, quint32(cell.rect.width()));
    add32(key, quint32(cell.rect.height()));
    add32(key, quint32(qRound(ratio * 100)));
    add32(key, cell.background.color().rgba());
    add32(key, cell.pen.rgba());
    add32(key, cell.grid.rgba());
    key.append(QChar(cell.alignRight ? u'r' : u'l'));
    key.append(cell.text);
    return key;
}

} // namespace

TrafficDelegate::TrafficDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_pictures(kPictureBytes)
{
}

void TrafficDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    Cell cell;
    cell.rect = option.rect;
    if (selected) {
        cell.background = palette.brush(QPalette::Highlight);
    } else {
        const QVariant tint = index.data(Qt::BackgroundRole);
        cell.background =
            tint.canConvert<QBrush>() ? tint.value<QBrush>() : palette.brush(QPalette::Base);
    }
    cell.pen = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    cell.grid = gridColor(option);
    cell.text = index.data(Qt::DisplayRole).toString();
    cell.alignRight = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;

    // An empty cell is two fills; a patterned background cannot be kept as a picture.
    if (cell.text.isEmpty() || cell.background.style() != Qt::SolidPattern || cell.rect.isEmpty()) {
        drawCell(painter, cell, option.font, option.fontMetrics);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // The pictures hold one font's glyphs.
    if (option.font != m_font) {
        m_pictures.clear();
        m_seen.clear();
        m_font = option.font;
    }
    const QString key = pictureKey(cell, ratio);
    if (const QImage* picture = m_pictures.object(key)) {
        painter->drawImage(cell.rect.topLeft(), *picture);
        return;
    }
    const std::size_t hash = qHash(key);
    if (!m_seen.contains(hash)) {
        if (m_seen.size() >= kSeenCells)
            m_seen.clear();
        m_seen.insert(hash);
        drawCell(painter, cell, option.font, option.fontMetrics);
        return;
    }

    // Drawn with the view's resolution, so that the text has the size it has in the view.
    QImage picture(cell.rect.size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    if (const QWidget* widget = option.widget) {
        picture.setDotsPerMeterX(qRound(widget->logicalDpiX() / 0.0254));
        picture.setDotsPerMeterY(qRound(widget->logicalDpiY() / 0.0254));
    }
    {
        QPainter p(&picture);
        Cell local = cell;
        local.rect.moveTopLeft(QPoint(0, 0));
        drawCell(&p, local, option.font, option.fontMetrics);
    }
    painter->drawImage(cell.rect.topLeft(), picture);
    m_pictures.insert(key, new QImage(picture), picture.sizeInBytes());
}
