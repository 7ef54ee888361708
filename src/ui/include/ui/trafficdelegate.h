// Paints the monitor's cells cheaply. Once the ring is full every batch of new rows repaints
// every visible cell, and drawing the texts glyph by glyph is nearly all of that. On a steady
// line most cells repeat cells drawn before (the same request, station and function, often the
// same reply), so a cell drawn a second time is kept as its finished picture (background, text
// cut to the cell, grid line) and from then on costs one copy of pixels. A cell seen once, such
// as a time stamp, is drawn directly and kept nowhere. The view draws no grid of its own: each
// cell draws its right and bottom line in the grid's colour, on the pixels the view's grid uses.
#pragma once

#include <QCache>
#include <QFont>
#include <QImage>
#include <QSet>
#include <QStyledItemDelegate>

class TrafficDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Pictures kept, least recently used dropped first: a table's repeating cells fit many times.
    static constexpr qsizetype kPictureBytes = 512 * 1024;
    // Cells remembered as seen once, before the set starts again.
    static constexpr qsizetype kSeenCells = 8192;

    explicit TrafficDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    mutable QCache<QString, QImage> m_pictures;
    mutable QSet<std::size_t> m_seen;
    mutable QFont m_font;
};
