#include "ui/trafficdelegate.h"

#include "linemonitor/rowtext.h"
#include "ui/glyphtiles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <iterator>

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

// The text's advance in the cell's font, as QFontMetricsF gives it; a line of ASCII is measured
// from its glyphs' advances, as the glyph tiles place them, without laying it out.
qreal advance(const QString& text, const QStyleOptionViewItem& option)
{
    GlyphTiles& tiles = GlyphTiles::shared();
    if (tiles.prepareLine(text, option.font))
        return tiles.lineWidth();
    return QFontMetricsF(option.font, option.widget).horizontalAdvance(text);
}

// One line of text with its baseline's left end at `baseline`, on the cell's ground: copied from
// glyph tiles where the text allows it, which is Qt's pixels without its per-glyph blending.
void drawLine(QPainter* painter, const QString& text, const QPointF& baseline, const QFont& font,
              const Cell& cell)
{
    GlyphTiles& tiles = GlyphTiles::shared();
    if (cell.background.style() == Qt::SolidPattern && tiles.prepareLine(text, font) &&
        tiles.drawLine(*painter, baseline - QPointF(0, tiles.lineAscent()), cell.pen,
                       cell.background.color()))
        return;
    painter->setFont(font);
    painter->setPen(cell.pen);
    painter->drawText(baseline, text);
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
    drawLine(painter, shown, QPointF(left, top + metrics.ascent()), font, cell);
}

// What makes a cell's picture: its size and resolution, colours, alignment and text. Numbers go
// in as characters of their own, which costs no formatting.
QString pictureKey(const Cell& cell, qreal ratio)
{
    const quint32 numbers[] = {quint32(cell.rect.width()),
                               quint32(cell.rect.height()),
                               quint32(qRound(ratio * 100)),
                               cell.background.color().rgba(),
                               cell.pen.rgba(),
                               cell.grid.rgba()};
    constexpr qsizetype kHead = 2 * std::size(numbers) + 1;
    // Written in place: one allocation, no growth.
    QString key(kHead + cell.text.size(), Qt::Uninitialized);
    QChar* out = key.data();
    for (const quint32 v : numbers) {
        *out++ = QChar(char16_t(v >> 16));
        *out++ = QChar(char16_t(v & 0xFFFF));
    }
    *out++ = QChar(cell.alignRight ? u'r' : u'l');
    std::copy(cell.text.cbegin(), cell.text.cend(), out);
    return key;
}

// The cell's kept picture; made the second time the cell is drawn, none the first time.
const QImage* keptPicture(QCache<QString, QImage>& pictures, QSet<std::size_t>& seen,
                          const Cell& cell, qreal ratio, const QStyleOptionViewItem& option)
{
    const QString key = pictureKey(cell, ratio);
    if (const QImage* picture = pictures.object(key))
        return picture;
    const std::size_t hash = qHash(key);
    if (!seen.contains(hash)) {
        if (seen.size() >= TrafficDelegate::kSeenCells)
            seen.clear();
        seen.insert(hash);
        return nullptr;
    }

    // Drawn with the view's resolution, so that the text has the size it has in the view.
    auto* picture = new QImage(cell.rect.size() * ratio, QImage::Format_RGB32);
    picture->setDevicePixelRatio(ratio);
    if (const QWidget* widget = option.widget) {
        picture->setDotsPerMeterX(qRound(widget->logicalDpiX() / 0.0254));
        picture->setDotsPerMeterY(qRound(widget->logicalDpiY() / 0.0254));
    }
    {
        QPainter p(picture);
        Cell local = cell;
        local.rect.moveTopLeft(QPoint(0, 0));
        drawCell(&p, local, option.font, option.fontMetrics);
    }
    const qsizetype bytes = picture->sizeInBytes();
    // Too big to keep is drawn directly instead.
    if (!pictures.insert(key, picture, bytes))
        return nullptr;
    return pictures.object(key);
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
    if (const QImage* picture = keptPicture(m_pictures, m_seen, cell, ratio, option)) {
        painter->drawImage(cell.rect.topLeft(), *picture);
        return;
    }
    // A time stamp differs from the one before in its milliseconds: the part before them is kept
    // like any other cell, and the milliseconds are drawn on it where the whole text puts them.
    const qsizetype dot = cell.text.lastIndexOf(QLatin1Char('.'));
    const QRect area = cell.rect.adjusted(kMargin, 0, -kMargin - 1, -1);
    if (index.column() == int(Column::Time) && !cell.alignRight && dot > 0 &&
        qRound(advance(cell.text, option)) <= area.width()) {
        Cell head = cell;
        head.text = cell.text.left(dot);
        if (const QImage* picture = keptPicture(m_pictures, m_seen, head, ratio, option)) {
            painter->drawImage(cell.rect.topLeft(), *picture);
            const int top =
                area.top() + qRound((area.height() - option.fontMetrics.height()) / 2.0);
            drawLine(painter, cell.text.mid(dot),
                     QPointF(area.left() + advance(head.text, option),
                             top + option.fontMetrics.ascent()),
                     option.font, cell);
            return;
        }
    }
    drawCell(painter, cell, option.font, option.fontMetrics);
}
