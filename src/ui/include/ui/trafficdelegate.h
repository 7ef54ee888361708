// Paints the monitor's cells cheaply: each distinct text is cut to its cell's width and laid
// out once (a QStaticText, kept by the text and the width) and then only drawn. A full table
// repaints every visible cell each time new rows arrive, and laying out the long Chinese
// explanations again each time would cost more than the whole rest of a poll; on a steady line most
// rows repeat the texts of the rows before them, so a new row mostly costs its time stamps.
#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class TrafficDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Texts whose layout is kept; a table shows far fewer at once.
    static constexpr int kCachedTexts = 2048;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    mutable QHash<QString, QStaticText> m_texts;
};
